#include "catalog/catalog_find.h"

#include "catalog/stored_words.h"

#include "data/free_text_find.h"
#include "data/view_filter.h"
#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/same_file_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/stored_sort_key.h"
#include "platform/dbf/stored_text.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace costrel::catalog {

static_assert(dbf::storedBlockSlack >= StoredWords::readableAfter, "the scan loads past a field's end");

namespace {

// Where the find looks in each stored record, worked out once on the caller's thread.
struct FindPlan {
    const StoredWords& words;
    const data::FreeTextFind& find;
    const dbf::CodePage& codePage;
    bool stored;                // the words are matched on the stored bytes
    StoredWords::Layout layout; // of the searched text
    int flagOffset;             // of DELETEDX
    int keyOffset, keyWidth, keyDecimals;
    const dbf::StoredSortKey* sortKey; // of the order the matches will be listed in, if any
};

// What the scan of one part of a file found: the live records that match with their ids and sort
// keys, and in their places (id unset, no sort key) the records whose text only the full rule can
// judge, copied, with room after the last for a scan's loads past a field's end. Records that do not
// match leave nothing.
struct FoundInPart {
    std::vector<int> records;
    std::vector<std::int64_t> ids;
    std::vector<char> copied; // 1 for a record of `bytes`
    std::vector<char> bytes;
    std::string sortKeys; // of the records not copied, in their order
};

// A record's text decided in full by the find's rule, on one thread's own string and find.
bool fullRuleMatches(const FindPlan& plan, const data::FreeTextFind& find, const char* record, QString& value)
{
    plan.codePage.decode(dbf::storedTextAt(record + plan.layout.offset, plan.layout.width), value);
    return find.matches(value);
}

void keepMatch(const FindPlan& plan, FoundInPart& part, int recno, const char* record)
{
    if (dbf::storedTrue(record[plan.flagOffset]))
        return; // soft-deleted
    double unused = 0;
    std::int64_t id = 0;
    dbf::decodeNumericIn(record, plan.keyOffset, plan.keyWidth, plan.keyDecimals, unused, id);
    part.records.push_back(recno);
    part.ids.push_back(id);
    part.copied.push_back(0);
    if (plan.sortKey)
        plan.sortKey->append(part.sortKeys, record);
}

FoundInPart findIn(dbf::Table& table, const FindPlan& plan, int first, int last)
{
    FoundInPart part;
    std::vector<int> picked;
    QString value;
    const data::FreeTextFind find = plan.find; // this thread's own, locale included
    const StoredWords::Layout& layout = plan.layout;
    dbf::forEachStoredBlock(table, first, last, [&](int start, int count, const char* bytes) {
        if (!plan.stored) {
            // Every live record to the full rule, decoded into one reused string.
            for (int i = 0; i < count; ++i) {
                const char* record = bytes + std::ptrdiff_t(i) * layout.length;
                if (record[0] != '*' && fullRuleMatches(plan, find, record, value))
                    keepMatch(plan, part, start + i, record);
            }
            return;
        }
        picked.clear();
        plan.words.pick(bytes, count, layout, picked);
        for (int i : picked) {
            const char* record = bytes + std::ptrdiff_t(i) * layout.length;
            const char* text = record + layout.offset;
            if (plan.words.needsFullRule(text, layout.width)) {
                // Left to the caller's thread, which reads such a record as the table does.
                part.records.push_back(start + i);
                part.ids.push_back(0);
                part.copied.push_back(1);
                part.bytes.insert(part.bytes.end(), record, record + layout.length);
            } else if (dbf::storedTextAt(text, layout.width).size() >= plan.words.phraseLength()) {
                keepMatch(plan, part, start + i, record);
            }
        }
    });
    part.bytes.resize(part.bytes.size() + dbf::storedBlockSlack);
    return part;
}

// Threads kept for the scans of a file's parts: started at the first find and waiting, without running,
// between finds, since starting threads at every find costs more than the scan of a part. One run at a
// time; a run waits for the one before it.
class PartThreads {
public:
    static constexpr int helpers = 3;

    // Throws std::system_error when the threads cannot be had; a later call tries again.
    static PartThreads& shared()
    {
        static PartThreads threads;
        return threads;
    }

