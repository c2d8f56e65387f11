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

// The find over plain ASCII texts and words without upper-casing each text: an ASCII word occurs
// in an ASCII text, without regard to case, exactly when it occurs in the text's lower case. A text
// with any other character goes to the full rule (the upper case of a non-ASCII letter may be
// ASCII: German sharp s is "SS").
class AsciiWords {
public:
    explicit AsciiWords(const QString& phrase) : phraseLength_(phrase.size())
    {
        QStringList words;
        data::SplitWords(words, phrase);
        usable_ = std::all_of(phrase.begin(), phrase.end(), [](QChar c) { return c.unicode() < 0x80; });
        for (const QString& word : words)
            if (!word.isEmpty())
                words_.push_back(word.toLower().toStdU16String());
    }
    bool usable() const { return usable_; }

    // nullopt: the text is not plain ASCII and the full rule must decide.
    std::optional<bool> matches(const QString& text) const
    {
        const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()),
                                       static_cast<size_t>(text.size()));
        if (std::any_of(view.begin(), view.end(), [](char16_t c) { return c >= 0x80; }))
            return std::nullopt;
        if (text.size() < phraseLength_)
            return false;
        return std::all_of(words_.begin(), words_.end(),
                           [&](const std::u16string& word) { return containsIgnoringCase(view, word); });
    }

private:
    static char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

    // word is in lower case; both are ASCII.
    static bool containsIgnoringCase(std::u16string_view text, const std::u16string& word)
    {
        const size_t length = word.size();
        if (length > text.size())
            return false;
        const char16_t first = word[0];
        const char16_t firstUpper =
            first >= u'a' && first <= u'z' ? static_cast<char16_t>(first - 32) : first;
        for (size_t i = 0, last = text.size() - length; i <= last; ++i) {
            if (text[i] != first && text[i] != firstUpper)
                continue;
            size_t k = 1;
            while (k < length && lower(text[i + k]) == word[k])
                ++k;
            if (k == length)
                return true;
        }
        return false;
    }

    qsizetype phraseLength_;
    bool usable_ = false;
    std::vector<std::u16string> words_;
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
    const int text = table.field(field.toStdString());
    const int key = table.field(keyField.toStdString());
    const int flag = table.field("DELETEDX");
    QString value;
    // Read in blocks: record by record from the map, the page faults cost more than the matching.
    // Each text is decoded into one reused string; a match's flag and key are decoded alone.
    table.forEachRecord(1, table.recordCount(), [&] {
        if (table.isDeleted())
            return;
        table.readText(text, value);
        std::optional<bool> hit = ascii.usable() ? ascii.matches(value) : std::nullopt;
        if (!hit)
            hit = find.matches(value);
        // The soft-delete flag only for a match: most records are passed over on their text.
        if (!*hit || table.boolean(flag))
            return;
        ++result.matches;
        result.records.push_back(table.recno());
        filter.AppendOrClause(data::IdTerm(keyField, table.integer(key)));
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
