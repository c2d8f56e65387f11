#pragma once

#include "platform/dbf/file_handle.h"

#include <QString>

#include <memory>
#include <vector>

namespace costrel::os {
class PublishedFile;
}

namespace costrel::dbf {

// One change that replaces files of a table (pack, sort, empty, create, copy, move): every new file is
// written beside the one it replaces under a name of its own, held locked by its writer, then a commit
// marker naming them is put in place (the commit point), the files are put in place and the marker is
// removed. A crash before the marker leaves the old files (the new ones are removed at the next open);
// a crash after it is finished at the next open. Either way no table is left half old, half new.
//
// A change to a table that does not exist yet is claimed first, so that two of them to one name take
// turns and an open does not mistake a live change's files for a killed one's.
class TableCommit {
public:
    explicit TableCommit(QString tablePath);
    ~TableCommit(); // a change not committed leaves nothing behind
    TableCommit(const TableCommit&) = delete;
    TableCommit& operator=(const TableCommit&) = delete;

    // An empty new file to replace `target`; its path, to be written and closed before the commit.
    QString stage(const QString& target);
    // `existing`, a file of the same file system, taken as the new file of `target`.
    void stageMove(const QString& existing, const QString& target);
    // `target` removed at the commit.
    void remove(const QString& target);
    // Throws WriteFailed: before the commit point nothing has changed; after it the marker stays and
    // the next open finishes.
    void commit();

private:
    struct Action {
        QString target;
        std::unique_ptr<os::PublishedFile> file; // none: the target is removed
    };
    void claimStaging();
    void putInPlace();
    void releaseFiles();

    QString tablePath_;
    FileHandle claim_;
    std::vector<Action> actions_;
    bool markerPlaced_ = false;
};

// Finishes or rolls back a change that was interrupted. A commit marker naming anything but the table's
// own files in its folder, or too long to be one, is refused and nothing is done: the reason (the
// marker and what is wrong with it) is returned, otherwise an empty text. A change another process is
// still putting in place throws TableBusy ("being replaced by another workstation"): its files are
// part old, part new until it is done.
QString recoverInterruptedCommit(const QString& tablePath);
// Why a table is refused while another process puts a change of it in place.
QString beingReplaced(const QString& tablePath);
// The path of a table of the folder that does not exist but has a commit marker (a create or copy
// interrupted after its commit point), or an empty text.
QString unfinishedCommitTable(const QString& folder, const QString& name);

} // namespace costrel::dbf
