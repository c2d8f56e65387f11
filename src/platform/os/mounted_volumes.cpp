/*
 * Caches QStorageInfo::mountedVolumes() in a process-wide optional under a mutex, filled on first
 * use and replaced by RefreshMountedVolumes. VolumeRootOf matches a folder's real path against
 * that list.
 */
#include "platform/os/mounted_volumes.h"

#include "platform/os/real_paths.h"

#include <QDir>
#include <QFileInfo>

#include <mutex>
#include <optional>

namespace costrel::os {

namespace {

std::mutex volumesLock;
std::optional<QList<QStorageInfo>> volumes;

} // namespace

QList<QStorageInfo> MountedVolumes()
{
    const std::lock_guard guard(volumesLock);
    if (!volumes)
        volumes = QStorageInfo::mountedVolumes();
    return *volumes;
}

void RefreshMountedVolumes()
{
    // Read outside the lock, so other callers are not held up meanwhile.
    QList<QStorageInfo> fresh = QStorageInfo::mountedVolumes();
    const std::lock_guard guard(volumesLock);
    volumes = std::move(fresh);
}

QString VolumeRootOf(const QString& folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return {};
    const QString real = realFolderPath(folder);
    QString best;
    for (const QStorageInfo& volume : MountedVolumes()) {
        const QString root = volume.rootPath();
        // The longest holding root wins: "/home/u" lies under both "/" and "/home" and gives
        // "/home"; the '/' check keeps "/homes" out of "/home".
        const bool holds =
            root == u"/" || real == root || (real.startsWith(root) && real.at(root.size()) == u'/');
        if (holds && root.size() > best.size())
            best = root;
    }
    return best.isEmpty() ? QDir::rootPath() : best;
}

} // namespace costrel::os
