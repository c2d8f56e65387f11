#include "platform/os/os_profile.h"

#include "platform/os/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <unistd.h>

namespace costrel::os {

bool OsProfile::isAdministrator()
{
    return isAdministrator(AppPaths::programFolder());
}

bool OsProfile::isAdministrator(const QString& programFolder)
{
    // Files are judged by the file-system user, the effective one unless this thread took another's
    // file rights (an invalid id only asks); so is the check below (AT_EACCESS), where access() would
    // ask for the real user.
    if (::setfsuid(static_cast<uid_t>(-1)) == 0)
        return true;
    QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    while (!QFileInfo(folder).exists()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return false;
        folder = parent;
    }
    return QFileInfo(folder).isDir() &&
           ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0;
}

} // namespace costrel::os
