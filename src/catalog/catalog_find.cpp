#include "catalog/catalog_find.h"

#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/table_component.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace costrel::catalog {
namespace {

// The find over plain ASCII texts and words without decoding or upper-casing each text: an ASCII
// word occurs in an ASCII text, without regard to case, exactly when it occurs in the text's lower
// case. A text with any other character goes to the full rule (the upper case of a non-ASCII letter
// may be ASCII: German sharp s is "SS").
class AsciiWords {
public:
    explicit AsciiWords(const QString& phrase) : phraseLength_(phrase.size())
    {
        QStringList words;
        data::SplitWords(words, phrase);
        usable_ = std::all_of(phrase.begin(), phrase.end(), [](QChar c) { return c.unicode() < 0x80; });
        for (const QString& word : words)
            if (!word.isEmpty())
                words_.push_back(word.toLower().toStdString());
    }
    bool usable() const { return usable_; }

    // nullopt: the text is not plain ASCII and the full rule must decide.
    std::optional<bool> matches(const QByteArray& raw)
    {
        qsizetype end = raw.size();
        while (end > 0 && raw[end - 1] == ' ')
            --end;
        lower_.assign(static_cast<size_t>(end), '\0');
        for (qsizetype i = 0; i < end; ++i) {
            const unsigned char c = static_cast<unsigned char>(raw[i]);
            if (c >= 0x80)
                return std::nullopt;
            lower_[static_cast<size_t>(i)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        }
        if (end < phraseLength_)
            return false;
        const std::string_view text(lower_);
        return std::all_of(words_.begin(), words_.end(), [&](const std::string& word) {
            return text.find(word) != std::string_view::npos;
        });
    }

private:
    qsizetype phraseLength_;
    bool usable_ = false;
    std::vector<std::string> words_;
    std::string lower_;
};

} // namespace

FindResult FindByWords(dataset::TableComponent& all, const QString& field, const QString& keyField,
                       const QString& phrase)
{
    const QString trimmed = phrase.trimmed();
    FindResult result;
    if (trimmed.size() < 2)
        return result;
    if (!all.isOpen())
        all.open();
    const data::FreeTextFind find(trimmed);
    AsciiWords ascii(trimmed);
    data::OrFilter filter;
    filter.Reset();
    // A scan of the file itself: the component's cursor and filter stay as they are.
    dbf::Table& table = all.engineTable();
    table.refresh();
    const std::vector<int> fields{table.field(field.toStdString()), table.field(keyField.toStdString()),
                                  table.field("DELETEDX")};
    const std::vector<int> flagAndKey{fields[2], fields[1]};
    std::vector<dbf::FieldValue> values;
    // Read in blocks: record by record from the map, the page faults cost more than the matching.
    table.forEachRecord(1, table.recordCount(), [&] {
        if (table.isDeleted())
            return;
        table.readValues(flagAndKey, values);
        if (values[0].boolean)
            return;
        std::optional<bool> hit = ascii.usable() ? ascii.matches(table.bytes(fields[0])) : std::nullopt;
        if (!hit)
            hit = find.matches(table.text(fields[0]));
        if (!*hit)
            return;
        ++result.matches;
        filter.AppendOrClause(data::IdTerm(keyField, values[1].integer));
    });
    if (result.matches > 0)
        result.filter = data::LiveRecordsWhere(filter.OrFilterText());
    return result;
}

QString FindField(int item, const QString& vendorField)
{
    switch (item) {
    case 1:
        return QStringLiteral("DESC");
    case 2:
        return vendorField;
    default:
        return QStringLiteral("CODE");
    }
}

} // namespace costrel::catalog
