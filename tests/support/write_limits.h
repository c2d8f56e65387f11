#pragma once

#include <QString>

#include <sys/resource.h>

namespace costrel::test {

// Caps the size of every file this process writes for the life of the object, as a full disk would
// (SIGXFSZ ignored, so a write past the cap fails with EFBIG instead of ending the process).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};

// A small file system of its own (tmpfs in a private mount namespace), for tests that want a real
// "No space left on device". Needs the right to mount; isMounted() is false where there is none.
class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isMounted() const { return mounted_; }
    QString path() const { return path_; }
    // Why it could not be mounted.
    QString reason() const { return reason_; }
    // Fills what space is left with a file of its own name.
    void fill() const;

private:
    QString path_;
    QString reason_;
    bool mounted_ = false;
};

} // namespace costrel::test
