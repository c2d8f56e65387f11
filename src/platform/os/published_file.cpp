#include "platform/os/published_file.h"

#include "platform/os/file_locks.h"

#include "platform/os/file_writes.h"
#include "platform/os/work_aside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace costrel::os {

namespace {

const QString Suffix = QStringLiteral(".writing");
constexpr int RandomLength = 6;

std::function<void(PublishedFile::Step)>& stepHook()
{
    static std::function<void(PublishedFile::Step)> hook;
    return hook;
}

std::function<bool(PublishedFile::Step)>& failureHook()
{
    static std::function<bool(PublishedFile::Step)> hook;
    return hook;
}

std::function<void(PublishedFile::Step, const QString&)>& traceHook()
{
    static std::function<void(PublishedFile::Step, const QString&)> hook;
    return hook;
}

// `path`: the file (or, for a folder's sync, the folder) the step is taken on.
void reach(PublishedFile::Step step, const QString& path = {})
{
    if (traceHook())
        traceHook()(step, path);
    if (stepHook())
        stepHook()(step);
}

// Reaches a step the system may refuse, and says whether a test makes it fail.
bool failsAt(PublishedFile::Step step, const QString& path)
{
    reach(step, path);
    if (failureHook() && failureHook()(step)) {
        errno = EIO;
        return true;
    }
    return false;
}

bool syncFile(int fd, const QString& path)
{
    return !failsAt(PublishedFile::Step::Sync, path) && ::fsync(fd) == 0;
}

bool renameFile(const QByteArray& from, const QByteArray& to)
{
    return !failsAt(PublishedFile::Step::Rename, QFile::decodeName(from)) &&
           ::rename(from.constData(), to.constData()) == 0;
}

QString randomPart()
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < RandomLength; ++i)
        part += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters) - 1)]);
    return part;
}

// The whole file locked through this open file description: for writing by its writer, for reading
// by a clean-up, so that each sees the other's.
bool lockWhole(int fd, short type, const QByteArray& path)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    int result;
    while ((result = LockFileRange(fd, F_OFD_SETLK, &lock)) != 0 && errno == EINTR) {
    }
    if (result == 0)
        return true;
    // Without locks in a folder no other workstation uses, the file counts as held.
    const int error = errno;
    if (error == ENOLCK && LocksWaivedFor(QFile::decodeName(path)))
        return true;
    errno = error;
    return false;
}

} // namespace

PublishedFile::PublishedFile(QString target, Naming naming) : target_(std::move(target)), naming_(naming) {}

PublishedFile::~PublishedFile()
{
    discard();
}

QString PublishedFile::newName() const
{
    const QFileInfo target(target_);
    return target.dir().filePath((naming_ == Naming::Hidden ? QStringLiteral(".") : QString()) +
                                 target.fileName() + QLatin1Char('.') + randomPart() + Suffix);
}

