/*
 * Helpers that fit QuickBooks texts to table fields: they trim blanks and control characters,
 * upper-case plain ASCII letters, take the last colon-separated segment of a full name and cut
 * text to a field's width. MakeItemCode also writes to the shared state, setting the section
 * fill's copy count to 4 while that count is 0.
 */
#include "quickbooks/field_text.h"

#include "data/main_state.h"
#include "platform/dataset/table_component.h"

namespace costrel::quickbooks {

QString CutToField(const QString& text, int width)
{
    return text.size() > width ? text.left(width) : text;
}

void SetFieldText(dataset::TableComponent& table, const QString& field, const QString& text)
{
    // The field's index gives its declared width, so the stored text never runs past the column,
    // e.g. "Drywall patch" into a width of 7 stores "Drywall".
    table.setText(field, CutToField(text, table.fields().at(table.field(field)).width));
}

QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(begin, end - begin);
}

QString UpperAtoZ(QString text)
{
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return text;
}

QString LastNameSegment(const QString& fullName)
{
    const QString trimmed = TrimBlanks(fullName);
    const qsizetype colon = trimmed.lastIndexOf(QLatin1Char(':'));
    // A trailing colon leaves an empty last segment, so the whole trimmed text is kept, e.g.
    // "Parent:" stays "Parent:".
    if (colon >= 0 && colon + 1 < trimmed.size())
        return trimmed.mid(colon + 1);
    return trimmed;
}

QString CutText(const QString& text, int limit)
{
    return CutToField(TrimBlanks(text), limit);
}

QString MakeItemCode(const QString& name, data::MainState& state)
{
    const QString code = UpperAtoZ(name.left(20));
    if (state.SectionFillMode.SectionCopyCount == 0)
        state.SectionFillMode.SectionCopyCount = 4;
    return code;
}

} // namespace costrel::quickbooks
