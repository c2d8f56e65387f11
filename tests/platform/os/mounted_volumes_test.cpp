#include "platform/os/mounted_volumes.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <gtest/gtest.h>

using namespace costrel::os;

namespace {

bool listed(const QString& root)
{
    for (const QStorageInfo& volume : MountedVolumes())
        if (volume.rootPath() == root)
            return true;
    return false;
}

// The volume of a folder is the one the system names for it, reached directly or through a link;
// a folder that is not there has none.
TEST(MountedVolumes, AFolderIsOnTheVolumeTheSystemNames)
{
    costrel::test::TempFolder folder;
    const QString made = folder.write("data/parts.dbf", "x").section(u'/', 0, -2);
    QStringList folders{QDir::rootPath(), QDir::tempPath(), made, QDir::homePath()};
    for (const char* mounted : {"/dev", "/dev/shm", "/run", "/boot", "/home", "/var"})
        if (QDir(mounted).exists())
            folders << mounted;
    int checked = 0;
    for (const QString& path : folders) {
        const QString link = folder.file(QStringLiteral("link%1").arg(checked++));
        ASSERT_TRUE(QFile::link(path, link)) << path.toStdString();
        const QString expected = QStorageInfo(path).rootPath();
        if (!listed(expected))
            continue; // a volume the drive lists leave out
        EXPECT_EQ(VolumeRootOf(path), expected) << path.toStdString();
        EXPECT_EQ(VolumeRootOf(link), expected) << link.toStdString();
    }
    EXPECT_EQ(VolumeRootOf(folder.file("missing")), QString());
    EXPECT_EQ(VolumeRootOf(QString()), QString());
}

// The list is read once and kept until asked to be read again.
TEST(MountedVolumes, TheListIsKeptUntilRefreshed)
{
    QStringList first, kept, fresh;
    for (const QStorageInfo& volume : MountedVolumes())
        first << volume.rootPath();
    for (const QStorageInfo& volume : MountedVolumes())
        kept << volume.rootPath();
    RefreshMountedVolumes();
    for (const QStorageInfo& volume : MountedVolumes())
        fresh << volume.rootPath();
    QStringList system;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        system << volume.rootPath();
    EXPECT_FALSE(first.isEmpty());
    EXPECT_EQ(kept, first);
    EXPECT_EQ(fresh, system);
}

} // namespace
