#pragma once

// Opening a file the program finds in a folder it does not fully own (a commit marker, a leftover of
// a killed writer, a side file, the settings, an archive, a logo). Another program, or a user, may
// have put a named pipe, a device, a socket or a folder under that name: an ordinary open of a pipe
// waits for a writer that never comes. These open without waiting and refuse anything but a
// regular file, with a reason that names it.

#include <QByteArray>
#include <QIODevice>
#include <QString>

class QFile;

namespace costrel::os {

// Opens the file at `path` with open(2) `flags` (O_CLOEXEC and, for the open itself, O_NONBLOCK are
// added; the descriptor returned blocks as usual). Returns the descriptor, or -1 with errno set (by
// the open, or EINVAL for a file that is not a regular one) and, when `reason` is given, a text that
// names the file and what is wrong with it.
int OpenFoundFile(const QString& path, int flags, QString* reason = nullptr);

// The same for a QFile (read-only or read-write, never creating): false with the reason in `reason`.
// The QFile owns the descriptor afterwards; opened on it, it has no file name of its own.
bool OpenFoundFile(QFile& file, QIODevice::OpenMode mode, QString* reason = nullptr);

// Reads the whole regular file at `path`; false with the reason when it cannot be opened or read, or
// is not a regular file.
bool ReadFoundFile(const QString& path, QByteArray& bytes, QString* reason = nullptr);

} // namespace costrel::os
