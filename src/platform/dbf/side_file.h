#pragma once

#include "platform/dbf/file_handle.h"
#include "platform/os/mapped_region_watch.h"
#include "platform/os/published_file.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace costrel::dbf {

// The state of a table's file that something derived from it was read from.
struct TableState {
    FileStamp stamp;
    std::uint32_t counter = 0; // the header's change counter
    int count = 0;             // records read
    bool operator==(const TableState&) const = default;
};

// The state of the table at tablePath now: its stamp, and its change counter and the records it holds,
// read from its header without a lock. nullopt when it cannot be read.
std::optional<TableState> readTableState(const QString& tablePath);

// The layout of a side file, native byte order (a file from another machine fails its stamp anyway):
// a head, `sections` directory entries, the checksum of both, then the sections.
struct SideFileHead {
    char magic[8];
    std::uint64_t device, inode;
    std::int64_t size, modifiedNs, changedNs;
    std::uint32_t counter, count, sections;
    std::uint32_t headerSum; // tableHeaderSum() of the table; 0 when unknown
};
struct SideFileEntry {
    char name[16];
    std::uint64_t offset, length, checksum;
};
static_assert(sizeof(SideFileHead) == 64 && sizeof(SideFileEntry) == 40);
// The section in which a side file names what of each record it is read from: field names, each
// followed by a zero byte, with "*" for the deletion flags. A change in place that touched none of them
// and no record count leaves the side file as a read of the table would make it again, so the change
// carries it to the table's new state (see SideFileCarry); a side file without it is made again.
inline const std::string derivedFromSection = "derived from";
inline const std::string deletionFlags = "*";

// A checksum of the table's header (its field list included), never 0; 0 when it cannot be read. It
// tells a copy of the table from another file of the same size and times.
std::uint32_t tableHeaderSum(const QString& tablePath);

// A checksum that tells a torn or damaged file, a word at a time: the side files reach megabytes, and
// they are checked at every start.
std::uint64_t sideFileChecksum(const char* bytes, std::size_t n);

// One section of a side file, read only when something needs it, through a handle of its own: a side
// file renamed over this one meanwhile leaves it whole, and its checksum still tells a file damaged or
// cut since it was opened.
class SideFileSection {
public:
    SideFileSection(int fd, std::uint64_t offset, std::uint64_t length, std::uint64_t checksum)
        : fd_(fd), offset_(offset), length_(length), checksum_(checksum)
    {
    }
    ~SideFileSection();
    SideFileSection(const SideFileSection&) = delete;
    SideFileSection& operator=(const SideFileSection&) = delete;
    std::uint64_t length() const { return length_; }
    // The section's bytes, in place of what `into` held, when they are whole; false otherwise.
    bool read(std::string& into) const;

private:
    int fd_;
    std::uint64_t offset_, length_, checksum_;
};

// A file of named sections kept beside a table and derived from it alone (an index the program keeps
// so that a start need not read the whole table). It records the state of the table it was read from;
// it is taken only while the table is exactly in that state and only sections whose checksums hold,
// and is otherwise ignored and made again from a read of the table. Never backed up or merged.
//
// Layout, native byte order (a file from another machine fails its stamp anyway): a head with the
// kind's magic and the table's state, a directory of sections with a checksum over both, then the
// sections, each with its own checksum in the directory.
//
// A copy of the table (another file, as after the data folder was copied) is the same table when its
// size, modification time, change counter, record count and header are those recorded: the reader then
// takes the side file and stamps it with the copy.
class SideFileReader {
public:
    // Reads the head and directory of the side file at path. valid() only when they are whole, of
    // this kind and the table at tablePath is in the state they record (or in `now`, when the caller
    // has just read it).
    SideFileReader(const QString& path, const char (&magic)[8], const QString& tablePath,
                   const std::optional<TableState>& now = std::nullopt);
    // The same for a side file of any kind.
    SideFileReader(const QString& path, const QString& tablePath, const TableState& now);
    ~SideFileReader();
    SideFileReader(const SideFileReader&) = delete;
    SideFileReader& operator=(const SideFileReader&) = delete;
    bool valid() const { return valid_; }
    const TableState& state() const { return state_; }
    // A section's bytes when it is whole, valid while the reader lives (mapped, not copied: the
    // sections reach megabytes); nullopt otherwise.
    std::optional<std::string_view> section(const std::string& name) const;
    // A section to be read later, when needed, without this reader; null when there is none.
    std::shared_ptr<const SideFileSection> later(const std::string& name) const;
    // Every section's name.
    std::vector<std::string> names() const;
    // Whether another program cut the file short while it was mapped: bytes of a section handed out
    // may then read as zeros, so what was taken from them must be dropped.
    bool cut() const;

private:
    void open(const QString& path, const char* magic, const QString& tablePath,
              const std::optional<TableState>& now);
    struct Entry {
        std::uint64_t offset = 0, length = 0, checksum = 0;
    };
    int fd_ = -1;
    std::int64_t size_ = 0;
    mutable const char* map_ = nullptr;
    mutable os::MappedRegionWatch watch_;
    TableState state_;
    std::map<std::string, Entry> sections_;
    bool valid_ = false;
};

