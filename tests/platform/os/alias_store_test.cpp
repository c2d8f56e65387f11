/*
 * Checks the store of named folder aliases kept in an INI file. Entries written through one
 * AliasStore are read back by a fresh one on the same file. Names match without regard to case but
 * keep the spelling first given, and unusual characters in names and folders survive the round
 * trip. An empty name throws OsError before any file is made.
 */
#include "platform/os/alias_store.h"
#include "platform/os/os_error.h"
#include "support/temp_folder.h"

#include <QFile>
#include <gtest/gtest.h>

using costrel::os::AliasStore;

namespace {

TEST(AliasStore, AliasesWrittenUnderTheHomeReadBack)
{
    costrel::test::ScopedHome home;
    AliasStore store;
    EXPECT_EQ(store.filePath(), home.path() + "/config/aliases.ini");
    // addOrReplace returns false for a name not yet stored and true when it replaces one, as the
    // next test shows.
    EXPECT_FALSE(store.addOrReplace("CWXData", "/srv/costrel/data"));
    EXPECT_FALSE(store.addOrReplace("CWUXData", "/opt/costrel/program files"));
    EXPECT_FALSE(store.addOrReplace("cwDbRs", "/srv/costrel/restore"));

    AliasStore again;
    // names() are sorted without regard to case (cwdbrs, cwuxdata, cwxdata), not kept in the order
    // they were added.
    EXPECT_EQ(again.names(), (QStringList{"cwDbRs", "CWUXData", "CWXData"}));
    EXPECT_EQ(again.path("CWUXData"), "/opt/costrel/program files");
    EXPECT_EQ(again.parameters("CWXData"), QStringList{"PATH=/srv/costrel/data"});
    EXPECT_TRUE(again.parameters("Nothing").isEmpty());
    EXPECT_EQ(again.path("Nothing"), QString());
}

TEST(AliasStore, NamesCompareWithoutCaseAndKeepTheirFirstSpelling)
{
    costrel::test::TempFolder folder;
    AliasStore store(folder.file("aliases.ini"));
    store.addOrReplace("CWXData", "/one");
    // "cwxdata" matches "CWXData", so this replaces the entry: one entry stays, with the first
    // spelling and the new folder.
    EXPECT_TRUE(store.addOrReplace("cwxdata", "/two"));
    ASSERT_EQ(store.list().size(), 1);
    EXPECT_EQ(store.list().first().name, "CWXData");
    EXPECT_EQ(store.find("CWXDATA")->path, "/two");
    EXPECT_TRUE(store.exists("cwXdata"));

    EXPECT_TRUE(store.remove("CWXDATA"));
    EXPECT_FALSE(store.remove("CWXData"));
    EXPECT_FALSE(store.find("CWXData").has_value());
    EXPECT_TRUE(store.names().isEmpty());
}

TEST(AliasStore, OddNamesAndFoldersRoundTrip)
{
    costrel::test::TempFolder folder;
    const QString file = folder.file("aliases.ini");
    const QList<std::pair<QString, QString>> cases = {
        {"Job [2024] data", "/srv/data [old]/x=y"},
        {" spaced ", " /leading/space "},
        {"Büro", "/home/jürgen/Daten"},
        {"100%", "C:\\Program Files\\Data\\"},
    };
    // Each entry is added through a new AliasStore on the same file, so each save must keep what
    // earlier stores wrote.
    for (const auto& [name, path] : cases)
        AliasStore(file).addOrReplace(name, path);
    AliasStore store(file);
    for (const auto& [name, path] : cases)
        EXPECT_EQ(store.path(name), path) << name.toStdString();
}

TEST(AliasStore, AnEmptyNameIsRefusedAndNothingIsWritten)
{
    costrel::test::TempFolder folder;
    AliasStore store(folder.file("aliases.ini"));
    EXPECT_THROW(store.addOrReplace("", "/x"), costrel::os::OsError);
    // The refused name leaves no file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(store.filePath()));
    EXPECT_FALSE(store.exists(""));
}

} // namespace
