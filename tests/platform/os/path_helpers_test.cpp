/*
 * Checks two path tools against a temporary tree and against mount tables given as text. The case
 * tools rebuild a path with each component spelled as it is on disk; they keep empty, dot and
 * dot-dot steps and any trailing slash as given. The network check reads lines in the mountinfo
 * format and decides by the longest mount point that contains the path, after links are resolved.
 * MountInfoOverride replaces the system table for its scope.
 */
#include "platform/os/path_helpers.h"
#include "support/temp_folder.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace costrel::os;

namespace {

// The three files in both differ only in case, so they can exist together only on a case-sensitive
// file system; they test which spelling wins.
class TrueCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.write("Data/Jobs/ESTIMATE.DBF", "x");
        folder.write("Data/Jobs/notes.txt", "x");
        folder.write("Data/both/Estimate.dbf", "x");
        folder.write("Data/both/estimate.dbf", "x");
        folder.write("Data/both/ESTIMATE.dbf", "x");
    }
    costrel::test::TempFolder folder;
};

TEST_F(TrueCase, ComponentsAreFoundWithoutRegardToCase)
{
    const QString root = folder.path();
    // The last case has no exact match, so code-point order decides: ESTIMATE.dbf comes before
    // Estimate.dbf because 'S' (0x53) sorts before 's' (0x73).
    const QList<std::pair<QString, QString>> cases = {
        {"/data/jobs/estimate.dbf", "/Data/Jobs/ESTIMATE.DBF"},
        {"/DATA/JOBS/NOTES.TXT", "/Data/Jobs/notes.txt"},
        {"/Data/Jobs/ESTIMATE.DBF", "/Data/Jobs/ESTIMATE.DBF"},
        {"/dAtA//jObS", "/Data/Jobs"},
        {"/data/jobs/", "/Data/Jobs/"},
        {"/data/jobs/../JOBS/./Estimate.Dbf", "/Data/Jobs/../Jobs/./ESTIMATE.DBF"},
        // An exact spelling wins; otherwise the first in code-point order.
        {"/data/both/estimate.dbf", "/Data/both/estimate.dbf"},
        {"/data/both/ESTIMATE.DBF", "/Data/both/ESTIMATE.dbf"},
    };
    // Each case is checked through both calls: the optional form and the form that falls back to
    // the input.
    for (const auto& [asked, onDisk] : cases) {
        EXPECT_EQ(findTrueCasePath(root + asked), std::optional<QString>(root + onDisk))
            << asked.toStdString();
        EXPECT_EQ(trueCasePath(root + asked), root + onDisk) << asked.toStdString();
    }
}

TEST_F(TrueCase, MissingComponentsGiveNothingOrThePathAsGiven)
{
    const QString root = folder.path();
    // A trailing slash or a further step after a file fails, because a file cannot be a folder
    // along the path.
    for (const QString asked : {"/data/jobs/missing.dbf", "/data/nojobs/estimate.dbf",
                                "/data/jobs/estimate.dbf/", "/data/jobs/estimate.dbf/x"}) {
        EXPECT_FALSE(findTrueCasePath(root + asked).has_value()) << asked.toStdString();
        EXPECT_EQ(trueCasePath(root + asked), root + asked);
    }
    EXPECT_FALSE(findTrueCasePath("").has_value());
}

TEST_F(TrueCase, RelativePathsStayRelative)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path() + "/Data");
    const std::optional<QString> found = findTrueCasePath("jobs/estimate.dbf");
    // The working folder is restored before the check so that a failed expectation cannot leave it
    // changed for later tests.
    QDir::setCurrent(previous);
    EXPECT_EQ(found, std::optional<QString>("Jobs/ESTIMATE.DBF"));
}

// Each line gives mount id, parent, device, root, mount point, options and optional fields, then a
// dash, the file system type and the source. \040 is the table's escape for a space. The last line
// has two optional fields, so the parser must find the dash rather than count fields.
const QByteArray mountInfo = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                             "40 22 0:35 / /mnt/nfs rw,relatime shared:20 - nfs4 server:/export rw,vers=4.2\n"
                             "41 40 8:2 / /mnt/nfs/local rw shared:21 - ext4 /dev/sdb1 rw\n"
                             "42 22 0:36 / /mnt/smb\\040share rw - cifs //srv/share rw\n"
                             "43 22 0:37 / /home/u/remote rw - fuse.sshfs u@host:/ rw\n"
                             "44 22 0:38 / /mnt/host rw - 9p hostshare rw\n"
                             "45 22 0:39 / /mnt/nfs2 rw master:3 propagate_from:2 - nfs srv:/x rw\n";

// Matching is by whole components: /mnt/nfsother is not under /mnt/nfs. The ext4 mount inside the
// NFS mount makes its subtree local, and 9p does not count as network.
TEST(NetworkPath, TheLongestContainingMountDecides)
{
    const QList<std::pair<QString, bool>> cases = {
        {"/mnt/nfs", true},
        {"/mnt/nfs/jobs/estimate.dbf", true},
        {"/mnt/nfs/local/jobs", false},
        {"/mnt/nfsother", false},
        {"/mnt/smb share/data", true},
        {"/mnt/smb", false},
        {"/home/u/remote/db", true},
        {"/home/u", false},
        {"/mnt/host/db", false},
        {"/mnt/nfs2/a", true},
        {"/", false},
        {"", false},
    };
    for (const auto& [path, network] : cases)
        EXPECT_EQ(isNetworkPath(path, mountInfo), network) << path.toStdString();
}

TEST(NetworkPath, ALinkIntoANetworkMountCounts)
{
    costrel::test::TempFolder folder;
    folder.write("real/db/x.dbf", "x");
    ASSERT_TRUE(QFile::link(folder.path() + "/real", folder.path() + "/link"));
    const QString real = QFileInfo(folder.path() + "/real").canonicalFilePath();
    const QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "40 22 0:35 / " +
                             real.toUtf8() + " rw - nfs srv:/x rw\n";
    // The table names the resolved folder, so only a path whose link has been followed can match
    // it; a path not yet made is judged by the part that exists.
    EXPECT_TRUE(isNetworkPath(folder.path() + "/link/db", table));
    EXPECT_TRUE(isNetworkPath(folder.path() + "/link/db/not-yet-made", table));
    EXPECT_FALSE(isNetworkPath(folder.path(), table));
}

TEST(NetworkPath, AnOverrideStandsInForTheSystemTableUntilItEnds)
{
    MountInfoOverride local("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n");
    EXPECT_FALSE(isNetworkPath("/mnt/nfs/db"));
    {
        // The inner override ends at the brace, and the outer one is in force again at 392.
        MountInfoOverride table(mountInfo);
        EXPECT_TRUE(isNetworkPath("/mnt/nfs/db"));
    }
    EXPECT_FALSE(isNetworkPath("/mnt/nfs/db"));
}

TEST(NetworkPath, MountInfoParsing)
{
    // The garbage line and the empty line are skipped, leaving the seven table lines.
    const QList<MountEntry> entries = parseMountInfo(mountInfo + "garbage line\n\n");
    ASSERT_EQ(entries.size(), 7);
    EXPECT_EQ(entries[3].mountPoint, "/mnt/smb share");
    EXPECT_EQ(entries[3].fileSystemType, "cifs");
    EXPECT_EQ(entries[6].fileSystemType, "nfs");
}

} // namespace
