/*
 * Lists QuickBooks company files by walking folders breadth first from a root with a queue, and
 * collecting every file whose extension is QBW. The root's device number, taken with lstat, bounds
 * the walk: a subfolder is queued only when it is not a symbolic link and lstat reports the same
 * device. After each folder is read, the caller's goOn may stop the walk, which then reports
 * cancelled. SearchableVolumes supplies the roots to search, without pseudo file systems and
 * without repeated root paths.
 */
#include "quickbooks/company_file_search.h"

#include "platform/os/mounted_volumes.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <deque>
#include <sys/stat.h>

namespace costrel::quickbooks {

namespace {

// Uses lstat rather than stat, so a symbolic link reports its own device and not its target's.
// Gives false when the path cannot be examined, leaving device untouched.
bool deviceOf(const QString& path, dev_t* device)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *device = st.st_dev;
    return true;
}

} // namespace

QString FileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Example: "Acme.qbw" gives "QBW"; "Acme" has no period and gives "ACME".
    return (dot < 0 ? fileName : fileName.mid(dot + 1)).toUpper();
}

bool IsPseudoFileSystem(const QString& type)
{
    static const QStringList pseudo{
        "proc",        "sysfs",    "devtmpfs",   "devpts", "cgroup",    "cgroup2",  "securityfs", "debugfs",
        "tracefs",     "pstore",   "bpf",        "mqueue", "hugetlbfs", "configfs", "fusectl",    "autofs",
        "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs",   "selinuxfs", "ramfs"};
    return pseudo.contains(type);
}

QStringList SearchableVolumes()
{
    QStringList roots;
    for (const QStorageInfo& volume : os::MountedVolumes())
        if (volume.isValid() && volume.isReady() &&
            !IsPseudoFileSystem(QString::fromLatin1(volume.fileSystemType())) &&
            !roots.contains(volume.rootPath()))
            roots.append(volume.rootPath());
    return roots;
}

CompanyFileSearch FindCompanyFiles(const QString& root, const std::function<bool(int, const QString&)>& goOn)
{
    CompanyFileSearch result;
    dev_t rootDevice = 0;
    // A root that cannot be examined gives no files, and the result is not marked cancelled.
    if (!deviceOf(root, &rootDevice))
        return result;
    std::deque<QString> queue{QDir::cleanPath(root)};
    int folders = 0;
    while (!queue.empty()) {
        const QString folder = queue.front();
        queue.pop_front();
        const QFileInfoList entries = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (entry.isDir()) {
                dev_t device = 0;
                // Another file system mounted here, or a link to a folder elsewhere: not searched.
                if (!entry.isSymLink() && deviceOf(entry.filePath(), &device) && device == rootDevice)
                    queue.push_back(entry.filePath());
            } else if (FileExtension(entry.fileName()) == QLatin1String("QBW")) {
                result.files.append(entry.filePath());
            }
        }
        ++folders;
        // folders counts the root too, so the first call hears 1. Files from the folder just read
        // are already in result when the walk stops.
        if (goOn && !goOn(folders, folder)) {
            result.cancelled = true;
            break;
        }
    }
    return result;
}

} // namespace costrel::quickbooks
