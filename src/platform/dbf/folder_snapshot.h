#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace costrel::dbf {

// The files of a folder as they stand at one moment, to be copied while other workstations go on
// writing. Every file is opened at once and its length noted, so that bytes a file gains later are
// left out, and a pack or sort that renames new files over the old ones leaves the old ones readable
// through the handles opened here.
//
// A table is taken whole at one moment by freeze(): under its header lock (appends, memo writes) and
// its in-place lock (records rewritten in place) its records are copied to an unnamed temporary file,
// a block at a time, and its memo file's end noted. Others wait only while that copy is made; the
// archive is then compressed from the copy, and the memo file (only ever appended to) up to the noted
// end.
class FolderSnapshot {
public:
    // Throws DbfError when a file cannot be opened.
    FolderSnapshot(const QString& folder, const QStringList& names);
    ~FolderSnapshot();
    FolderSnapshot(const FolderSnapshot&) = delete;
    FolderSnapshot& operator=(const FolderSnapshot&) = delete;

    // Takes the table the file belongs to (a table or its memo file) at one moment, unless already
    // taken; its size() may change. step is called between blocks of the copy (the window paints);
    // what it throws ends the copy. Throws DbfError when the copy cannot be made.
    void freeze(int file, const std::function<void()>& step = {});
    // The copy of a table that has been read is let go.
    void release(int file);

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
    void freezeTable(File& table, const std::function<void()>& step);
    QString folder_;
    std::vector<std::unique_ptr<File>> files_;
};

} // namespace costrel::dbf