bool PublishedFile::create(mode_t mode)
{
    discard();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = newName();
        reach(Step::Create, name);
        const QByteArray encoded = QFile::encodeName(name);
        const int fd = ::open(encoded.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return false;
        reach(Step::Lock, name);
        // A clean-up may have seen the file before it was locked: it holds it now, or has removed it.
        // A file system without locks has no clean-up that could remove it either.
        const bool locked = lockWhole(fd, F_WRLCK, encoded);
        const bool busy = !locked && (errno == EAGAIN || errno == EACCES);
        struct stat st {};
        if (busy || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            ::close(fd);
            if (busy)
                ::unlink(encoded.constData());
            continue;
        }
        fd_ = fd;
        temporary_ = name;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool PublishedFile::write(const void* data, std::size_t size)
{
    reach(Step::Write, temporary_);
    return fd_ >= 0 ? WriteAll(fd_, data, size) : (errno = EBADF, false);
}

bool PublishedFile::adopt(const QString& existing)
{
    discard();
    const QByteArray from = QFile::encodeName(existing);
    const int fd = ::open(from.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct stat st {};
    if (!lockWhole(fd, F_WRLCK, from) || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISREG(st.st_mode) || errno != 0 ? errno : EINVAL;
        ::close(fd);
        errno = error;
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = newName();
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, QFile::encodeName(name).constData(),
                        RENAME_NOREPLACE) == 0) {
            fd_ = fd;
            temporary_ = name;
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
}

bool PublishedFile::sync()
{
    return fd_ >= 0 ? syncFile(fd_, temporary_) : (errno = EBADF, false);
}

bool PublishedFile::keepModeOf(const QString& replaced)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    struct stat old {};
    if (::stat(QFile::encodeName(replaced).constData(), &old) != 0)
        return errno == ENOENT;
    if (::fchmod(fd_, old.st_mode & 07777) != 0)
        return false;
    // Only a member of the group may give it to a file: elsewhere the file keeps the folder's group.
    struct stat now {};
    if (::fstat(fd_, &now) == 0 && now.st_gid != old.st_gid && ::fchown(fd_, uid_t(-1), old.st_gid) == 0)
        return ::fchmod(fd_, old.st_mode & 07777) == 0; // a change of group clears the set-group bit
    return true;
}

bool PublishedFile::syncInPieces(const std::function<void()>& between)
{
    constexpr off_t Piece = off_t(8) << 20;
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0)
        return fd_ < 0 ? (errno = EBADF, false) : false;
    bool synced = true;
    int error = 0; // errno is the thread's own: the work's is handed back
    runAside(
        [&] {
            // The next piece is started before the current one is waited for, so the disk is never idle.
            if (st.st_size > 0)
                ::sync_file_range(fd_, 0, Piece, SYNC_FILE_RANGE_WRITE);
            for (off_t at = 0; at < st.st_size; at += Piece) {
                if (at + Piece < st.st_size)
                    ::sync_file_range(fd_, at + Piece, Piece, SYNC_FILE_RANGE_WRITE);
                if (failsAt(Step::Sync, temporary_) ||
                    ::sync_file_range(fd_, at, Piece,
                                      SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                          SYNC_FILE_RANGE_WAIT_AFTER) != 0) {
                    synced = false;
                    error = errno;
                    return;
                }
            }
        },
        between);
    if (!synced)
        errno = error;
    return synced;
}

// Forces the new file out and puts it in place; on failure the new file is still there and held.
bool PublishedFile::place(Mode mode)
{
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    const QByteArray from = QFile::encodeName(temporary_);
    const QByteArray to = QFile::encodeName(target_);
    // Every byte on the disk before the old file goes: a full disk may show only when they are forced out.
    if (!syncFile(fd_, temporary_))
        return false;
    if (mode == Mode::Replace
            ? !renameFile(from, to)
            : failsAt(Step::Rename, temporary_) || ::link(from.constData(), to.constData()) != 0)
        return false;
    if (mode == Mode::KeepExisting)
        ::unlink(from.constData());
    temporary_.clear();
    // Still locked until here, so that no clean-up took the new file before it was in place.
    reach(Step::Close, target_);
    ::close(fd_);
    fd_ = -1;
    return true;
}

bool PublishedFile::publish(Mode mode)
{
    if (!place(mode)) {
        const int error = errno;
        discard();
        errno = error;
        return false;
    }
    return SyncFolderOf(target_);
}

bool PublishedFile::SyncFolderOf(const QString& file)
{
    const QString folder = QFileInfo(file).absolutePath();
    return !failsAt(Step::SyncFolder, folder) && SyncFolder(folder);
}

bool PublishedFile::publishTogether()
{
    return place(Mode::Replace);
}

void PublishedFile::release()
{
    temporary_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void PublishedFile::discard()
{
    if (!temporary_.isEmpty())
        ::unlink(QFile::encodeName(temporary_).constData());
    temporary_.clear();
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool PublishedFile::IsTemporaryOf(const QString& file, const QString& targetName)
{
    const QString fileName =
        file.startsWith(QLatin1Char('.')) && !targetName.startsWith(QLatin1Char('.')) ? file.mid(1) : file;
    const qsizetype start = targetName.size() + 1;
    if (fileName.size() != start + RandomLength + Suffix.size() || !fileName.startsWith(targetName) ||
        fileName[targetName.size()] != QLatin1Char('.') || !fileName.endsWith(Suffix))
        return false;
    for (qsizetype i = start; i < start + RandomLength; ++i)
        if (fileName[i] > QLatin1Char('z') || !fileName[i].isLetterOrNumber())
            return false;
    return true;
}

bool PublishedFile::IsTemporary(const QString& fileName)
{
    const qsizetype targetLength = fileName.size() - 1 - RandomLength - Suffix.size();
    return targetLength > 0 && IsTemporaryOf(fileName, fileName.left(targetLength));
}

QString PublishedFile::TargetOf(const QString& path)
{
    const QFileInfo file(path);
    const QString name = file.fileName();
    if (!IsTemporary(name))
        return path;
    QString target = name.chopped(1 + RandomLength + Suffix.size());
    if (target.startsWith(QLatin1Char('.')))
        target.remove(0, 1); // hidden beside its target
    const qsizetype folderLength = path.size() - name.size();
    return path.left(folderLength) + target;
}

void PublishedFile::RemoveAbandoned(const QString& target)
{
    const QFileInfo info(target);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QString targetName = info.fileName();
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(QFile::decodeName(entry->d_name), targetName))
            continue;
        RemoveIfAbandoned(QFile::decodeName(folder + '/' + entry->d_name));
    }
    ::closedir(dir);
}

bool PublishedFile::RemoveIfAbandoned(const QString& path)
{
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // Removed while held: a writer that makes this name just now finds it gone and takes another.
    const bool removed = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && lockWhole(fd, F_RDLCK, file) &&
                         ::unlink(file.constData()) == 0;
    ::close(fd);
    return removed;
}

bool PublishedFile::PublishAbandoned(const QString& temporary, const QString& target)
{
    const QByteArray from = QFile::encodeName(temporary);
    const int fd = ::open(from.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT;
    auto finish = [fd](bool done, int error) {
        ::close(fd);
        errno = error;
        return done;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return finish(false, errno);
    if (!S_ISREG(st.st_mode))
        return finish(false, EINVAL);
    if (!lockWhole(fd, F_WRLCK, from))
        return finish(false, errno == EAGAIN || errno == EACCES ? EBUSY : errno);
    if (!syncFile(fd, temporary))
        return finish(false, errno);
    // Gone from its name when someone else put it in place between the open and the lock.
    const bool done = renameFile(from, QFile::encodeName(target)) || errno == ENOENT;
    return finish(done, done ? 0 : errno);
}

void PublishedFile::setStepHookForTests(std::function<void(Step)> hook)
{
    stepHook() = std::move(hook);
}

void PublishedFile::setTraceHookForTests(std::function<void(Step, const QString& path)> hook)
{
    traceHook() = std::move(hook);
}

void PublishedFile::setFailureHookForTests(std::function<bool(Step)> fails)
{
    failureHook() = std::move(fails);
}

} // namespace costrel::os
