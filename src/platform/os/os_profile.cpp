#include "platform/os/os_profile.h"

#include "platform/os/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace costrel::os {

bool OsProfile::isAdministrator()
{
    return isAdministrator(AppPaths::programFolder());
}

bool OsProfile::isAdministrator(const QString& programFolder)
{
    if (::geteuid() == 0)
        return true;
    QString folder = QDir::cleanPath(QDir(programFolder).absolutePath());
    while (!QFileInfo(folder).exists()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return false;
        folder = parent;
    }
    return QFileInfo(folder).isDir() && ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0;
}

} // namespace costrel::os
