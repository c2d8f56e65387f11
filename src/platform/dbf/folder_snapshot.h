#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace costrel::dbf {

// The files of a folder as they stand at one moment, to be copied while other workstations go on
// writing. Every file is opened at once; each table's bounds (its header, its records' end and its
// memo file's end) are noted under the table's header lock, which appends and memo writes take, so
// that the copy of a table holds the records and memos of one moment. Nothing is copied under the
// lock: others wait only while the bounds are noted. Bytes a table gains later lie past the bounds,
// and a pack or sort renames new files over the old ones, which stay readable through the handles
// opened here.
class FolderSnapshot {
public:
    // Throws DbfError when a file cannot be opened.
    FolderSnapshot(const QString& folder, const QStringList& names);
    ~FolderSnapshot();
    FolderSnapshot(const FolderSnapshot&) = delete;
    FolderSnapshot& operator=(const FolderSnapshot&) = delete;

    int count() const { return static_cast<int>(files_.size()); }
    QString name(int file) const;
    QDateTime modified(int file) const;
    // The length of the file's copy.
    std::uint64_t size(int file) const;
    // Reads up to n bytes of the file's copy at offset; returns how many (0 past its end). Throws
    // DbfError when the file became shorter than its bounds.
    std::size_t read(int file, std::uint64_t offset, std::uint8_t* data, std::size_t n) const;

private:
    struct File;
    std::vector<std::unique_ptr<File>> files_;
};

} // namespace costrel::dbf
