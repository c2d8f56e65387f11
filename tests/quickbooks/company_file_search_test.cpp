// The company file search's rules: extensions, pseudo file systems, links and cancelling.
#include "quickbooks/company_file_search.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace costrel;
using namespace costrel::quickbooks;

// FileExtension yields the upper-cased text after the last dot. A name with no dot is taken whole,
// so "qbw" gives "QBW". A trailing dot leaves nothing after it and gives an empty extension. A
// leading dot still yields "QBW".
TEST(CompanyFileSearch, FileExtensions)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Books.qbw", "QBW"}, {"Old.QBW", "QBW"}, {"qbw", "QBW"},
        {"late.qbw.", ""},    {"a.b.Qbw", "QBW"}, {".qbw", "QBW"},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(FileExtension(QString::fromLatin1(name)), QString::fromLatin1(ext)) << name;
    // "proc" is classed as a pseudo file system and "ext4" is not.
    EXPECT_TRUE(IsPseudoFileSystem(QStringLiteral("proc")));
    EXPECT_FALSE(IsPseudoFileSystem(QStringLiteral("ext4")));
    // No volume root offered for searching may lie under /proc, so pseudo file systems are kept
    // out of the volume list.
    for (const QString& root : SearchableVolumes())
        EXPECT_FALSE(root.startsWith(QStringLiteral("/proc")));
}

TEST(CompanyFileSearch, BreadthFirstWithoutLinksAndStoppable)
{
    test::TempFolder drive;
    drive.write(QStringLiteral("deep/er/z.qbw"), "{}");
    drive.write(QStringLiteral("top.qbw"), "{}");
    test::TempFolder outside;
    outside.write(QStringLiteral("far.qbw"), "{}");
    // The folder link "jump" points at a folder holding far.qbw, which the search must not report
    // because links to folders are not walked.
    ASSERT_TRUE(QFile::link(outside.path(), drive.file(QStringLiteral("jump"))));
    ASSERT_TRUE(
        QFile::link(outside.file(QStringLiteral("far.qbw")), drive.file(QStringLiteral("alias.qbw"))));
    QStringList folders;
    // The callback gets a running count that starts at 1 and the folder about to be scanned;
    // returning true lets the search go on.
    const CompanyFileSearch all = FindCompanyFiles(drive.path(), [&](int n, const QString& folder) {
        EXPECT_EQ(n, folders.size() + 1);
        folders << folder;
        return true;
    });
    EXPECT_FALSE(all.cancelled);
    // A link to a file is a file; a link to a folder is not walked.
    EXPECT_EQ(all.files,
              QStringList({drive.file("alias.qbw"), drive.file("top.qbw"), drive.file("deep/er/z.qbw")}));
    // Folders are visited breadth first, from the root to deep to deep/er. The same order holds
    // for files: the root's alias.qbw and top.qbw come before the deeper z.qbw, and "jump" is
    // never entered.
    EXPECT_EQ(folders, QStringList({drive.path(), drive.file("deep"), drive.file("deep/er")}));

    // Refusing at the very first callback still returns the root folder's two files, with
    // cancelled set.
    const CompanyFileSearch stopped =
        FindCompanyFiles(drive.path(), [](int, const QString&) { return false; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_EQ(stopped.files.size(), 2);
    // A start folder that does not exist yields an empty file list.
    EXPECT_TRUE(FindCompanyFiles(drive.file(QStringLiteral("missing"))).files.isEmpty());
}
