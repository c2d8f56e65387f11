#pragma once

#include <QString>

namespace costrel::os {

// One running copy per installation: the first copy holds an exclusive lock on a file under the
// root. The kernel drops the lock when the holder ends in any way, so a crashed copy never blocks
// the next start; the file itself may stay behind and means nothing.
class SingleInstance {
public:
    // The installation's lock file (AppPaths::lockFile()) unless another is given.
    SingleInstance();
    explicit SingleInstance(const QString& lockFile);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock when it is free and keeps it for the life of the object. True when another copy
    // holds it. When something other than a plain file stands in the lock file's place, or the file
    // cannot be created, the folder it would be in is locked instead. A place where neither can be
    // locked (the folder cannot be made) does not count as another copy: the program should still start.
    bool anotherCopyRunning();
    bool holdsLock() const { return fd_ >= 0; }
    void release();

    QString lockFile() const { return lockFile_; }

private:
    QString lockFile_;
    int fd_ = -1;
};

} // namespace costrel::os
