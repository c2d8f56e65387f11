#include "platform/os/real_paths.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace costrel::os;

namespace {

// Files named through links, relative steps and spellings the file system tells apart; a file not
// made yet is named in its folder's real path.
TEST(RealPaths, PathsOfOneFileAreTheSameWhicheverWayTheyGo)
{
    costrel::test::TempFolder folder;
    const QString data = folder.write("real/data/parts.dbf", "x").section(u'/', 0, -2);
    ASSERT_TRUE(QFile::link(folder.file("real"), folder.file("link")));
    ASSERT_TRUE(QFile::link(data + "/parts.dbf", folder.file("real/alias.dbf")));
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"real/data/parts.dbf", "link/data/parts.dbf", true},
        {"real/data/parts.dbf", "real/data/../data/./parts.dbf", true},
        {"real/data/parts.dbf", "real/alias.dbf", true},  // the file itself a link
        {"link/data/new.dbf", "real/data/new.dbf", true}, // not made yet
        {"real/data/parts.dbf", "real/data/PARTS.dbf", false},
        {"real/data/parts.dbf", "real/data/new.dbf", false},
        {"real/data/new.dbf", "real/other/new.dbf", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameFilePath(folder.file(c.a), folder.file(c.b)), c.same) << c.a << " " << c.b;
    EXPECT_EQ(realFilePath(folder.file("link/data/parts.dbf")), realFolderPath(data) + "/parts.dbf");
    EXPECT_FALSE(sameFilePath(folder.file("real/data/parts.dbf"), QString()));
}

// A folder is resolved once while it stays; a folder moved away with a link left in its place, or
// made again, is resolved afresh.
TEST(RealPaths, AFolderIsResolvedOnceWhileItStays)
{
    costrel::test::TempFolder folder;
    folder.write("one/data/parts.dbf", "x");
    folder.write("two/data/parts.dbf", "x");
    ASSERT_TRUE(QFile::link(folder.file("one"), folder.file("current")));
    const QString through = folder.file("current/data");
    const QString first = realFolderPath(through);
    EXPECT_EQ(first, realFolderPath(folder.file("one/data")));
    const int before = folderResolutionsForTests();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(realFilePath(through + "/parts.dbf"), first + "/parts.dbf");
    EXPECT_EQ(folderResolutionsForTests(), before);

    // The link now leads elsewhere.
    ASSERT_TRUE(QFile::remove(folder.file("current")));
    ASSERT_TRUE(QFile::link(folder.file("two"), folder.file("current")));
    EXPECT_EQ(realFolderPath(through), realFolderPath(folder.file("two/data")));
    EXPECT_FALSE(sameFilePath(through + "/parts.dbf", folder.file("one/data/parts.dbf")));

    // The folder itself moved, a link to it left where it was.
    ASSERT_TRUE(QDir().rename(folder.file("two/data"), folder.file("two/moved")));
    ASSERT_TRUE(QFile::link(folder.file("two/moved"), folder.file("two/data")));
    EXPECT_EQ(realFolderPath(through), realFolderPath(folder.file("two/moved")));
    EXPECT_TRUE(realFolderPath(through).endsWith("/two/moved"));

    // Gone: its path as given.
    QDir(folder.file("two/moved")).removeRecursively();
    EXPECT_EQ(realFolderPath(folder.file("two/moved")), folder.file("two/moved"));
}

// A folder new to the keeper starts from its parent's kept real path: its parent is not resolved
// again, and a link below a kept folder still leads where it points.
TEST(RealPaths, AFolderNewToTheKeeperStartsFromItsKeptParent)
{
    costrel::test::TempFolder folder;
    folder.write("real/data/a/parts.dbf", "x");
    folder.write("real/data/b/parts.dbf", "x");
    folder.write("elsewhere/sub/parts.dbf", "x");
    ASSERT_TRUE(QFile::link(folder.file("elsewhere"), folder.file("real/data/link")));
    const QString data = realFolderPath(folder.file("real/data"));
    const int before = folderResolutionsForTests();
    EXPECT_EQ(realFolderPath(folder.file("real/data/a")), data + "/a");
    EXPECT_EQ(realFolderPath(folder.file("real/data/b")), data + "/b");
    EXPECT_EQ(folderResolutionsForTests(), before + 2);
    EXPECT_EQ(realFolderPath(folder.file("real/data/link/sub")),
              realFolderPath(folder.file("elsewhere/sub")));
    EXPECT_TRUE(
        sameFilePath(folder.file("real/data/link/sub/parts.dbf"), folder.file("elsewhere/sub/parts.dbf")));

    // The link turned into a plain folder of the same name.
    ASSERT_TRUE(QFile::remove(folder.file("real/data/link")));
    folder.write("real/data/link/sub/parts.dbf", "y");
    EXPECT_EQ(realFolderPath(folder.file("real/data/link/sub")), data + "/link/sub");
    EXPECT_FALSE(
        sameFilePath(folder.file("real/data/link/sub/parts.dbf"), folder.file("elsewhere/sub/parts.dbf")));
}

} // namespace
