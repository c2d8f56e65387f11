/*
 * Finds the on-disk spelling of a path, component by component, and tells whether a path lies on a
 * network file system. findTrueCasePath walks from / or the current folder, asking spellingOnDisk
 * for each component. isNetworkPath resolves the path, parses the mount table with parseMountInfo,
 * picks the deepest mount holding the path and checks its type against a fixed list.
 * MountInfoOverride replaces the mount table text while it lives and restores the text it found,
 * so overrides nest.
 */
#include "platform/os/path_helpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace costrel::os {

namespace {

// When set, isNetworkPath reads this text in place of /proc/self/mountinfo.
std::optional<QByteArray> mountInfoOverride;

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// Among the entries of `folder`, the spelling of `name`: exact first, then without regard to case.
std::optional<QString> spellingOnDisk(const QString& folder, const QString& name)
{
    // Sorted by name, so among several matches that differ only in case, the first in that order
    // is taken.
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    if (entries.contains(name))
        return name;
    for (const QString& entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    }
    // A folder we may pass through but not list still lets us test the exact spelling.
    if (entries.isEmpty() && QFileInfo::exists(joined(folder, name)))
        return name;
    return std::nullopt;
}

// The mount table writes some characters in paths as a backslash and three octal digits, so
// "/mnt/my\040disk" gives "/mnt/my disk". Codes above 255 are left undecoded.
QString undoOctalEscapes(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QFile::decodeName(out);
}

// The absolute path with symbolic links resolved as far as it exists.
QString resolvedPath(const QString& path)
{
    QString head = QDir::cleanPath(QDir(path).absolutePath());
    QString tail;
    while (!QFileInfo::exists(head)) {
        const QFileInfo info(head);
        const QString parent = info.path();
        if (parent == head)
            return QDir::cleanPath(QDir(path).absolutePath());
        tail = u'/' + info.fileName() + tail;
        head = parent;
    }
    const QString canonical = QFileInfo(head).canonicalFilePath();
    return QDir::cleanPath((canonical.isEmpty() ? head : canonical) + tail);
}

// "/" holds every absolute path; otherwise the path must equal the mount point or continue it
// after a '/'.
bool contains(const QString& mountPoint, const QString& path)
{
    if (mountPoint == u"/")
        return path.startsWith(u'/');
    return path == mountPoint || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == u'/');
}

} // namespace

// Returns no path when any component is missing, or when a component other than the last is not a
// folder. A trailing '/' demands a folder at the end too and is kept. A relative path gives a
// relative result: "/USR/bin/" gives "/usr/bin/".
std::optional<QString> findTrueCasePath(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    const bool absolute = path.startsWith(u'/');
    const bool folderWanted = path.endsWith(u'/');
    const QStringList components = path.split(u'/', Qt::SkipEmptyParts);
    QString result = absolute ? QStringLiteral("/") : QString();
    QString lookIn = absolute ? QStringLiteral("/") : QDir::currentPath();
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString& component = components[i];
        const bool last = i == components.size() - 1;
        QString spelled = component;
        // "." and ".." are kept as written and never looked up.
        if (component != u"." && component != u"..") {
            const std::optional<QString> found = spellingOnDisk(lookIn, component);
            if (!found)
                return std::nullopt;
            spelled = *found;
        }
        lookIn = joined(lookIn, spelled);
        const QFileInfo info(lookIn);
        if ((!last || folderWanted) && !info.isDir())
            return std::nullopt;
        if (!result.isEmpty() && !result.endsWith(u'/'))
            result += u'/';
        result += spelled;
    }
    if (folderWanted && !result.endsWith(u'/'))
        result += u'/';
    return result;
}

QString trueCasePath(const QString& path)
{
    return findTrueCasePath(path).value_or(path);
}

QList<MountEntry> parseMountInfo(const QByteArray& text)
{
    QList<MountEntry> entries;
    for (const QByteArray& line : text.split('\n')) {
        // Whitespace is collapsed first. For "24 1 0:21 / /srv/x rw - nfs4 h:/x rw", the separator
        // is field 6, the mount point /srv/x and the type nfs4. Short lines and lines with no
        // separator are skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // id, parent, device, root, mount point, options, optional fields..., "-", type, source, ...
        const qsizetype separator = fields.indexOf("-", 6);
        if (fields.size() < 7 || separator < 0 || separator + 1 >= fields.size())
            continue;
        entries << MountEntry{undoOctalEscapes(fields[4]), QString::fromLatin1(fields[separator + 1])};
    }
    return entries;
}

bool isNetworkFileSystemType(const QString& type)
{
    static const QSet<QString> network = {
        QStringLiteral("nfs"),
        QStringLiteral("nfs4"),
        QStringLiteral("cifs"),
        QStringLiteral("smb3"),
        QStringLiteral("smbfs"),
        QStringLiteral("ncpfs"),
        QStringLiteral("afs"),
        QStringLiteral("coda"),
        QStringLiteral("ceph"),
        QStringLiteral("glusterfs"),
        QStringLiteral("lustre"),
        QStringLiteral("gpfs"),
        QStringLiteral("beegfs"),
        QStringLiteral("orangefs"),
        QStringLiteral("davfs"),
        QStringLiteral("sshfs"),
        QStringLiteral("fuse.sshfs"),
        QStringLiteral("fuse.glusterfs"),
        QStringLiteral("fuse.davfs2"),
        QStringLiteral("fuse.rclone"),
        QStringLiteral("fuse.s3fs"),
        QStringLiteral("fuse.ceph"),
        QStringLiteral("fuse.cephfs"),
        QStringLiteral("fuse.mfs"),
        QStringLiteral("fuse.gvfsd-fuse"),
    };
    // Compared in lower case, so "NFS4" counts as well.
    return network.contains(type.toLower());
}

bool isNetworkPath(const QString& path)
{
    if (mountInfoOverride)
        return isNetworkPath(path, *mountInfoOverride);
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    // An unreadable mount table reads as not a network path.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return isNetworkPath(path, file.readAll());
}

bool isNetworkPath(const QString& path, const QByteArray& mountInfo)
{
    if (path.isEmpty())
        return false;
    const QString target = resolvedPath(path);
    const MountEntry* best = nullptr;
    const QList<MountEntry> mounts = parseMountInfo(mountInfo);
    // Later entries with the same mount point are mounted over earlier ones.
    for (const MountEntry& mount : mounts) {
        if (contains(mount.mountPoint, target) &&
            (!best || mount.mountPoint.size() >= best->mountPoint.size()))
            best = &mount;
    }
    // A path that no mount holds counts as not a network path.
    return best && isNetworkFileSystemType(best->fileSystemType);
}

// The override in place before, or none, is restored by the destructor, so overrides must end in
// the reverse order of their start.
MountInfoOverride::MountInfoOverride(const QByteArray& mountInfo) : previous_(mountInfoOverride)
{
    mountInfoOverride = mountInfo;
}

MountInfoOverride::~MountInfoOverride()
{
    mountInfoOverride = previous_;
}

} // namespace costrel::os
