#include "catalog/catalog_find.h"

#include "catalog/ascii_words.h"

#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/stored_text.h"

#include <cstddef>
#include <vector>

namespace costrel::catalog {

static_assert(dbf::storedBlockSlack >= AsciiWords::readableAfter, "the scan loads past a field's end");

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
    const AsciiWords ascii(trimmed, find.generalCasing());
    data::OrFilter filter;
    filter.Reset();
    // A scan of the file itself: the component's cursor and filter stay as they are.
    dbf::Table& table = all.engineTable();
    table.refresh();
    result.counter = table.changeCounter();
    const int text = table.field(field.toStdString());
    const int key = table.field(keyField.toStdString());
    const int flag = table.field("DELETEDX");
    const dbf::FieldDef& textField = table.fields()[static_cast<size_t>(text)];
    const bool stored = ascii.usable() && textField.type == dbf::FieldType::Character;
    const AsciiWords::Layout layout{table.recordLength(), dbf::storedFieldOffset(table, text),
                                    textField.width};
    QString value;
    std::vector<int> picked;
    // A plain ASCII text is matched on its stored bytes, a block of records at a time: most records
    // are ruled out there on a few bytes, with no call and no decoding. The rest are loaded into the
    // table's buffer: a text with other bytes goes to the full rule, decoded into one reused string.
    // A match's flag and key are decoded alone.
    dbf::forEachStoredBlock(table, 1, table.recordCount(), [&](int first, int count, const char* bytes) {
        picked.clear();
        if (stored) {
            ascii.pick(bytes, count, layout, picked);
        } else {
            for (int i = 0; i < count; ++i)
                if (bytes[std::ptrdiff_t(i) * layout.length] != '*')
                    picked.push_back(i);
        }
        for (int i : picked) {
            const char* record = bytes + std::ptrdiff_t(i) * layout.length;
            const char* field = record + layout.offset;
            dbf::loadStoredRecord(table, first + i, record);
            bool hit = false;
            if (stored && AsciiWords::plainAscii(field, layout.width)) {
                hit = ascii.allIn(field, layout.width) &&
                      dbf::storedText(table, text).size() >= ascii.phraseLength();
            } else {
                table.readText(text, value);
                hit = find.matches(value);
            }
            // The soft-delete flag only for a match: most records are passed over on their text.
            if (!hit || table.boolean(flag))
                continue;
            ++result.matches;
            result.records.push_back(first + i);
            result.ids.push_back(table.integer(key));
            filter.AppendOrClause(data::IdTerm(keyField, result.ids.back()));
        }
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
