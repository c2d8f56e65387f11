#include "catalog/catalog_find.h"

#include "catalog/ascii_words.h"

#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/stored_text.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <functional>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

namespace costrel::catalog {

static_assert(dbf::storedBlockSlack >= AsciiWords::readableAfter, "the scan loads past a field's end");

namespace {

// The records of one part of a file that the stored-bytes scan picked, their bytes copied one after
// another, with room after the last for the scan's loads past a field's end.
struct PickedRecords {
    std::vector<int> records;
    std::vector<char> bytes;
};

PickedRecords pickIn(dbf::Table& table, const AsciiWords& ascii, const AsciiWords::Layout& layout, int first,
                     int last)
{
    PickedRecords part;
    std::vector<int> picked;
    dbf::forEachStoredBlock(table, first, last, [&](int start, int count, const char* bytes) {
        picked.clear();
        ascii.pick(bytes, count, layout, picked);
        for (int i : picked) {
            const char* record = bytes + std::ptrdiff_t(i) * layout.length;
            part.records.push_back(start + i);
            part.bytes.insert(part.bytes.end(), record, record + layout.length);
        }
    });
    part.bytes.resize(part.bytes.size() + dbf::storedBlockSlack);
    return part;
}

// The scan of a large file split into parts read and scanned on a few threads: the read of the file
// and the look at its bytes cost more than the threads. Only reads of the file: the caller's thread
// waits, so no one changes the table meanwhile.
std::vector<PickedRecords> pickOnThreads(dbf::Table& table, const AsciiWords& ascii,
                                         const AsciiWords::Layout& layout)
{
    constexpr int alone = 20000; // records a thread scans at least
    const int count = table.recordCount();
    const int parts =
        std::clamp(count / alone, 1, int(std::min(4u, std::max(1u, std::thread::hardware_concurrency()))));
    std::vector<PickedRecords> picked(static_cast<size_t>(parts));
    auto bound = [&](int i) { return int(std::int64_t(count) * i / parts); };
    std::vector<std::future<PickedRecords>> others;
    try {
        for (int i = 1; i < parts; ++i)
            others.push_back(std::async(std::launch::async, pickIn, std::ref(table), std::cref(ascii),
                                        std::cref(layout), bound(i) + 1, bound(i + 1)));
    } catch (const std::system_error&) {
        // No thread to spare: the rest of the file on this one.
        for (auto& other : others)
            other.wait();
        others.clear();
        picked.resize(1);
        picked[0] = pickIn(table, ascii, layout, 1, count);
        return picked;
    }
    std::exception_ptr failed;
    try {
        picked[0] = pickIn(table, ascii, layout, 1, bound(1));
    } catch (...) {
        failed = std::current_exception();
    }
    for (size_t i = 0; i < others.size(); ++i) {
        try {
            picked[i + 1] = others[i].get();
        } catch (...) {
            if (!failed)
                failed = std::current_exception();
        }
    }
    if (failed)
        std::rethrow_exception(failed);
    return picked;
}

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
    // A picked record decided: by its stored bytes when its text is plain ASCII, else by the full rule
    // on its decoded text. The soft-delete flag and the key are decoded only for a match.
    auto decide = [&](int recno, const char* record) {
        const char* bytes = record + layout.offset;
        dbf::loadStoredRecord(table, recno, record);
        bool hit = false;
        if (stored && AsciiWords::plainAscii(bytes, layout.width)) {
            hit = ascii.allIn(bytes, layout.width) &&
                  dbf::storedText(table, text).size() >= ascii.phraseLength();
        } else {
            table.readText(text, value);
            hit = find.matches(value);
        }
        if (!hit || table.boolean(flag))
            return;
        ++result.matches;
        result.records.push_back(recno);
        result.ids.push_back(table.integer(key));
        filter.AppendOrClause(data::IdTerm(keyField, result.ids.back()));
    };
    if (stored) {
        // A plain ASCII phrase is matched on the stored bytes, a block of records at a time: most
        // records are ruled out there on a few bytes, with no call and no decoding. The file's parts
        // are scanned side by side; the few records picked are then decided in file order.
        for (const PickedRecords& part : pickOnThreads(table, ascii, layout))
            for (size_t i = 0; i < part.records.size(); ++i)
                decide(part.records[i], part.bytes.data() + std::ptrdiff_t(i) * layout.length);
    } else {
        // Every live record goes to the full rule, decoded into one reused string.
        dbf::forEachStoredBlock(table, 1, table.recordCount(), [&](int first, int count, const char* bytes) {
            for (int i = 0; i < count; ++i)
                if (bytes[std::ptrdiff_t(i) * layout.length] != '*')
                    decide(first + i, bytes + std::ptrdiff_t(i) * layout.length);
        });
    }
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
