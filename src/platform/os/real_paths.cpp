#include "platform/os/real_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <mutex>
#include <optional>

#include <sys/stat.h>

namespace costrel::os {

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
};

// The folder a path leads to; with `linkItself`, nothing when the path's last step is a link.
std::optional<Identity> identityOf(const QString& path, bool linkItself = false)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if ((linkItself ? ::lstat(name.constData(), &st) : ::stat(name.constData(), &st)) != 0 ||
        !S_ISDIR(st.st_mode))
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino};
}

struct KeptFolder {
    QString real;
    Identity identity;
};

std::mutex keptLock;
QHash<QString, KeptFolder> kept; // cleaned absolute path -> its real path
std::atomic<int> resolutions{0};

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

} // namespace

namespace {

// The real path of an existing folder, worked out from its parent's kept real path: a step that is no
// link adds its name; only a link is resolved in full.
QString resolveFolder(const QString& path)
{
    const QFileInfo info(path);
    const QString parent = info.path();
    if (parent != path) {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const QString realParent = realFolderPath(parent);
            if (realParent.startsWith(u'/'))
                return realParent.endsWith(u'/') ? realParent + info.fileName()
                                                 : realParent + u'/' + info.fileName();
        }
    }
    return info.canonicalFilePath();
}

} // namespace

QString realFolderPath(const QString& folder)
{
    const QString path = absoluteClean(folder);
    const std::optional<Identity> identity = identityOf(path);
    if (!identity)
        return path;
    {
        const std::lock_guard guard(keptLock);
        const auto found = kept.constFind(path);
        // The real path must still be the folder itself: a folder moved away and a link left in its
        // place would otherwise keep the real path it had.
        if (found != kept.constEnd() && found->identity == *identity &&
            identityOf(found->real, true) == *identity)
            return found->real;
    }
    ++resolutions;
    const QString real = resolveFolder(path);
    if (real.isEmpty())
        return path;
    const std::lock_guard guard(keptLock);
    kept.insert(path, KeptFolder{real, *identity});
    return real;
}

QString realFilePath(const QString& path)
{
    const QFileInfo info(absoluteClean(path));
    if (info.isSymLink()) {
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty())
            return real;
    }
    const QString folder = realFolderPath(info.path());
    return folder.endsWith(u'/') ? folder + info.fileName() : folder + u'/' + info.fileName();
}

bool sameFilePath(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return a == b;
    return a == b || realFilePath(a) == realFilePath(b);
}

int folderResolutionsForTests()
{
    return resolutions;
}

} // namespace costrel::os
