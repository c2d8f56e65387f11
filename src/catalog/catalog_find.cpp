#include "catalog/catalog_find.h"

#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/stored_text.h"

#include <QStringList>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace costrel::catalog {
namespace {

// The find over plain ASCII texts and words on the stored bytes, without decoding or upper-casing
// each text: every table code page is ASCII below 0x80, one byte to a character, and an ASCII word
// occurs in an ASCII text, without regard to case, exactly when it occurs in the text's lower case.
// A text with any other byte goes to the full rule (the upper case of a non-ASCII letter may be
// ASCII: German sharp s is "SS").
class AsciiWords {
public:
    explicit AsciiWords(const QString& phrase) : phraseLength_(static_cast<size_t>(phrase.size()))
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
    std::optional<bool> matches(std::string_view text) const
    {
        if (std::any_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            return std::nullopt;
        if (text.size() < phraseLength_)
            return false;
        return std::all_of(words_.begin(), words_.end(),
                           [&](const std::string& word) { return containsIgnoringCase(text, word); });
    }

private:
    static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

    // word is in lower case; both are ASCII.
    static bool containsIgnoringCase(std::string_view text, const std::string& word)
    {
        const size_t length = word.size();
        if (length > text.size())
            return false;
        const char first = word[0];
        const char firstUpper = first >= 'a' && first <= 'z' ? static_cast<char>(first - 32) : first;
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

    size_t phraseLength_;
    bool usable_ = false;
    std::vector<std::string> words_;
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
    const bool stored =
        ascii.usable() && table.fields()[static_cast<size_t>(text)].type == dbf::FieldType::Character;
    QString value;
    // Read in blocks: record by record from the map, the page faults cost more than the matching.
    // A plain ASCII text is matched on its stored bytes; any other is decoded into one reused string.
    // A match's flag and key are decoded alone.
    table.forEachRecord(1, table.recordCount(), [&] {
        if (table.isDeleted())
            return;
        std::optional<bool> hit = stored ? ascii.matches(dbf::storedText(table, text)) : std::nullopt;
        if (!hit) {
            table.readText(text, value);
            hit = find.matches(value);
        }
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
