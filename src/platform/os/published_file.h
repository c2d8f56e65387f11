#pragma once

#include <QString>

#include <cstddef>
#include <functional>

#include <sys/types.h>

namespace costrel::os {

// A file written beside its target under a name of its own and published whole: written, forced to
// disk, renamed over the target (or linked to it where an existing one must win), and the folder
// forced to disk. Until then the target keeps its old content, whatever happens to this process.
//
// The new file is named "<target>.<random>.writing" (hidden where asked: ".<target>.<random>.writing")
// and held locked through its own open file
// description while it is written: a lock that the file system carries between machines sharing the
// folder, and that ends with the process however it ends. A file of that name that no one holds
// locked is a leftover of a writer that was killed, which RemoveAbandoned removes.
class PublishedFile {
public:
    enum class Naming { Beside, Hidden };
    explicit PublishedFile(QString target, Naming naming = Naming::Beside);
    ~PublishedFile(); // removes a new file that was not published
    PublishedFile(const PublishedFile&) = delete;
    PublishedFile& operator=(const PublishedFile&) = delete;

    // Makes and locks the new file with the permissions `mode`. False with errno set.
    bool create(mode_t mode = 0666);
    int fd() const { return fd_; }
    const QString& temporaryPath() const { return temporary_; }
    const QString& target() const { return target_; }
    bool write(const void* data, std::size_t size); // all bytes at the file's position, or false with errno

    enum class Mode { Replace, KeepExisting };
    // Forces the new file to disk, puts it in place of the target and forces the folder's entry to
    // disk. With KeepExisting an existing target stays and the result is false with errno EEXIST.
    // False with errno set: the new file is then removed and the target is as it was, but for a
    // folder that could not be forced to disk, where the new content is in place and may not stay
    // after a power cut.
    bool publish(Mode mode = Mode::Replace);
    // Gives the new file the permissions of `replaced` and, where this user may, its group, so that a
    // file shared by a group stays shared. True when done or when there is no such file; false with
    // errno set.
    bool keepModeOf(const QString& replaced);
    void discard();

    // For files put in place together, after a commit point of the caller's own that names them:
    // `adopt` takes an existing file of the same file system as the new file instead of `create`;
    // `sync` forces the new file to disk before the commit point; `publishTogether` puts it in place
    // after it, and on failure keeps it, still locked, for another try; `release` leaves it on disk
    // unlocked, for `PublishAbandoned` to put in place later. The caller syncs the folder once.
    bool adopt(const QString& existing);
    bool sync();
    // Forces the new file's data to disk a piece at a time, on a thread of its own while the caller's
    // thread calls `between` (see runAside): a caller on the window's thread paints there while a
    // large file goes out, and publish() is then left with little to force.
    bool syncInPieces(const std::function<void()>& between);
    bool publishTogether();
    void release();
    // Puts in place of `target` a new file at `temporary` that its writer left named in a commit
    // point: true when done or when no such file is left; false with errno EBUSY while a writer still
    // holds it, or with the reason the rename failed.
    static bool PublishAbandoned(const QString& temporary, const QString& target);

    // Removes the new files of `target` left by writers that were killed: those no one holds locked.
    static void RemoveAbandoned(const QString& target);
    // Removes the file at `path` unless someone holds it locked; whether it was removed.
    static bool RemoveIfAbandoned(const QString& path);
    // Whether `fileName` is one of the new files this writes for a target named `targetName`, or for
    // any target.
    static bool IsTemporaryOf(const QString& fileName, const QString& targetName);
    static bool IsTemporary(const QString& fileName);
    // The file a new file at `path` is written to replace (in the same folder), or `path` when it is
    // not one: what a message names, since the new file's name means nothing to the user.
    static QString TargetOf(const QString& path);
    // Forces the folder holding `file` to disk (SyncFolder), as a step of a write. False with errno.
    static bool SyncFolderOf(const QString& file);

    // The steps of a write, each reported before it is taken to a hook that tests set to stop a
    // writer there.
    enum class Step { Create, Lock, Write, Sync, Rename, Close, SyncFolder };
    static void setStepHookForTests(std::function<void(Step)> hook);
    // The same with the file each step is taken on (the folder for SyncFolder; the new file's name
    // for Rename), so that a test sees the order in which files reach the disk.
    static void setTraceHookForTests(std::function<void(Step, const QString& path)> hook);
    // A sync or rename for which `fails` says true fails as an I/O error would.
    static void setFailureHookForTests(std::function<bool(Step)> fails);

private:
    bool place(Mode mode);
    QString newName() const;

    QString target_, temporary_;
    Naming naming_;
    int fd_ = -1;
};

} // namespace costrel::os
