#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace costrel::data {

// The integer key of a record (PARTID, ESTID, CID, ...): unique within its own table only.
using RecordId = std::int64_t;

// Milliseconds since local midnight by the program's clock, 0 to 86,399,999. Also the first
// organisation id of a new installation and the id of a new default bid template.
RecordId TimeOfDayMs();

enum class RecordIdErrorCode : int {
    NoFreeId = 1, // every candidate drawn was already in the table
};

class RecordIdError : public std::runtime_error {
public:
    RecordIdError(RecordIdErrorCode code, const QString& detail);
    RecordIdErrorCode code() const { return code_; }
    int number() const { return static_cast<int>(code_); }
    QString detail() const { return detail_; }
    QString text() const;

private:
    RecordIdErrorCode code_;
    QString detail_;
};

// Draws new record ids: the time of day in milliseconds plus a counter that grows by one before
// every draw, so that two ids drawn within the same millisecond still differ. One instance lives
// for the run of the main window; the counter is never reset.
class RecordIds {
public:
    // How many candidates have been drawn so far.
    std::int64_t IdCounter() const { return idCounter_; }

    // Increases the counter and returns TimeOfDayMs() plus the counter.
    RecordId NextIdCandidate();

    // Reports whether an id is already held by some record of the table, looking at the whole
    // file (deleted-flagged records included), never only at what a filtered view shows.
    using IdInUse = std::function<bool(RecordId)>;

    // A new id that idInUse rejects. recordCount is the number of records in the whole file; with
    // none, the first candidate is returned without asking. Otherwise at most recordCount + 1
    // candidates are tried, and since they all differ one of them must be free; should the table
    // have grown under us (another workstation) so that none was, RecordIdError is thrown rather
    // than an id that is taken.
    RecordId NewUniqueId(std::int64_t recordCount, const IdInUse& idInUse);

private:
    std::int64_t idCounter_ = 0;
};

} // namespace costrel::data
