#include "platform/dbf/side_file.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/background_tasks.h"
#include "platform/os/file_writes.h"
#include "platform/os/found_file.h"
#include "platform/os/published_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/file.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace costrel::dbf {

namespace {

// The side files written in the background and not yet in place, counted by table; and the lock under
// which a side file lands or is restamped, so that neither comes between the other's check and write.
struct Landings {
    std::mutex mutex;
    std::condition_variable landed;
    std::map<QString, int> pending;
    std::mutex placing;
};

Landings& landings()
{
    static Landings all;
    return all;
}

// Puts a side file read from the table in `read` in place, unless the table moved on while it was
// written: it would then record a state the table has left, and a side file carried to the table's
// new state meanwhile would be lost under it.
void land(os::PublishedFile& file, const QString& tablePath, const TableState& read)
{
    if (!file.sync())
        return;
    bool placed = false;
    {
        const std::lock_guard lock(landings().placing);
        const std::optional<TableState> now = readTableState(tablePath);
        placed = now && *now == read && file.publishTogether();
    }
    if (placed)
        os::PublishedFile::SyncFolderOf(file.target());
}

} // namespace

bool waitForSideFileWrites(const QString& tablePath, std::chrono::milliseconds limit)
{
    Landings& all = landings();
    std::unique_lock lock(all.mutex);
    return all.landed.wait_for(lock, limit, [&] { return all.pending.count(tablePath) == 0; });
}

std::uint64_t sideFileChecksum(const char* bytes, std::size_t n)
{
    std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ n;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ (word * 0xff51afd7ed558ccdull)) * 0x100000001b3ull;
        hash ^= hash >> 29;
    }
    for (; i < n; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
    return hash;
}

