#include "estimates/item_index_side_file.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_header.h"
#include "platform/dbf/table_paths.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace costrel::estimates {

namespace {

// Layout, native byte order (a file from another machine fails its stamp anyway):
//   Head, then Head::runs runs, then the checksum of everything before it.
constexpr char magic[8] = {'C', 'W', 'P', 'I', 'D', 'X', '0', '1'};

struct Head {
    char magic[8];
    std::uint64_t device, inode;
    std::int64_t size, modifiedNs, changedNs;
    std::uint32_t counter, count, runs, reserved;
};

// Records first .. first + length - 1 belong to estimate pid.
struct Run {
    std::int64_t pid;
    std::int32_t first, length;
};

static_assert(sizeof(Head) == 64 && sizeof(Run) == 16);

std::uint64_t checksum(const char* bytes, std::size_t n)
{
    std::uint64_t hash = 0xcbf29ce484222325ull; // FNV-1a
    for (std::size_t i = 0; i < n; ++i)
        hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 0x100000001b3ull;
    return hash;
}

// The table's change counter and the records it holds, read from its header without a lock.
bool readTableState(const QString& tablePath, std::uint32_t& counter, int& count)
{
    try {
        dbf::FileHandle file;
        file.open(tablePath, dbf::FileHandle::Access::ReadOnly);
        const dbf::TableHeader header = dbf::readTableHeader(file);
        const std::int64_t stored = (file.size() - header.headerLength) / std::max(header.recordLength, 1);
        counter = header.changeCounter;
        count =
            static_cast<int>(std::min<std::int64_t>(header.recordCount, std::max<std::int64_t>(stored, 0)));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::int64_t modifiedNs(const struct stat& st)
{
    return std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

QByteArray encode(const ItemFileState& read, const ItemRowLists& lists)
{
    std::vector<std::int64_t> pids;
    pids.reserve(lists.size());
    for (const auto& [pid, rows] : lists)
        if (!rows.empty())
            pids.push_back(pid);
    std::sort(pids.begin(), pids.end());
    std::vector<Run> runs;
    for (std::int64_t pid : pids) {
        const std::vector<int>& rows = lists.at(pid);
        for (std::size_t i = 0; i < rows.size();) {
            std::size_t j = i + 1;
            while (j < rows.size() && rows[j] == rows[j - 1] + 1)
                ++j;
            runs.push_back({pid, rows[i], static_cast<std::int32_t>(j - i)});
            i = j;
        }
    }
    Head head{};
    std::memcpy(head.magic, magic, sizeof magic);
    head.device = read.stamp.device;
    head.inode = read.stamp.inode;
    head.size = read.stamp.size;
    head.modifiedNs = read.stamp.modifiedNs;
    head.changedNs = read.stamp.changedNs;
    head.counter = read.counter;
    head.count = static_cast<std::uint32_t>(read.count);
    head.runs = static_cast<std::uint32_t>(runs.size());
    QByteArray bytes;
    bytes.reserve(qsizetype(sizeof head + runs.size() * sizeof(Run) + sizeof(std::uint64_t)));
    bytes.append(reinterpret_cast<const char*>(&head), sizeof head);
    bytes.append(reinterpret_cast<const char*>(runs.data()), qsizetype(runs.size() * sizeof(Run)));
    const std::uint64_t sum = checksum(bytes.constData(), std::size_t(bytes.size()));
    bytes.append(reinterpret_cast<const char*>(&sum), sizeof sum);
    return bytes;
}

} // namespace

QString itemSideFilePath(const QString& tablePath)
{
    return dbf::companionPath(tablePath, dbf::sideIndexExtension);
}

std::optional<ItemRowLists> loadItemSideFile(const QString& tablePath, ItemFileState& state)
{
    QFile side(itemSideFilePath(tablePath));
    if (!side.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = side.readAll();
    const std::size_t n = std::size_t(bytes.size());
    if (n < sizeof(Head) + sizeof(std::uint64_t))
        return std::nullopt;
    Head head;
    std::memcpy(&head, bytes.constData(), sizeof head);
    std::uint64_t sum = 0;
    std::memcpy(&sum, bytes.constData() + n - sizeof sum, sizeof sum);
    if (std::memcmp(head.magic, magic, sizeof magic) != 0 ||
        n != sizeof head + std::size_t(head.runs) * sizeof(Run) + sizeof sum ||
        sum != checksum(bytes.constData(), n - sizeof sum))
        return std::nullopt;

    // The table exactly as it was read for the side file.
    state.stamp = dbf::fileStamp(tablePath);
    if (!readTableState(tablePath, state.counter, state.count))
        return std::nullopt;
    const dbf::FileStamp written{head.device, head.inode, head.size, head.modifiedNs, head.changedNs};
    if (state.stamp != written || state.counter != head.counter || std::uint32_t(state.count) != head.count)
        return std::nullopt;

    ItemRowLists lists;
    lists.reserve(head.runs);
    const char* at = bytes.constData() + sizeof head;
    std::int64_t lastPid = 0;
    std::int64_t lastEnd = 0;
    for (std::uint32_t i = 0; i < head.runs; ++i, at += sizeof(Run)) {
        Run run;
        std::memcpy(&run, at, sizeof run);
        const std::int64_t end = std::int64_t(run.first) + run.length; // one past the run
        // Every run a row range of the file, estimates in ascending order, each one's runs ascending.
        if (run.pid == 0 || run.first < 1 || run.length < 1 || end - 1 > state.count || run.pid < lastPid ||
            (run.pid == lastPid && run.first < lastEnd))
            return std::nullopt;
        std::vector<int>& rows = lists[run.pid];
        for (int recno = run.first; recno < end; ++recno)
            rows.push_back(recno);
        lastPid = run.pid;
        lastEnd = end;
    }
    return lists;
}

ItemSideFileWriter::ItemSideFileWriter(const QString& tablePath) : tablePath_(tablePath)
{
    QByteArray pattern = QFile::encodeName(itemSideFilePath(tablePath) + QStringLiteral(".XXXXXX"));
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0)
        return; // a folder the program cannot write to: the index is read whole at each start
    temporary_ = QFile::decodeName(pattern);
    struct stat st;
    if (::fstat(fd_, &st) != 0)
        discard();
    else
        startedNs_ = modifiedNs(st);
}

ItemSideFileWriter::~ItemSideFileWriter()
{
    discard();
}

void ItemSideFileWriter::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.isEmpty())
        ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
}

bool ItemSideFileWriter::commit(const ItemFileState& read, const ItemRowLists& lists)
{
    if (fd_ < 0 || read.stamp.size < 0 || startedNs_ - read.stamp.modifiedNs < settledNs ||
        dbf::fileStamp(tablePath_) != read.stamp) {
        discard();
        return false;
    }
    // Readable by whoever can read the table: other workstations take it too.
    struct stat table;
    if (::stat(QFile::encodeName(tablePath_).constData(), &table) == 0)
        ::fchmod(fd_, table.st_mode & 0666);
    const QByteArray bytes = encode(read, lists);
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t k = ::write(fd_, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            discard(); // a full disk or a size limit: the old side file stays, and does not match
            return false;
        }
        done += k;
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        discard();
        return false;
    }
    // No sync: a side file cut short by a crash fails its checksum and is made again.
    try {
        dbf::replaceFile(temporary_, itemSideFilePath(tablePath_));
    } catch (const dbf::DbfError&) {
        discard();
        return false;
    }
    temporary_.clear();
    return true;
}

} // namespace costrel::estimates
