/*
 * Reads a table's file without taking its lock to find the record numbers a purge or trim would
 * touch, and lets the later pass use that list only while the file is unchanged. ScanForPurge goes
 * through the records in batches. It collects soft-deleted record numbers and, for each requested
 * field, the records whose stored text trimming may change. PurgeScans runs a list of requests as
 * one background task. holdingFor waits for that task and hands out the first result whose path,
 * change counter, record count and file stamp still match the open table. A scan that failed has
 * count -1 and never matches.
 */
#include "data/purge_scan.h"

#include "platform/dbf/codepage.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/stored_text.h"
#include "platform/dbf/table.h"
#include "platform/dbf/unlocked_read.h"
#include "platform/os/real_paths.h"

#include <algorithm>
#include <array>
#include <atomic>

namespace costrel::data {

namespace {

// Counts the scans holdingFor has handed out across all PurgeScans objects, as taken() reports.
std::atomic<int> scansTaken{0};

// One trimmed field as the scan reads it.
struct TrimmedField {
    std::vector<int>* candidates;
    bool stored = false; // a character field, decided on its bytes; any other goes to the full rule
    int offset = 0;
    int width = 0;
};

} // namespace

bool PurgeScan::holdsFor(dbf::Table& file) const
{
    return count >= 0 && file.isOpen() && os::sameFilePath(file.filePath(), path) &&
           file.changeCounter() == counter && file.recordCount() == count &&
           dbf::fileStamp(file.filePath()) == stamp;
}

PurgeScan ScanForPurge(const PurgeScanRequest& request)
{
    PurgeScan scan;
    scan.path = request.path;
    try {
        bool prepared = false;
        int deletedAt = -1;
        std::vector<TrimmedField> trims;
        std::array<bool, 256> atEnds{};
        const dbf::UnlockedRead read = dbf::readRecordsUnlocked(
            request.path, [&](const dbf::TableHeader& header, int first, int count, const char* bytes) {
                // The header is known only when the first batch arrives, so the code page, the
                // DELETEDX offset and the trim field offsets are worked out on that call and
                // reused for every later batch.
                if (!prepared) {
                    prepared = true;
                    const dbf::CodePage* codePage = dbf::CodePage::forDriver(header.languageDriver);
                    if (!codePage)
                        throw dbf::DbfError(dbf::ErrorCode::NotATable, request.path);
                    atEnds = dbf::blankOrControlBytes(*codePage);
                    if (request.purge) {
                        const int deleted = dbf::fieldIndex(header, "DELETEDX");
                        // A missing or non-logical DELETEDX throws, which the catch below turns
                        // into a scan that never holds.
                        if (deleted < 0 || header.fields[size_t(deleted)].type != dbf::FieldType::Logical)
                            throw dbf::DbfError(dbf::ErrorCode::FieldNotFound, request.path);
                        deletedAt = header.offsets[size_t(deleted)];
                    }
                    for (const QString& name : request.trimFields) {
                        const int field = dbf::fieldIndex(header, name.toStdString());
                        if (field < 0)
                            throw dbf::DbfError(dbf::ErrorCode::FieldNotFound, request.path);
                        const dbf::FieldDef& def = header.fields[size_t(field)];
                        trims.push_back({&scan.trimCandidates[name], def.type == dbf::FieldType::Character,
                                         header.offsets[size_t(field)], def.width});
                    }
                }
                const std::ptrdiff_t length = header.recordLength;
                for (int i = 0; i < count; ++i) {
                    const char* record = bytes + i * length;
                    // A '*' in the first byte is the dBASE deletion flag; such records are already
                    // marked deleted and are not listed.
                    if (record[0] == '*')
                        continue;
                    const int recno = first + i;
                    if (deletedAt >= 0 && dbf::storedTrue(record[deletedAt]))
                        scan.softDeleted.push_back(recno);
                    for (const TrimmedField& trim : trims) {
                        // A non-character field is always listed, leaving the decision to the full
                        // trim rule in the pass.
                        if (!trim.stored ||
                            dbf::trimMayChange(dbf::storedTextAt(record + trim.offset, trim.width), atEnds))
                            trim.candidates->push_back(recno);
                    }
                }
            });
        scan.stamp = read.stamp;
        scan.counter = read.header.changeCounter;
        scan.count = read.records;
    } catch (const std::exception&) {
        scan.count = -1; // the pass reads the file itself and reports what fails
    }
    return scan;
}

void PurgeScans::start(std::vector<PurgeScanRequest> requests)
{
    // Waits for any earlier run before clearing done_, because that run's task still appends to
    // it.
    running_.await();
    done_.clear();
    running_.start([this, requests = std::move(requests)] {
        for (const PurgeScanRequest& request : requests)
            done_.push_back(ScanForPurge(request));
    });
}

const PurgeScan* PurgeScans::holdingFor(dbf::Table& file, const std::function<void()>& waiting)
{
    running_.await(waiting);
    for (const PurgeScan& scan : done_) {
        // The first matching scan wins; the pointer stays valid until the next start() clears
        // done_.
        if (scan.holdsFor(file)) {
            ++scansTaken;
            return &scan;
        }
    }
    return nullptr;
}

int PurgeScans::taken()
{
    return scansTaken;
}

} // namespace costrel::data
