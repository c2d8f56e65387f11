// A found file is judged on what was opened, not on what its name leads to before or after the open:
// another program may put a named pipe in a file's place, or a file in a pipe's place, at any moment.
// This program's open(2) is replaced here so that the name can be swapped just before or just after
// the open itself.
#undef _FORTIFY_SOURCE // the replacement below must not meet an inline open of the headers

#include "platform/os/found_file.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The name whose next open swaps it, and the swap; set by a test, cleared once it has run.
QByteArray swappedName;
std::function<void()> swapBeforeOpen;
std::function<void()> swapAfterOpen;

int openSwapping(const char* path, int flags, mode_t mode)
{
    const auto realOpen = [&] {
        return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
    };
    if (swappedName.isEmpty() || swappedName != path)
        return realOpen();
    swappedName.clear();
    if (swapBeforeOpen)
        swapBeforeOpen();
    const int fd = realOpen();
    if (swapAfterOpen)
        swapAfterOpen();
    return fd;
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openSwapping(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openSwapping(path, flags, mode);
}

namespace {

using costrel::os::ReadFoundFile;

TEST(FoundFileSwap, WhatIsOpenedDecidesNotWhatTheNameLeadsToBeforeOrAfter)
{
    enum class Kind { File, Pipe };
    struct Case {
        const char* what;
        Kind atTheLook;  // what the name leads to until the swap
        Kind swappedIn;  // what is renamed over it
        bool beforeOpen; // the swap just before the open, or just after it
        bool read;       // whether the file is read
    };
    const Case cases[] = {
        {"a pipe replaced by a file just before the open", Kind::Pipe, Kind::File, true, true},
        {"a file replaced by a pipe just before the open", Kind::File, Kind::Pipe, true, false},
        {"a file replaced by a pipe just after the open", Kind::File, Kind::Pipe, false, true},
        {"a pipe replaced by a file just after the open", Kind::Pipe, Kind::File, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        costrel::test::TempFolder folder;
        const auto make = [&](const QString& name, Kind kind) {
            const QString path = folder.file(name);
            if (kind == Kind::File)
                folder.write(name, "text");
            else
                EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            return path;
        };
        const QString path = make("found.ini", c.atTheLook);
        const QString other = make("other", c.swappedIn);
        const auto swap = [&] {
            EXPECT_EQ(std::rename(QFile::encodeName(other), QFile::encodeName(path)), 0);
        };
        swappedName = QFile::encodeName(path);
        swapBeforeOpen = c.beforeOpen ? std::function<void()>(swap) : nullptr;
        swapAfterOpen = c.beforeOpen ? nullptr : std::function<void()>(swap);

        QByteArray bytes;
        QString reason;
        const bool read = ReadFoundFile(path, bytes, &reason);
        EXPECT_TRUE(swappedName.isEmpty()); // the swap ran
        swapBeforeOpen = swapAfterOpen = nullptr;
        EXPECT_EQ(read, c.read) << reason.toStdString();
        if (c.read)
            EXPECT_EQ(bytes, "text");
        else
            EXPECT_EQ(reason, path + ": a named pipe, not a file");
    }
}

} // namespace
