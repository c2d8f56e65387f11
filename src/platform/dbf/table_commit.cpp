#include "platform/dbf/table_commit.h"

#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table_impl.h"
#include "platform/dbf/table_paths.h"
#include "platform/os/file_writes.h"
#include "platform/os/found_file.h"
#include "platform/os/published_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <dirent.h>

namespace costrel::dbf {

namespace {

using os::PublishedFile;

QString failure(const QString& path)
{
    return path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// Who changes a table that does not exist yet holds this file locked until the change is done.
QString claimPath(const QString& tablePath)
{
    return commitMarkerPath(tablePath) + QStringLiteral(".new");
}

// The name under which an earlier version of this program wrote a table's new files.
QString earlierTemporaryName(const QString& fileName)
{
    return fileName + QStringLiteral(".new");
}

bool tryClaim(const QString& tablePath, FileHandle& claim)
{
    claim.open(claimPath(tablePath), FileHandle::Access::ReadWrite, FileHandle::Create::Keep);
    if (claim.lock(locks::open, 1, true, false) && !claim.unlinked())
        return true;
    claim.close();
    return false;
}

// Removed while still held, so that one waiting for it finds it gone and makes a new one.
void releaseClaim(FileHandle& claim)
{
    if (!claim.isOpen())
        return;
    ::unlink(QFile::encodeName(claim.path()).constData());
    claim.close();
}

// The names a change of the table may touch: its own file as stored and its companions (as stored, or
// as a change names one that does not exist yet), as plain names in the table's folder.
QStringList ownFileNames(const QString& tablePath)
{
    const QFileInfo table(tablePath);
    QStringList own{table.fileName()};
    const QString suffix = table.suffix();
    const bool upper = !suffix.isEmpty() && suffix == suffix.toUpper() && suffix != suffix.toLower();
    for (const QString& ext : companionExtensions) {
        own << QFileInfo(companionPath(tablePath, ext)).fileName();
        own << table.completeBaseName() + QLatin1Char('.') + (upper ? ext.toUpper() : ext);
    }
    own.removeDuplicates();
    return own;
}

bool isOwnFile(const QString& tablePath, const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           ownFileNames(tablePath).contains(name, Qt::CaseSensitive);
}

struct MarkedAction {
    QString from; // empty: remove `to`
    QString to;
};

// A change never removes the table's own file, and removes a companion only while it puts a new table
// file in place (a create without memo fields, a copy of a table without that companion). A marker
// saying otherwise was not written by a change of this table: why, or an empty text.
QString refusedRemoval(const QString& tablePath, const QString& marker,
                       const std::vector<MarkedAction>& actions)
{
    const QString table = QFileInfo(tablePath).fileName();
    bool writesTable = false;
    QString removed;
    for (const MarkedAction& a : actions) {
        const QString target = QFileInfo(a.to).fileName();
        if (!a.from.isEmpty()) {
            writesTable = writesTable || target == table;
            continue;
        }
        if (target.compare(table, Qt::CaseInsensitive) == 0)
            return QStringLiteral("%1: an unfinished change would remove the table's own file %2, which no "
                                  "change of the table does, so it was not carried out")
                .arg(marker, target);
        removed = target;
    }
    if (!removed.isEmpty() && !writesTable)
        return QStringLiteral("%1: an unfinished change would remove %2 without putting a new %3 in place, "
                              "which no change of the table does, so it was not carried out")
            .arg(marker, removed, table);
    return {};
}

// A marker names at most the table's few files: anything longer was not written by a change of it.
constexpr qint64 markerLimit = 64 * 1024;

// The marker's renames and removals, each checked: a rename puts a new file of one of the table's files
// in its place, a removal removes one of them, nothing is a folder. A marker that says anything else
// was not written by a change of this table and is refused whole: its reason is returned in
// `refused`, naming the marker and what is wrong with it, and nothing is done.
std::vector<MarkedAction> readMarker(const QString& tablePath, const QString& marker, QString& refused)
{
    QFile f(marker);
    QString reason;
    std::vector<MarkedAction> actions;
    if (!os::OpenFoundFile(f, QIODevice::ReadOnly, &reason)) {
        // A pipe or a device under the marker's name was never written by a change: waited on, it
        // would hold every open of the table for ever.
        if (errno != EINVAL)
            throw DbfError(ErrorCode::OpenFailed, reason);
        refused = reason + QStringLiteral(", so the unfinished change it should record was not carried out");
        return actions;
    }
    const QDir folder(QFileInfo(tablePath).path());
    if (f.size() > markerLimit) {
        refused = QStringLiteral("%1 holds %2 bytes, far more than a record of a change of the table's files "
                                 "would, so it was not carried out")
                      .arg(marker)
                      .arg(f.size());
        return actions;
    }
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split('\t');
        const QString to = parts.size() >= 2 ? QString::fromUtf8(parts.back()) : QString();
        const QString from = parts.size() == 3 ? QString::fromUtf8(parts[1]) : QString();
        const bool newFileOfTarget =
            PublishedFile::IsTemporaryOf(from, to) && !from.startsWith(QLatin1Char('.'));
        const bool wellFormed = (parts.size() == 2 && parts[0] == "remove") ||
                                (parts.size() == 3 && parts[0] == "rename" &&
                                 (newFileOfTarget || from == earlierTemporaryName(to)));
        if (!wellFormed || !isOwnFile(tablePath, to) || QFileInfo(folder.filePath(to)).isDir() ||
            (!from.isEmpty() && QFileInfo(folder.filePath(from)).isDir())) {
            constexpr int shown = 200;
            QString said = QString::fromUtf8(line.left(shown)).replace(QLatin1Char('\t'), QLatin1Char(' '));
            if (line.size() > shown)
                said += QStringLiteral("...");
            refused = marker +
                      QStringLiteral(": an unfinished change names files that are not the table's own, so it "
                                     "was not carried out: ") +
                      said;
            return {};
        }
        actions.push_back({from.isEmpty() ? QString() : folder.filePath(from), folder.filePath(to)});
    }
    refused = refusedRemoval(tablePath, marker, actions);
    if (!refused.isEmpty())
        return {};
    return actions;
}

void syncFolderOf(const QString& tablePath)
{
    if (!PublishedFile::SyncFolderOf(tablePath))
        throw DbfError(ErrorCode::WriteFailed, failure(QFileInfo(tablePath).path()));
}

// Carries out what a marker says; the reason it was refused, or an empty text. A new file its writer
// still holds is being put in place by that writer, which also removes the marker: the table is
// refused until it is done, since its files are part old, part new meanwhile.
QString rollForward(const QString& tablePath, const QString& marker)
{
    QString refused;
    const std::vector<MarkedAction> actions = readMarker(tablePath, marker, refused);
    if (!refused.isEmpty())
        return refused;
    // The table's new file is put in place last: once it is gone from its own name the removals were
    // made before it, and a companion written since (none can be, the table being held) stays.
    bool removalsDue = false;
    for (const MarkedAction& a : actions)
        if (!a.from.isEmpty() && QFileInfo(a.to).fileName() == QFileInfo(tablePath).fileName())
            removalsDue = QFileInfo::exists(a.from);
    for (const MarkedAction& a : actions) {
        if (a.from.isEmpty()) {
            if (removalsDue)
                removeFileIfExists(a.to);
        } else if (!PublishedFile::PublishAbandoned(a.from, a.to)) {
            if (errno == EBUSY)
                throw DbfError(ErrorCode::TableBusy, beingReplaced(tablePath));
            throw DbfError(ErrorCode::WriteFailed, failure(a.to));
        }
    }
    // Every file in place on the disk before the marker that says they are to be goes.
    syncFolderOf(tablePath);
    removeFileIfExists(marker);
    syncFolderOf(tablePath);
    return {};
}

struct Leftovers {
    QStringList newFiles;     // new files of the table's files or of its marker, held or not
    QStringList earlierFiles; // the same, as an earlier version named them, and the claim
    bool any() const { return !newFiles.isEmpty() || !earlierFiles.isEmpty(); }
};

// One look at the folder, as every open of the table makes it.
Leftovers leftoversOf(const QString& tablePath)
{
    QStringList own = ownFileNames(tablePath);
    own << QFileInfo(commitMarkerPath(tablePath)).fileName();
    const QString folder = QFileInfo(tablePath).path();
    Leftovers found;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(QLatin1String(".writing")) && !name.endsWith(QLatin1String(".new")))
            continue;
        for (const QString& o : own) {
            if (PublishedFile::IsTemporaryOf(name, o) && !name.startsWith(QLatin1Char('.')))
                found.newFiles << QDir(folder).filePath(name);
            else if (name == earlierTemporaryName(o))
                found.earlierFiles << QDir(folder).filePath(name);
        }
    }
    ::closedir(dir);
    return found;
}

