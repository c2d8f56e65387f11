/*
 * Lets a database folder be used on a file system without byte-range locks only after the user
 * confirms that no other workstation shares it; the confirmation is recorded as a waiver, which
 * later checks find first.
 */
#include "core/folder_locks.h"

#include "platform/os/file_locks.h"
#include "platform/widgets/message_box.h"

#include <QDir>

namespace costrel::core {

bool AcceptFolderLocks(const QString& folder)
{
    // An empty folder, or one already waived, passes with no probe and no question.
    if (folder.isEmpty() || os::LocksWaivedFor(QDir(folder).filePath(QStringLiteral("x"))))
        return true;
    if (os::ProbeFolderLocks(folder) != os::FolderLocks::Unavailable)
        return true;
    const QString text =
        QStringLiteral("The folder\n%1\nis on a file system that cannot lock files. Costrel Works locks its "
                       "tables so that workstations sharing a folder do not overwrite each other's changes; "
                       "here it cannot.\n\nGo on without locks only if no other workstation uses this "
                       "folder. Is this workstation the only one that uses it?")
            .arg(QDir::toNativeSeparators(folder));
    // Any answer but Yes, including closing the box, refuses the folder.
    if (widgets::showMessage(text, QStringLiteral("Folder without locks"), widgets::MessageIcon::Warning,
                             widgets::MessageButtons::YesNo) != widgets::MessageButton::Yes)
        return false;
    os::WaiveLocksIn(folder);
    return true;
}

} // namespace costrel::core