// Writes a side file of a whole read of a table. Made before the read begins: its temporary file takes
// its time from the clock of the table's file system, and what was read is kept only when the table was
// last written well before that time, since a write during the read landing in the same tick of the
// file system's clock would leave the table's times unchanged. The sections go to the temporary file,
// which is renamed over the side file; a failure anywhere removes the temporary file and leaves the old
// side file, which no longer matches the table and is therefore never taken.
class SideFileWriter {
public:
    SideFileWriter(const QString& path, const QString& tablePath);
    ~SideFileWriter();
    SideFileWriter(const SideFileWriter&) = delete;
    SideFileWriter& operator=(const SideFileWriter&) = delete;

    // Whether a read of the table in `read` can be kept: a temporary file was made (the folder takes
    // writes) and the table was last written well before this writer was made.
    bool keeps(const TableState& read) const
    {
        return file_ && file_->fd() >= 0 && settled(startedNs_, read.stamp);
    }
    // Whether a table of this stamp was last changed long enough before `startedNs` (by the clock of
    // its file system) that no write can still land in a tick its times show. Both times count: a
    // program that puts the modification time back after writing (cp -p, rsync --inplace, touch -d)
    // moves the change time all the same. Times of whole seconds (a file system that keeps no finer
    // ones) may lie up to a tick of theirs before the write: that tick is waited for as well.
    static bool settled(std::int64_t startedNs, const FileStamp& table);
    void add(const std::string& name, QByteArray bytes) { sections_[name] = std::move(bytes); }
    // Names what of each record the side file is read from (see derivedFromSection).
    void derivesFrom(const std::vector<std::string>& fields);
    bool has(const std::string& name) const { return sections_.count(name) > 0; }
    // Writes the sections read from the table in `read`, if the table is still in that state. The
    // write, its sync and its rename are done by a background task (os::runInBackground), so that a
    // disk still busy with an earlier write does not hold up the caller; commits of the same side file
    // are published in the order they were made. A write that finds the table moved on from `read`
    // when it is ready to land is dropped. Returns whether the write was given to that task.
    bool commit(const TableState& read, const char (&magic)[8]);

    // How long before the read the table must have been last written.
    static constexpr std::int64_t settledNs = 2'000'000'000;
    // For tests, which cannot set a change time: `settledNs` replaced by this many nanoseconds; 0
    // restores it.
    static void setSettleTime(std::int64_t ns);
    // Section names are at most this long.
    static constexpr std::size_t nameLength = sizeof(SideFileEntry::name);

private:
    QString tablePath_;
    std::unique_ptr<os::PublishedFile> file_; // given to the background write at the commit
    std::int64_t startedNs_ = 0;              // the temporary file's modification time when made
    std::map<std::string, QByteArray> sections_;
};

// Puts the table's state `to` (and the checksum of its header now) into the head of the side file at
// path when its head records `from` exactly and is whole: a change of the table that left everything
// the side file is read from as it was. One write in place of the head and directory, without a sync:
// a head torn by a crash fails its checksum and one never written records `from`, so either way the
// side file is refused and made again. Returns whether the head was written.
bool restampSideFile(const QString& path, const TableState& from, const TableState& to,
                     std::uint32_t headerSum);

// Returns once the side files of the table at tablePath given to the background are in place or
// dropped, or once `limit` has passed: a change of the table about to carry its side files waits for
// them, so that they are carried rather than dropped, but not for long with its records locked: a write
// queued behind other background work then finds the table moved on and is dropped. Returns whether
// none is left to land.
constexpr std::chrono::milliseconds sideFileWaitLimit{2000};
bool waitForSideFileWrites(const QString& tablePath, std::chrono::milliseconds limit = sideFileWaitLimit);

} // namespace costrel::dbf