// What changes killed before their commit point left: new files no one holds, and, with the table
// claimed, the files of an earlier version.
void removeLeftovers(const Leftovers& leftovers)
{
    for (const QString& file : leftovers.newFiles)
        PublishedFile::RemoveIfAbandoned(file);
    for (const QString& file : leftovers.earlierFiles) {
        try {
            removeFileIfExists(file);
        } catch (const DbfError&) {
        }
    }
}

// The leftovers of a create or copy to a table that does not exist, killed before its commit point;
// those of one still running stay.
void removeAbandonedStaging(const QString& tablePath, const Leftovers& leftovers)
{
    FileHandle claim;
    if (!tryClaim(tablePath, claim))
        return;
    if (!QFileInfo::exists(commitMarkerPath(tablePath)))
        removeLeftovers(leftovers);
    releaseClaim(claim);
}

} // namespace

TableCommit::TableCommit(QString tablePath) : tablePath_(std::move(tablePath))
{
    if (!QFileInfo::exists(tablePath_))
        claimStaging();
}

TableCommit::~TableCommit()
{
    // Past the marker its new files are the table, whatever stopped the change: the next open puts them
    // in place. Before it they are removed.
    if (markerPlaced_)
        releaseFiles();
    actions_.clear();
    releaseClaim(claim_);
}

