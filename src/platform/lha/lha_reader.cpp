#include "platform/lha/lha_reader.h"

#include "platform/lha/crc16.h"
#include "platform/lha/lh5_decoder.h"
#include "platform/lha/lha_error.h"
#include "platform/os/found_file.h"
#include "platform/os/mapped_region_watch.h"
#include "platform/os/published_file.h"
#include "platform/os/work_aside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace costrel::lha {

namespace {

// Bytes decoded between two releases of the archive's pages.
constexpr std::size_t releaseEveryBytes = std::size_t(32) << 20;

// The window size of each method we decode; 0 for stored data, -1 for any other method.
int WindowBitsOf(const QByteArray& method)
{
    if (method == "-lh0-")
        return 0;
    if (method == "-lh4-")
        return 12;
    if (method == "-lh5-")
        return 13;
    if (method == "-lh6-")
        return 15;
    if (method == "-lh7-")
        return 16;
    return -1;
}

} // namespace

class LhaReader::Mapping {
public:
    explicit Mapping(const QString& path) : file(path), path(path)
    {
        QString reason;
        if (!os::OpenFoundFile(file, QIODevice::ReadOnly, &reason))
            throw LhaError(QStringLiteral("Cannot open the archive %1").arg(reason));
        size = static_cast<std::size_t>(file.size());
        if (size > 0) {
            data = file.map(0, file.size());
            if (!data)
                throw LhaError(
                    QStringLiteral("Cannot read the archive %1: %2").arg(path, file.errorString()));
            // Another program may cut the archive short while it is read.
            if (!watch.watch(data, size))
                throw LhaError(QStringLiteral("Cannot read the archive %1: too many files mapped").arg(path));
        }
    }
    ~Mapping() { watch.stop(); }
    // Gives back the process's hold on the archive's pages read so far: they stay in the page cache,
    // and a read maps them again. An archive read whole would otherwise count against the process.
    void releaseResident() const
    {
        if (data)
            ::madvise(const_cast<std::uint8_t*>(data), size, MADV_DONTNEED);
    }
    // Throws when another program cut the archive short (a read of the lost part gave zeros).
    void checkNotCut()
    {
        if (watch.cut() || static_cast<std::size_t>(file.size()) < size)
            throw LhaError(QStringLiteral("The archive %1 became shorter while it was read").arg(path));
    }
    QFile file;
    QString path; // the file opened on its checked handle has no name of its own
    os::MappedRegionWatch watch;
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

QString UnsafeEntryReason(const LhaEntry& entry)
{
    const QByteArray& raw = entry.rawName;
    if (entry.method == "-lhd-" || entry.directoryAttribute)
        return QStringLiteral("is a folder");
    if (entry.unixMode >= 0 && (entry.unixMode & 0xF000) != 0 && (entry.unixMode & 0xF000) != 0x8000)
        return QStringLiteral("is a link or other special file");
    if (WindowBitsOf(entry.method) < 0)
        return QStringLiteral("uses the method %1, which is not supported")
            .arg(QString::fromLatin1(entry.method));
    if (raw.isEmpty())
        return QStringLiteral("has no name");
    if (raw == "." || raw == "..")
        return QStringLiteral("names a folder");
    for (const char ch : raw) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\' || c == 0xFF)
            return QStringLiteral("has a folder in its name");
        if (c == ':')
            return QStringLiteral("has a drive or stream in its name");
        if (c < 0x20 || c == 0x7F)
            return QStringLiteral("has control characters in its name");
    }
    if (entry.originalSize > 0xFFFFFFFFu)
        return QStringLiteral("is too large");
    return {};
}

LhaReader::LhaReader(const QString& archivePath) : path_(archivePath), mapping_(new Mapping(archivePath))
{
    try {
        // Even an archive of no files has its end marker.
        if (mapping_->size == 0)
            throw LhaError(QStringLiteral("The archive %1 is empty").arg(archivePath));
        try {
            entries_ = ParseHeaders(mapping_->data, mapping_->size);
        } catch (const LhaError&) {
            mapping_->checkNotCut();
            throw;
        }
        mapping_->checkNotCut();
        QSet<QString> seen;
        for (const LhaEntry& e : entries_) {
            const QString reason = UnsafeEntryReason(e);
            if (!reason.isEmpty())
                throw LhaError(QStringLiteral("The archive entry \"%1\" %2").arg(e.name, reason));
            const QString key = e.name.toCaseFolded();
            if (seen.contains(key))
                throw LhaError(QStringLiteral("The archive holds \"%1\" more than once").arg(e.name));
            seen.insert(key);
        }
    } catch (...) {
        delete mapping_;
        throw;
    }
}

LhaReader::~LhaReader()
{
    delete mapping_;
}

