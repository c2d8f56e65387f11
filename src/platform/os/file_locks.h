#pragma once

// Byte-range locks, which keep workstations sharing a data folder from writing over each other. Some
// file systems have none (fcntl fails with ENOLCK); in a folder whose user confirmed that no other
// workstation uses it, the program goes on there without them.

#include <QString>

struct flock;

namespace costrel::os {

// fcntl with a lock command (F_OFD_SETLK, F_SETLK and their waiting forms). Every lock of the
// program goes through here.
int LockFileRange(int fd, int command, struct flock* lock);

enum class FolderLocks { Available, Unavailable, Unknown };

// Whether the folder's file system takes locks: a read lock on one of its files, or on a scratch
// file (removed again) when it holds none. Unknown when neither can be had (the folder's own open
// then tells why).
FolderLocks ProbeFolderLocks(const QString& folder);

// Marks the folder as used without locks for the rest of the run: a lock there that fails for want
// of locks counts as taken. Nothing else may write in the folder meanwhile.
void WaiveLocksIn(const QString& folder);
// Whether the file (by its path) lies in a folder used without locks.
bool LocksWaivedFor(const QString& filePath);

// For tests: every lock on a file in the folder (or below it) fails as on a file system without
// locks; an empty folder ends that.
void SetLocksUnavailableIn(const QString& folder);

} // namespace costrel::os