void TableCommit::releaseFiles()
{
    for (Action& a : actions_)
        if (a.file)
            a.file->release();
}

void TableCommit::claimStaging()
{
    for (int attempt = 0; !tryClaim(tablePath_, claim_); ++attempt) {
        if (attempt == 100)
            throw DbfError(ErrorCode::TableBusy, tablePath_);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A new file has the permissions and group of the one it replaces, so that a table shared by a group
// stays open to the group's other users.
QString TableCommit::stage(const QString& target)
{
    auto file = std::make_unique<PublishedFile>(target);
    if (!file->create() || !file->keepModeOf(target))
        throw DbfError(ErrorCode::WriteFailed, failure(target));
    const QString path = file->temporaryPath();
    actions_.push_back({target, std::move(file)});
    return path;
}

void TableCommit::stageMove(const QString& existing, const QString& target)
{
    auto file = std::make_unique<PublishedFile>(target);
    if (!file->adopt(existing))
        throw DbfError(ErrorCode::WriteFailed, failure(existing));
    if (!file->keepModeOf(target))
        throw DbfError(ErrorCode::WriteFailed, failure(target));
    actions_.push_back({target, std::move(file)});
}

void TableCommit::remove(const QString& target)
{
    actions_.push_back({target, nullptr});
}

void TableCommit::commit()
{
    const QString marker = commitMarkerPath(tablePath_);
    // The table's own file last: an interrupted change whose new table file is still there has not
    // yet made its removals (see rollForward).
    std::stable_partition(actions_.begin(), actions_.end(),
                          [this](const Action& a) { return a.target != tablePath_; });
    maintenanceStep("before commit");
    // On disk before the marker says they are the table.
    QByteArray text;
    for (const Action& a : actions_) {
        if (a.file && !a.file->sync())
            throw DbfError(ErrorCode::WriteFailed, failure(a.target));
        text += (a.file ? "rename\t" + QFile::encodeName(QFileInfo(a.file->temporaryPath()).fileName()) + '\t'
                        : QByteArray("remove\t")) +
                QFile::encodeName(QFileInfo(a.target).fileName()) + '\n';
    }
    PublishedFile markerFile(marker);
    if (!markerFile.create() || !markerFile.write(text.constData(), std::size_t(text.size())) ||
        !markerFile.publish())
        throw DbfError(ErrorCode::WriteFailed, failure(marker));
    markerPlaced_ = true;
    maintenanceStep("committed");
    putInPlace();
    maintenanceStep("files replaced");
    syncFolderOf(tablePath_);
    removeFileIfExists(marker);
    syncFolderOf(tablePath_);
}

// Past the marker only the new files may win. A failure is tried once more; when it persists the
// marker and the new files stay, and the next open finishes.
void TableCommit::putInPlace()
{
    QString reason;
    for (int attempt = 0; attempt < 2; ++attempt) {
        reason.clear();
        for (Action& a : actions_) {
            if (a.file && a.file->temporaryPath().isEmpty())
                continue; // put in place already
            try {
                if (!a.file)
                    removeFileIfExists(a.target);
                else if (!a.file->publishTogether())
                    reason = failure(a.target);
                else
                    maintenanceStep("file in place");
            } catch (const DbfError& e) {
                reason = e.detail();
            }
            if (!reason.isEmpty())
                break;
        }
        if (reason.isEmpty()) {
            actions_.clear();
            return;
        }
    }
    throw DbfError(ErrorCode::WriteFailed, reason);
}

QString recoverInterruptedCommit(const QString& tablePath)
{
    const QString marker = commitMarkerPath(tablePath);
    const bool markerThere = QFileInfo::exists(marker);
    const Leftovers leftovers = leftoversOf(tablePath);
    if (!markerThere && !leftovers.any())
        return {};
    // Only with the table to ourselves: a new file may belong to a pack that is still running.
    // A table that does not exist yet is being created or copied: its new files may belong to a
    // change still being written, so only a finished marker is acted on.
    const bool tableThere = QFileInfo::exists(tablePath);
    FileHandle guard;
    if (tableThere) {
        try {
            guard.open(tablePath, FileHandle::Access::ReadWrite);
        } catch (const DbfError&) {
            return {};
        }
        if (!guard.lock(locks::open, 1, true, false))
            return {};
    } else if (!markerThere) {
        removeAbandonedStaging(tablePath, leftovers);
        return {};
    }
    const QString refused = markerThere ? rollForward(tablePath, marker) : QString();
    if (tableThere && !QFileInfo::exists(marker))
        removeLeftovers(leftoversOf(tablePath));
    return refused;
}

QString beingReplaced(const QString& tablePath)
{
    return QStringLiteral("Table %1 is being replaced by another workstation, try again")
        .arg(QFileInfo(tablePath).fileName());
}

QString unfinishedCommitTable(const QString& folder, const QString& name)
{
    QString fileName = QFileInfo(name).fileName();
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".dbf");
    const QString marker = findFileNoCase(folder, commitMarkerPath(fileName));
    return marker.isEmpty() ? QString() : marker.chopped(commitMarkerPath(QString()).size());
}

} // namespace costrel::dbf
