#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace costrel::os {

// The path as the file system spells it: each component is looked up without regard to case, an exact
// spelling winning over others and otherwise the first match in code-point order ("estimate.dbf"
// finds "ESTIMATE.DBF" and the reverse). Relative paths are looked up from the current folder and
// stay relative; "." and ".." are kept; a closing "/" is kept when the path names a folder.
// Nothing when a component does not exist, or when a component before the last is not a folder, or
// when the path ends in "/" after a file.
std::optional<QString> findTrueCasePath(const QString& path);
// The same, but the path as given when nothing matches.
QString trueCasePath(const QString& path);

struct MountEntry {
    QString mountPoint;
    QString fileSystemType;
};

// The entries of a /proc/<pid>/mountinfo text (mount points with their octal escapes undone).
QList<MountEntry> parseMountInfo(const QByteArray& text);

// NFS, CIFS/SMB, sshfs, WebDAV, AFS, Ceph, GlusterFS and similar; not 9p or virtiofs, which share a
// folder of the host a virtual machine runs on rather than a remote machine's.
bool isNetworkFileSystemType(const QString& type);

// Whether the path lies on a network file system: the mount with the longest mount point containing
// the path decides. Symbolic links are followed as far as the path exists. The mount table is
// /proc/self/mountinfo unless a MountInfoOverride is in place or one is given.
bool isNetworkPath(const QString& path);
bool isNetworkPath(const QString& path, const QByteArray& mountInfo);

// Puts a mount table text in place of /proc/self/mountinfo for its lifetime (tests of callers).
class MountInfoOverride {
public:
    explicit MountInfoOverride(const QByteArray& mountInfo);
    ~MountInfoOverride();
    MountInfoOverride(const MountInfoOverride&) = delete;
    MountInfoOverride& operator=(const MountInfoOverride&) = delete;

private:
    std::optional<QByteArray> previous_;
};

} // namespace costrel::os
