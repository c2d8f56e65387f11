/*
 * Names a bid's PDF for mailing and prepares a per-user folder under the temporary folder to hold
 * such attachments. BidAttachmentName turns the bid title into a file name. MailAttachmentFolder
 * creates the folder or checks the existing one, and narrows its mode to the owner.
 * RemoveOldMailAttachments deletes the files in that folder last modified more than a day before
 * the given time.
 */
#include "reports/bid_attachment.h"

#include "platform/os/real_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace costrel::reports {

QString BidDocumentName(const QString& bidTitle)
{
    const QString title = bidTitle.trimmed();
    return title.isEmpty() ? QStringLiteral("Document") : title;
}

QString BidAttachmentName(const QString& bidTitle)
{
    QString name = bidTitle.trimmed();
    for (QChar& c : name) {
        // Control characters and path or wildcard characters become underscores: "Bid: 12/4"
        // becomes "Bid_ 12_4.pdf".
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    name = name.trimmed();
    // "..", "." and the like would name a folder, not a file.
    if (name.isEmpty() || name.count(u'.') == name.size())
        name = QStringLiteral("Document");
    return name + QStringLiteral(".pdf");
}

namespace {

// Under the temporary folder, by its kept real path (QDir::tempPath would resolve it on every call).
QString mailFolderPath()
{
    const QString temporary = qEnvironmentVariable("TMPDIR");
    // The user id ends the folder name, so each user gets a folder of its own, such as
    // /tmp/costrel-works-mail-1000 for user 1000.
    return os::realFolderPath(temporary.isEmpty() ? QStringLiteral("/tmp") : temporary) +
           QStringLiteral("/costrel-works-mail-%1").arg(::getuid());
}

} // namespace

QString MailAttachmentFolder(QString* error)
{
    const QString folder = mailFolderPath();
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is accepted because an existing path is checked below instead.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error)
            *error = QStringLiteral("Cannot create the folder %1: %2")
                         .arg(folder, QString::fromLocal8Bit(strerror(errno)));
        return {};
    }
    // A folder someone else made under the shared temporary folder is not used.
    struct stat info {};
    // lstat does not follow links, so a symbolic link standing in place of the folder fails the
    // directory test.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        if (error)
            *error = QStringLiteral("The folder %1 does not belong to this user").arg(folder);
        return {};
    }
    // Group and other permission bits are cleared so that only the owner can reach the
    // attachments.
    if ((info.st_mode & 077) != 0)
        ::chmod(path.constData(), 0700);
    return folder;
}

void RemoveOldMailAttachments(const QDateTime& now)
{
    // When the folder does not exist yet, this returns without creating it.
    if (!QFileInfo(mailFolderPath()).isDir())
        return;
    // Going through MailAttachmentFolder checks ownership before anything is deleted.
    const QString folder = MailAttachmentFolder();
    if (folder.isEmpty())
        return;
    const QDateTime dayAgo = now.addDays(-1);
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        // Symbolic links are left in place. With now at noon, a file last changed at 11:59 the day
        // before is removed.
        if (!file.isSymLink() && file.lastModified() < dayAgo)
            QFile::remove(file.filePath());
    }
}

} // namespace costrel::reports
