#include "exchange/restored_table_merge.h"

#include "platform/dbf/table.h"

#include <QElapsedTimer>

#include <algorithm>

namespace costrel::exchange {

namespace {

int optionalField(const dbf::Table& table, const char* name)
{
    return table.fieldIndex(name);
}

bool isMemoOrBinary(dbf::FieldType type)
{
    return type == dbf::FieldType::Memo || type == dbf::FieldType::Binary;
}

} // namespace

RestoredTableMerge::RestoredTableMerge(dbf::Table& source, dbf::Table& destination, const QString& keyField,
                                       const std::function<void()>& betweenRecords)
    : source_(source), destination_(destination)
{
    const std::string key = keyField.toStdString();
    sourceKey_ = source_.field(key);
    destKey_ = destination_.field(key);
    sourceUpdate_ = optionalField(source_, "UPDATE");
    sourceDeleted_ = optionalField(source_, "DELETEDX");
    destUpdate_ = optionalField(destination_, "UPDATE");
    destOrg_ = optionalField(destination_, "ORGID");
    destCreation_ = optionalField(destination_, "CREATION");
    destDeleted_ = optionalField(destination_, "DELETEDX");

    // As the record copy does: the source's fields up to the smaller count, each into the live
    // field of its name (a name the live table lacks is an error).
    const auto& from = source_.fields();
    const auto& to = destination_.fields();
    const int count = std::min(source_.fieldCount(), destination_.fieldCount());
    for (int i = 0; i < count; ++i) {
        const int j = destination_.field(from[size_t(i)].name);
        const dbf::FieldDef& a = from[size_t(i)];
        const dbf::FieldDef& b = to[size_t(j)];
        const bool same =
            a.type == b.type && a.width == b.width && a.decimals == b.decimals && !isMemoOrBinary(a.type);
        copies_.push_back({i, j, same});
    }
    for (int r = 1; r <= source_.recordCount(); ++r) {
        if (!source_.isDeleted(r))
            ++sourceCount_;
        if (betweenRecords && r % 4096 == 0)
            betweenRecords();
    }
    indexDestination(betweenRecords);
}

void RestoredTableMerge::indexDestination(const std::function<void()>& betweenRecords)
{
    live_ = std::make_unique<LiveKeyIndex>(size_t(destination_.recordCount()), [this](int recno) {
        destination_.read(recno);
        return destination_.integer(destKey_);
    });
    const std::vector<int> wanted{destKey_};
    std::vector<dbf::FieldValue> values;
    for (int r = 1; r <= destination_.recordCount(); ++r) {
        destination_.read(r);
        if (destination_.isDeleted())
            continue;
        destination_.readValues(wanted, values);
        // The first record of a key is the one a look-up finds.
        if (!live_->add(values[0].integer, r))
            keysUnique_ = false;
        if (betweenRecords && r % 4096 == 0)
            betweenRecords();
    }
}

// A backup of the same table holds its records mostly in the live table's order: the live record after
// the last one found is tried first, a read the merge makes next anyway, and the look-up (a miss of the
// processor's cache per key on a large table) only when that record does not hold the key.
int RestoredTableMerge::liveRecordOf(std::int64_t key)
{
    int recno = 0;
    if (keysUnique_ && nextGuess_ <= destination_.recordCount()) {
        destination_.read(nextGuess_);
        if (!destination_.isDeleted() && destination_.integer(destKey_) == key)
            recno = nextGuess_;
    }
    if (recno == 0)
        recno = live_->find(key);
    if (recno != 0)
        nextGuess_ = recno + 1;
    return recno;
}

void RestoredTableMerge::copyFields()
{
    for (const FieldCopy& copy : copies_) {
        if (copy.stored)
            destination_.copyStoredValue(copy.to, source_, copy.from);
        else if (isMemoOrBinary(source_.fields()[size_t(copy.from)].type))
            destination_.setBytes(copy.to, source_.bytes(copy.from));
        else
            destination_.setValue(copy.to, source_.value(copy.from));
    }
}

void RestoredTableMerge::stamp(std::int64_t organizationId, double updateStamp, bool appended)
{
    if (destOrg_ >= 0)
        destination_.setInteger(destOrg_, organizationId);
    if (destUpdate_ >= 0)
        destination_.setNumber(destUpdate_, updateStamp);
    if (!appended)
        return;
    if (destCreation_ >= 0)
        destination_.setNumber(destCreation_, 0);
    if (destDeleted_ >= 0)
        destination_.setBoolean(destDeleted_, false);
}

MergeCounts RestoredTableMerge::run(std::int64_t organizationId, double updateStamp,
                                    const std::function<void(int, int)>& progress)
{
    MergeCounts counts;
    QElapsedTimer sinceShown;
    sinceShown.start();
    bool shown = false;
    std::vector<int> wanted{sourceKey_};
    if (sourceUpdate_ >= 0)
        wanted.push_back(sourceUpdate_);
    if (sourceDeleted_ >= 0)
        wanted.push_back(sourceDeleted_);
    std::vector<dbf::FieldValue> values;
    const int records = source_.recordCount();
    for (int r = 1; r <= records; ++r) {
        source_.read(r);
        if (source_.isDeleted())
            continue;
        source_.readValues(wanted, values);
        const std::int64_t key = values[0].integer;
        const double restoredUpdate = sourceUpdate_ >= 0 ? values[1].number : 0.0;
        const bool restoredDeleted = sourceDeleted_ >= 0 && values.back().boolean;
        if (const int recno = liveRecordOf(key)) {
            // The look-up read the record to confirm its key, as a rule.
            if (destination_.recno() != recno)
                destination_.read(recno);
            const double liveUpdate = destUpdate_ >= 0 ? destination_.number(destUpdate_) : 0.0;
            if (restoredUpdate > liveUpdate) {
                copyFields();
                stamp(organizationId, updateStamp, false);
                destination_.write();
                ++counts.overwritten;
            } else {
                ++counts.kept;
            }
        } else if (restoredDeleted) {
            // Deleted before the backup was made and gone here: nothing to bring back.
            ++counts.leftOut;
        } else {
            destination_.clearBuffer();
            copyFields();
            stamp(organizationId, updateStamp, true);
            live_->add(key, destination_.append());
            ++counts.appended;
        }
        ++counts.handled;
        // Often enough that the window, which paints when the progress is told, never waits long.
        if (progress && (!shown || sinceShown.elapsed() >= 25)) {
            progress(counts.handled, sourceCount_);
            sinceShown.restart();
            shown = true;
        }
    }
    if (progress)
        progress(counts.handled, sourceCount_);
    return counts;
}

int KeepNewestRecord(dbf::Table& table)
{
    const int update = table.fieldIndex("UPDATE");
    std::vector<int> records;
    for (int r = 1; r <= table.recordCount(); ++r)
        if (!table.isDeleted(r))
            records.push_back(r);
    if (records.size() < 2)
        return 0;
    int newest = records.front();
    double newestUpdate = -1e300;
    for (int r : records) {
        table.read(r);
        const double value = update >= 0 ? table.number(update) : 0.0;
        if (value >= newestUpdate) {
            newest = r;
            newestUpdate = value;
        }
    }
    std::erase(records, newest);
    table.markDeleted(records);
    return static_cast<int>(records.size());
}

} // namespace costrel::exchange