namespace {

std::int64_t modifiedNs(const struct stat& st)
{
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool readExactly(int fd, std::uint64_t offset, char* into, std::size_t n)
{
    std::size_t done = 0;
    while (done < n) {
        const ssize_t k = ::pread(fd, into + done, n - done, static_cast<off_t>(offset + done));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        done += std::size_t(k);
    }
    return true;
}

// The table state a side file's head records, and the head made to record another.
TableState stateInHead(const SideFileHead& head)
{
    return {{head.device, head.inode, head.size, head.modifiedNs, head.changedNs},
            head.counter,
            static_cast<int>(head.count)};
}

void putStateInHead(SideFileHead& head, const TableState& state)
{
    head.device = state.stamp.device;
    head.inode = state.stamp.inode;
    head.size = state.stamp.size;
    head.modifiedNs = state.stamp.modifiedNs;
    head.changedNs = state.stamp.changedNs;
    head.counter = state.counter;
    head.count = static_cast<std::uint32_t>(state.count);
}

} // namespace

std::uint32_t tableHeaderSum(const QString& tablePath)
{
    try {
        FileHandle file;
        file.open(tablePath, FileHandle::Access::ReadOnly);
        const TableHeader header = readTableHeader(file);
        const auto n = static_cast<std::size_t>(std::clamp(header.headerLength, 32, 1 << 16));
        std::vector<char> bytes(n);
        file.readAt(0, bytes.data(), std::int64_t(n));
        const std::uint64_t sum = sideFileChecksum(bytes.data(), n);
        const auto folded = static_cast<std::uint32_t>(sum ^ (sum >> 32));
        return folded != 0 ? folded : 1;
    } catch (const std::exception&) {
        return 0;
    }
}

std::optional<TableState> readTableState(const QString& tablePath)
{
    try {
        TableState state;
        state.stamp = fileStamp(tablePath);
        FileHandle file;
        file.open(tablePath, FileHandle::Access::ReadOnly);
        const TableHeader header = readTableHeader(file);
        const std::int64_t stored = (file.size() - header.headerLength) / std::max(header.recordLength, 1);
        state.counter = header.changeCounter;
        state.count =
            static_cast<int>(std::min<std::int64_t>(header.recordCount, std::max<std::int64_t>(stored, 0)));
        return state;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

SideFileReader::SideFileReader(const QString& path, const char (&magic)[8], const QString& tablePath,
                               const std::optional<TableState>& now)
{
    open(path, magic, tablePath, now);
}

SideFileReader::SideFileReader(const QString& path, const QString& tablePath, const TableState& now)
{
    open(path, nullptr, tablePath, now);
}

void SideFileReader::open(const QString& path, const char* magic, const QString& tablePath,
                          const std::optional<TableState>& now)
{
    // Anything but a regular file under the name is no side file: the table is read as if none were.
    fd_ = os::OpenFoundFile(path, O_RDONLY);
    if (fd_ < 0)
        return;
    struct stat st;
    SideFileHead head;
    const bool headRead =
        ::fstat(fd_, &st) == 0 && readExactly(fd_, 0, reinterpret_cast<char*>(&head), sizeof head);
    size_ = headRead ? st.st_size : 0;
    std::vector<char> directory;
    if (headRead && (!magic || std::memcmp(head.magic, magic, sizeof head.magic) == 0)) {
        const std::size_t n = sizeof head + std::size_t(head.sections) * sizeof(SideFileEntry);
        if (head.sections <= 1024 && std::int64_t(n + sizeof(std::uint64_t)) <= size_) {
            directory.resize(n + sizeof(std::uint64_t));
            if (!readExactly(fd_, 0, directory.data(), directory.size()))
                directory.clear();
        }
    }
    if (directory.empty())
        return;
    const std::size_t n = directory.size() - sizeof(std::uint64_t);
    std::uint64_t sum = 0;
    std::memcpy(&sum, directory.data() + n, sizeof sum);
    if (sum != sideFileChecksum(directory.data(), n))
        return;

    const TableState recorded = stateInHead(head);
    const std::optional<TableState> table = now ? now : readTableState(tablePath);
    if (!table)
        return;
    // A copy of the table (the data folder copied to another disk or machine, or brought back from a
    // file-level backup) is another file with times of its own: it is taken for the same table when
    // it has the same size, modification time to the nanosecond, change counter, records and header,
    // and the side file is then stamped with the copy, so that from now on it holds for this file
    // alone and a later write shows as for any other.
    const bool copy =
        *table != recorded &&
        (table->stamp.device != recorded.stamp.device || table->stamp.inode != recorded.stamp.inode) &&
        table->stamp.size == recorded.stamp.size && table->stamp.modifiedNs == recorded.stamp.modifiedNs &&
        table->counter == recorded.counter && table->count == recorded.count && head.headerSum != 0 &&
        tableHeaderSum(tablePath) == head.headerSum;
    if (*table != recorded && !copy)
        return;
    state_ = *table;
    for (std::uint32_t i = 0; i < head.sections; ++i) {
        SideFileEntry e;
        std::memcpy(&e, directory.data() + sizeof head + i * sizeof e, sizeof e);
        // Crafted lengths must not wrap past the end of the file.
        if (e.offset < directory.size() || e.offset > std::uint64_t(size_) ||
            e.length > std::uint64_t(size_) - e.offset)
            return;
        const std::string name(e.name, strnlen(e.name, sizeof e.name));
        sections_[name] = {e.offset, e.length, e.checksum};
    }
    valid_ = true;
    if (copy) {
        head.device = table->stamp.device;
        head.inode = table->stamp.inode;
        head.changedNs = table->stamp.changedNs;
        std::memcpy(directory.data(), &head, sizeof head);
        sum = sideFileChecksum(directory.data(), n);
        std::memcpy(directory.data() + n, &sum, sizeof sum);
        // In place and without a sync: a head torn by a crash fails its checksum, and the side file is
        // made again. A folder the program cannot write to keeps the old head, taken as a copy again.
        const int out = os::OpenFoundFile(path, O_WRONLY);
        if (out >= 0) {
            os::WriteAll(out, directory.data(), directory.size(), 0);
            ::close(out);
        }
    }
}

SideFileReader::~SideFileReader()
{
    watch_.stop();
    if (map_)
        ::munmap(const_cast<char*>(map_), static_cast<size_t>(size_));
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<std::string_view> SideFileReader::section(const std::string& name) const
{
    const auto it = sections_.find(name);
    if (!valid_ || it == sections_.end())
        return std::nullopt;
    if (!map_) {
        void* map = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_SHARED, fd_, 0);
        if (map == MAP_FAILED)
            return std::nullopt;
        // Another program may cut the file short while it is mapped: a read past its end gives zeros.
        if (!watch_.watch(map, static_cast<std::size_t>(size_))) {
            ::munmap(map, static_cast<size_t>(size_));
            return std::nullopt;
        }
        map_ = static_cast<const char*>(map);
    }
    const Entry& e = it->second;
    // Mapped in one call rather than a page fault at a time.
    const std::uint64_t page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    const std::uint64_t from = e.offset / page * page;
    ::madvise(const_cast<char*>(map_) + from, static_cast<size_t>(e.offset + e.length - from),
              MADV_POPULATE_READ);
    const std::string_view bytes(map_ + e.offset, static_cast<size_t>(e.length));
    if (sideFileChecksum(bytes.data(), bytes.size()) != e.checksum || cut())
        return std::nullopt;
    return bytes;
}

std::shared_ptr<const SideFileSection> SideFileReader::later(const std::string& name) const
{
    const auto it = sections_.find(name);
    if (!valid_ || it == sections_.end())
        return nullptr;
    const int fd = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    const Entry& e = it->second;
    return std::make_shared<const SideFileSection>(fd, e.offset, e.length, e.checksum);
}

SideFileSection::~SideFileSection()
{
    ::close(fd_);
}

bool SideFileSection::read(std::string& into) const
{
    into.resize(static_cast<std::size_t>(length_));
    if (readExactly(fd_, offset_, into.data(), into.size()) &&
        sideFileChecksum(into.data(), into.size()) == checksum_)
        return true;
    into.clear();
    return false;
}

bool SideFileReader::cut() const
{
    if (!map_)
        return false;
    struct stat st;
    return watch_.cut() || ::fstat(fd_, &st) != 0 || st.st_size < size_;
}

std::vector<std::string> SideFileReader::names() const
{
    std::vector<std::string> names;
    for (const auto& [name, entry] : sections_)
        names.push_back(name);
    return names;
}

namespace {
std::atomic<std::int64_t> settleTimeForTests{0};
}

void SideFileWriter::derivesFrom(const std::vector<std::string>& fields)
{
    QByteArray names;
    for (const std::string& field : fields)
        names.append(field.data(), qsizetype(field.size())).append('\0');
    add(derivedFromSection, names);
}

bool restampSideFile(const QString& path, const TableState& from, const TableState& to,
                     std::uint32_t headerSum)
{
    const std::lock_guard placing(landings().placing);
    const int fd = os::OpenFoundFile(path, O_RDWR);
    if (fd < 0)
        return false;
    struct stat st;
    SideFileHead head;
    std::vector<char> directory;
    if (::fstat(fd, &st) == 0 && readExactly(fd, 0, reinterpret_cast<char*>(&head), sizeof head)) {
        const std::size_t n = sizeof head + std::size_t(head.sections) * sizeof(SideFileEntry);
        if (head.sections <= 1024 && std::int64_t(n + sizeof(std::uint64_t)) <= st.st_size) {
            directory.resize(n + sizeof(std::uint64_t));
            if (!readExactly(fd, 0, directory.data(), directory.size()))
                directory.clear();
        }
    }
    bool written = false;
    if (!directory.empty()) {
        const std::size_t n = directory.size() - sizeof(std::uint64_t);
        std::uint64_t sum = 0;
        std::memcpy(&sum, directory.data() + n, sizeof sum);
        const TableState recorded = stateInHead(head);
        if (sum == sideFileChecksum(directory.data(), n) && recorded == from && headerSum != 0 &&
            to.count >= 0) {
            putStateInHead(head, to);
            head.headerSum = headerSum;
            std::memcpy(directory.data(), &head, sizeof head);
            sum = sideFileChecksum(directory.data(), n);
            std::memcpy(directory.data() + n, &sum, sizeof sum);
            written = os::WriteAll(fd, directory.data(), directory.size(), 0);
        }
    }
    ::close(fd);
    return written;
}

void SideFileWriter::setSettleTime(std::int64_t ns)
{
    settleTimeForTests = ns;
}

bool SideFileWriter::settled(std::int64_t startedNs, const FileStamp& table)
{
    if (table.size < 0)
        return false;
    const std::int64_t forTests = settleTimeForTests;
    std::int64_t wait = forTests > 0 ? forTests : settledNs;
    // The coarsest tick both times fall on: 2 s (FAT), 1 s, or finer.
    for (const std::int64_t tick : {std::int64_t(2'000'000'000), std::int64_t(1'000'000'000)})
        if (table.modifiedNs % tick == 0 && table.changedNs % tick == 0) {
            wait += tick;
            break;
        }
    return startedNs - std::max(table.modifiedNs, table.changedNs) >= wait;
}

SideFileWriter::SideFileWriter(const QString& path, const QString& tablePath)
    : tablePath_(tablePath), file_(std::make_unique<os::PublishedFile>(path))
{
    os::PublishedFile::RemoveAbandoned(path);
    if (!file_->create())
        return; // a folder the program cannot write to: the table is read whole when needed
    struct stat st;
    if (::fstat(file_->fd(), &st) != 0) {
        file_->discard();
        return;
    }
    startedNs_ = modifiedNs(st);
    // A program writing through a shared map moves the table's times only when it dirties a clean
    // page: pages it dirtied before are written back now, so that any write of its after the read
    // begins moves them. Only for a table that is settled, whose read can be kept at all.
    if (settled(startedNs_, fileStamp(tablePath))) {
        const int table = os::OpenFoundFile(tablePath, O_RDONLY);
        if (table >= 0) {
            ::sync_file_range(table, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                  SYNC_FILE_RANGE_WAIT_AFTER);
            ::close(table);
        }
    }
}

SideFileWriter::~SideFileWriter() = default;

bool SideFileWriter::commit(const TableState& read, const char (&magic)[8])
{
    if (!keeps(read) || fileStamp(tablePath_) != read.stamp) {
        file_.reset();
        return false;
    }
    // Readable by whoever can read the table: other workstations take it too.
    struct stat table;
    if (::stat(QFile::encodeName(tablePath_).constData(), &table) == 0)
        ::fchmod(file_->fd(), table.st_mode & 0666);

    SideFileHead head{};
    std::memcpy(head.magic, magic, sizeof magic);
    putStateInHead(head, read);
    head.headerSum = tableHeaderSum(tablePath_);
    head.sections = static_cast<std::uint32_t>(sections_.size());
    QByteArray bytes(reinterpret_cast<const char*>(&head), sizeof head);
    std::uint64_t offset = sizeof head + sections_.size() * sizeof(SideFileEntry) + sizeof(std::uint64_t);
    for (const auto& [name, section] : sections_) {
        SideFileEntry e{};
        std::memcpy(e.name, name.data(), std::min(name.size(), sizeof e.name));
        e.offset = offset;
        e.length = std::uint64_t(section.size());
        e.checksum = sideFileChecksum(section.constData(), std::size_t(section.size()));
        bytes.append(reinterpret_cast<const char*>(&e), sizeof e);
        offset += e.length;
    }
    const std::uint64_t sum = sideFileChecksum(bytes.constData(), std::size_t(bytes.size()));
    bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    // Past a file-size limit the write would end the program by a signal where it is not ignored; the
    // side file is only a cache of the table, so it is not made at all.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        std::uint64_t(offset) > std::uint64_t(limit.rlim_cur)) {
        file_.reset();
        return false;
    }

    // The temporary stays locked by its writer until it is published, so that the next writer's clean-up
    // leaves it; the background tasks run one after another, so that of two commits of the same side
    // file the later one is put in place last. Readers check the stamp whenever the side file comes.
    std::shared_ptr<os::PublishedFile> file(std::move(file_));
    {
        const std::lock_guard lock(landings().mutex);
        ++landings().pending[tablePath_];
    }
    os::runInBackground(
        [file, bytes = std::move(bytes), sections = std::move(sections_), tablePath = tablePath_, read] {
            // A full disk or a size limit: the old side file stays, and does not match.
            bool written = file->write(bytes.constData(), std::size_t(bytes.size()));
            for (auto it = sections.begin(); written && it != sections.end(); ++it)
                written = file->write(it->second.constData(), std::size_t(it->second.size()));
            if (written)
                land(*file, tablePath, read);
            file->discard();
            Landings& all = landings();
            const std::lock_guard lock(all.mutex);
            if (--all.pending[tablePath] == 0)
                all.pending.erase(tablePath);
            all.landed.notify_all();
        });
    sections_.clear();
    return true;
}

void removeAbandonedSideFiles(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks))
        if (os::PublishedFile::IsTemporary(name) &&
            isSideIndexFile(QFileInfo(os::PublishedFile::TargetOf(name)).fileName()))
            os::PublishedFile::RemoveIfAbandoned(dir.filePath(name));
}

} // namespace costrel::dbf