void LhaReader::decode(const LhaEntry& entry, const Sink& sink) const
{
    const std::uint8_t* in = mapping_->data + entry.dataOffset;
    const int windowBits = WindowBitsOf(entry.method);
    std::uint16_t crc = 0;
    bool sinkFailed = false; // the sink's own failure (a full disk) is not damage of the archive
    std::size_t sinceReleased = 0;
    const auto checked = [&](const std::uint8_t* data, std::size_t size) {
        crc = Crc16(data, size, crc);
        sinceReleased += size;
        if (sinceReleased >= releaseEveryBytes) {
            sinceReleased = 0;
            mapping_->releaseResident();
        }
        sinkFailed = true;
        sink(data, size);
        sinkFailed = false;
    };
    try {
        if (windowBits == 0) {
            if (entry.compressedSize != entry.originalSize)
                throw LhaError(QStringLiteral("Damaged stored data"));
            // In pieces, as decoded data arrive: the reader's pages are given back as they pass.
            constexpr std::size_t piece = std::size_t(1) << 20;
            for (std::uint64_t done = 0; done < entry.originalSize; done += piece)
                checked(in + done,
                        static_cast<std::size_t>(std::min<std::uint64_t>(piece, entry.originalSize - done)));
        } else if (entry.originalSize > 0) {
            DecodeLzh(in, entry.compressedSize, windowBits, entry.originalSize, checked);
        }
    } catch (const LhaError& e) {
        mapping_->checkNotCut();
        if (sinkFailed)
            throw;
        throw LhaError(QStringLiteral("The archive entry \"%1\" is damaged: %2").arg(entry.name, e.text()));
    }
    mapping_->checkNotCut();
    if (crc != entry.crc)
        throw LhaError(
            QStringLiteral("The archive entry \"%1\" is damaged: its CRC does not match").arg(entry.name));
}

QByteArray LhaReader::contents(const LhaEntry& entry) const
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(entry.originalSize));
    decode(entry, [&out](const std::uint8_t* data, std::size_t size) {
        out.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    });
    return out;
}

void LhaReader::extractAll(const QString& targetFolder,
                           const std::function<void(const QString&)>& afterEach) const
{
    extractWanted(
        targetFolder, [](const QString&) { return true; }, afterEach);
}

void LhaReader::extractWanted(const QString& targetFolder, const std::function<bool(const QString&)>& wanted,
                              const std::function<void(const QString&)>& afterEach,
                              const std::function<void()>& betweenPieces) const
{
    if (!QFileInfo(targetFolder).isDir())
        throw LhaError(QStringLiteral("The folder %1 does not exist").arg(targetFolder));
    std::vector<const LhaEntry*> chosen;
    for (const LhaEntry& e : entries_)
        if (wanted(e.name))
            chosen.push_back(&e);
    if (!betweenPieces) {
        extractChosen(targetFolder, chosen, afterEach);
        return;
    }
    // Writing, forcing and renaming wait for the disk: they run on a thread of their own while the
    // caller's window paints, and the caller hears of each file put in place on its own thread.
    std::size_t heard = 0;
    os::runAside(
        [&](const os::AsideProgress& tell) {
            std::int64_t placed = 0;
            extractChosen(targetFolder, chosen,
                          [&](const QString&) { tell(++placed, std::int64_t(chosen.size())); });
        },
        [&](std::int64_t placed, std::int64_t) {
            for (; heard < std::size_t(placed); ++heard)
                if (afterEach)
                    afterEach(chosen[heard]->name);
            betweenPieces();
        });
}

void LhaReader::extractChosen(const QString& targetFolder, const std::vector<const LhaEntry*>& chosen,
                              const std::function<void(const QString&)>& afterEach) const
{
    const auto cannotWrite = [&targetFolder](const QString& name, int error) {
        return LhaWriteError(QStringLiteral("Cannot write %1 in %2: %3")
                                 .arg(name, targetFolder, QString::fromLocal8Bit(std::strerror(error))));
    };
    // Each file is written beside its place and published only when every one is decoded and checked:
    // a failure anywhere leaves the folder as it was.
    std::vector<std::unique_ptr<os::PublishedFile>> files;
    for (const LhaEntry* entry : chosen) {
        const LhaEntry& e = *entry;
        auto& file =
            *files.emplace_back(std::make_unique<os::PublishedFile>(QDir(targetFolder).filePath(e.name)));
        // Written straight to the file, so that a failure gives the system's own reason.
        if (!file.create())
            throw cannotWrite(e.name, errno);
        decode(e, [&](const std::uint8_t* data, std::size_t size) {
            if (!file.write(data, size))
                throw cannotWrite(e.name, errno);
        });
        if (e.modified.isValid()) {
            const qint64 ms = e.modified.toMSecsSinceEpoch();
            const timespec times[2] = {{0, UTIME_OMIT}, {ms / 1000, (ms % 1000) * 1000000}};
            ::futimens(file.fd(), times);
        }
        // On the disk while the next file is decoded, so that putting the files in place has little
        // left to force.
        if (!file.syncInPieces({}))
            throw cannotWrite(e.name, errno);
    }

    // Everything decoded and checked: put the files in place.
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        const QString& name = chosen[i]->name;
        if (!files[i]->publish())
            throw LhaWriteError(QStringLiteral("Cannot put %1 into %2: %3")
                                    .arg(name, targetFolder, QString::fromLocal8Bit(std::strerror(errno))));
        if (afterEach)
            afterEach(name);
    }
}

} // namespace costrel::lha
