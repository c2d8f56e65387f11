#pragma once

#include <QList>
#include <QStorageInfo>
#include <QString>

namespace costrel::os {

// The volumes mounted, as the drive lists show them. Reading them resolves every volume's path, so they
// are read once per process and shared by every list; RefreshMountedVolumes reads them again, where the
// user asks for a fresh list.
QList<QStorageInfo> MountedVolumes();
void RefreshMountedVolumes();

// The root of the listed volume holding an existing folder, found from the folder's kept real path; empty
// when the folder does not exist.
QString VolumeRootOf(const QString& folder);

} // namespace costrel::os