    // Runs work(i) for every i below n (at most helpers + 1): 0 on the caller's thread, the others on
    // the kept threads; returns once all are done, with the first failure thrown again.
    void run(int n, const std::function<void(int)>& work)
    {
        const std::lock_guard oneRun(running_);
        std::vector<std::exception_ptr> failed(static_cast<size_t>(n));
        {
            const std::lock_guard lock(mutex_);
            work_ = &work;
            failed_ = &failed;
            parts_ = n;
            pending_ = n - 1;
            ++round_;
        }
        wake_.notify_all();
        runPart(0);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        work_ = nullptr;
        failed_ = nullptr;
        lock.unlock();
        for (const std::exception_ptr& failure : failed)
            if (failure)
                std::rethrow_exception(failure);
    }

    ~PartThreads() { stop(); }

private:
    PartThreads()
    {
        try {
            for (int i = 1; i <= helpers; ++i)
                threads_.emplace_back([this, i] { serve(i); });
        } catch (...) {
            stop();
            throw;
        }
    }

    void stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
        threads_.clear();
    }

    void runPart(int i)
    {
        try {
            (*work_)(i);
        } catch (...) {
            (*failed_)[static_cast<size_t>(i)] = std::current_exception();
        }
    }

    void serve(int i)
    {
        int seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_)
                return;
            seen = round_;
            if (i >= parts_)
                continue;
            lock.unlock();
            runPart(i);
            lock.lock();
            if (--pending_ == 0)
                done_.notify_one();
        }
    }

    std::mutex running_, mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* work_ = nullptr;
    std::vector<std::exception_ptr>* failed_ = nullptr;
    int parts_ = 0, pending_ = 0, round_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// The scan of a large file split into parts read and scanned on a few threads: the read of the file
// and the look at its bytes cost more than the threads. Only reads of the file's first `count` records:
// the caller's thread waits, so no one changes the table meanwhile.
std::vector<FoundInPart> findOnThreads(dbf::Table& table, const FindPlan& plan, int count)
{
    constexpr int alone = 20000; // records a thread scans at least
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency()); // read from the system
    const int parts = std::clamp(count / alone, 1, int(std::min(unsigned(PartThreads::helpers + 1), cores)));
    std::vector<FoundInPart> found(static_cast<size_t>(parts));
    auto bound = [&](int i) { return int(std::int64_t(count) * i / parts); };
    PartThreads* threads = nullptr;
    try {
        if (parts > 1)
            threads = &PartThreads::shared();
    } catch (const std::system_error&) {
        // No thread to spare: the whole file on this one.
    }
    if (!threads) {
        found.resize(1);
        found[0] = findIn(table, plan, 1, count);
        return found;
    }
    threads->run(parts, [&](int i) {
        found[static_cast<size_t>(i)] = findIn(table, plan, bound(i) + 1, bound(i + 1));
    });
    return found;
}

// Where the scan looks in the records of `table` (the file the find searches, or a second open of it).
struct FindFields {
    int text, key, flag;
};

FindPlan planFor(dbf::Table& table, const StoredWords& words, const data::FreeTextFind& find,
                 const FindFields& f, const dbf::StoredSortKey* sortKey)
{
    const dbf::FieldDef& textField = table.fields()[static_cast<size_t>(f.text)];
    const dbf::FieldDef& keyDef = table.fields()[static_cast<size_t>(f.key)];
    return {words,
            find,
            dbf::storedCodePage(table),
            words.usable(),
            {table.recordLength(), dbf::storedFieldOffset(table, f.text), textField.width},
            dbf::storedLogicalOffset(table, f.flag),
            dbf::storedFieldOffset(table, f.key),
            keyDef.width,
            keyDef.decimals,
            sortKey};
}

