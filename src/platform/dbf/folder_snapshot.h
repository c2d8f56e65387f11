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
// A table and its memo file are opened together under the table's shared open lock, so a pack or
// sort (which needs the table alone) cannot replace them between the two opens: both handles lead to
// files of one moment. A file that vanished since the listing is passed over.
//
// A table is taken at one moment by takeInPlace() where no one writes it while it is read (a close's
// backup, the program's own tables closed): it is read from the file itself and checked afterwards;
// only a table written meanwhile is copied, as follows. A table is taken whole at one moment by
// freeze(): under its header lock (appends, memo writes) and
// its in-place lock (records rewritten in place) its records are copied to an unnamed temporary file,
// a block at a time, and its memo file's end noted. Others wait only while that copy is made; the
// archive is then compressed from the copy, and the memo file (only ever appended to) up to the noted
// end. The copy is made in the folder itself, else in spareFolder, else in the system's temporary
// folder, wherever there is room; when none has room the table is read in place and its locks held
// until release().
class FolderSnapshot {
public:
    // Throws DbfError when a file cannot be opened. waiting is called while a table is held alone by
    // another (a pack); what it throws ends the wait.
    FolderSnapshot(const QString& folder, const QStringList& names, const QString& spareFolder = {},
                   const std::function<void()>& waiting = {});
    ~FolderSnapshot();
    FolderSnapshot(const FolderSnapshot&) = delete;
    FolderSnapshot& operator=(const FolderSnapshot&) = delete;

    // Takes the table the file belongs to (a table or its memo file) at one moment, unless already
    // taken; its size() may change. step is called between blocks of the copy (the window paints);
    // what it throws ends the copy. Throws DbfError when the copy cannot be made.
    void freeze(int file, const std::function<void()>& step = {});
    // Takes a table (not its memo file) at one moment without copying it: its bounds and the state of its
    // file are noted, and it is read in place, under no lock. Whether the moment held is told by
    // stillAsTaken() once it has been read: when anyone wrote the table meanwhile it must be read again,
    // after freeze(). False (nothing done) for a file that is no table, one taken already, or one whose
    // memo file has been read already (the copy a retake makes may need more of it).
    bool takeInPlace(int file);
    // Whether a table taken in place is still exactly as it was then (its header, size and times): what
    // was read of it is then of that one moment.
    bool stillAsTaken(int file) const;
    // Takes a table taken in place again, as freeze() does: it was written while it was read.
    void retake(int file, const std::function<void()>& step = {});
    // The copy of a table that has been read is let go.
    void release(int file);

    // Tables left out because their files are shorter than their headers say (another program cut
    // them), with their memo and tag files: each as its name and why, "parts.DBF (the file is ...)".
    const QStringList& leftOut() const { return leftOut_; }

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
    static void noteBounds(File& table, const QByteArray& head, std::uint64_t end);
    // Opens a table's file and its memo file under the table's shared open lock.
    void openTogether(File& table, File* memo, const std::function<void()>& waiting);
    QString folder_;
    QString spareFolder_;
    QStringList leftOut_;
    std::vector<std::unique_ptr<File>> files_;
};

} // namespace costrel::dbf