// The scan of the file's first `count` records. Where the window's rows are read aside
// (RowReadsAside), a large file is scanned by a second open of it on another thread while the window
// paints: the window's thread never waits for the disk there. A file replaced or cut short meanwhile
// is scanned in place, which tells what is wrong.
std::vector<FoundInPart> scanFile(dbf::Table& table, const FindPlan& plan, const StoredWords& words,
                                  const data::FreeTextFind& find, const FindFields& fields,
                                  const QString& sortTag, int count)
{
    constexpr std::int64_t small = std::int64_t(64) << 10; // read at once, without a wait worth a thread
    const std::function<void()>& between = dataset::RowReadsAside::between();
    std::vector<FoundInPart> found;
    if (between && std::int64_t(count) * table.recordLength() >= small &&
        dataset::readSameFileAside(
            table, count,
            [&](dbf::Table& file) {
                std::optional<dbf::StoredSortKey> sortKey;
                if (!sortTag.isEmpty())
                    sortKey.emplace(file, sortTag.toStdString());
                found = findOnThreads(file, planFor(file, words, find, fields, sortKey ? &*sortKey : nullptr),
                                      count);
            },
            between))
        return found;
    return findOnThreads(table, plan, count);
}

} // namespace

FindResult FindByWords(dataset::TableComponent& all, const QString& field, const QString& keyField,
                       const QString& phrase, const QString& orderTag)
{
    const QString trimmed = phrase.trimmed();
    FindResult result;
    if (trimmed.size() < 2)
        return result;
    if (!all.isOpen())
        all.open();
    const data::FreeTextFind find(trimmed);
    // A scan of the file itself: the component's cursor and filter stay as they are.
    dbf::Table& table = all.engineTable();
    table.refresh();
    const StoredWords words(trimmed, find, dbf::storedCodePage(table));
    std::optional<dbf::StoredSortKey> sortKey;
    const auto hasTag = [&](const QString& name) {
        return std::any_of(table.tags().begin(), table.tags().end(), [&](const dbf::TagDef& tag) {
            return QString::fromStdString(tag.name).compare(name, Qt::CaseInsensitive) == 0;
        });
    };
    // An order the file has no tag for is the list's to report; the matches then come without keys.
    if (!orderTag.isEmpty() && hasTag(orderTag)) {
        sortKey.emplace(table, orderTag.toStdString());
        result.keys.tag = orderTag;
    }
    result.counter = table.changeCounter();
    const FindFields fields{table.field(field.toStdString()), table.field(keyField.toStdString()),
                            table.field("DELETEDX")};
    const int text = fields.text, key = fields.key, flag = fields.flag;
    const dbf::FieldDef& textField = table.fields()[static_cast<size_t>(text)];
    const dbf::FieldDef& keyDef = table.fields()[static_cast<size_t>(key)];
    if (textField.type != dbf::FieldType::Character || keyDef.type != dbf::FieldType::Numeric)
        throw dbf::DbfError(dbf::ErrorCode::InvalidDefinition, field + QStringLiteral(" is no text or ") +
                                                                   keyField + QStringLiteral(" no number"));
    // The phrase is matched on the stored bytes, a block of records at a time: most records are ruled
    // out there on a few bytes, with no call and no decoding; where it cannot be, every record is
    // decoded for the full rule. Either way the file's parts are scanned side by side, each deciding
    // its records and decoding the keys of its matches; only a text that needs the full rule while the
    // phrase is matched on stored bytes (a German sharp s) is copied and decided here.
    const FindPlan plan = planFor(table, words, find, fields, sortKey ? &*sortKey : nullptr);
    QString value;
    for (const FoundInPart& part :
         scanFile(table, plan, words, find, fields, result.keys.tag, table.recordCount())) {
        size_t copied = 0;
        std::string_view keyed = part.sortKeys;
        for (size_t i = 0; i < part.records.size(); ++i) {
            std::int64_t id = part.ids[i];
            const char* record = nullptr;
            if (part.copied[i]) {
                record = part.bytes.data() + std::ptrdiff_t(copied++) * plan.layout.length;
                dbf::loadStoredRecord(table, part.records[i], record);
                table.readText(text, value);
                if (!find.matches(value) || table.boolean(flag))
                    continue;
                id = table.integer(key);
            }
            result.records.push_back(part.records[i]);
            result.ids.push_back(id);
            if (!sortKey)
                continue;
            if (record) {
                sortKey->append(result.keys.keys, record);
            } else {
                const auto width = static_cast<size_t>(sortKey->width());
                result.keys.keys.append(keyed.substr(0, width));
                keyed.remove_prefix(width);
            }
        }
    }
    result.matches = static_cast<int>(result.records.size());
    if (result.matches > 0)
        result.filter = data::ViewFilter(keyField, result.ids);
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
