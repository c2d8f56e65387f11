/*
 * Tests how backup archives are named, recognised and filled. The archive name joins the backup
 * folder and a prefix with the locale's short date and time, its punctuation turned to
 * underscores. File name checks pick out the program's own archives, finished or still being
 * written, and FilesToBackUp lists which data folder files go into an archive.
 */
#include "exchange/backup_archive.h"

#include "support/temp_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace costrel::exchange {
namespace {

const QLocale Us(QLocale::English, QLocale::UnitedStates);
const QLocale German(QLocale::German, QLocale::Germany);
// An afternoon time with nonzero seconds, so the names show the 12-hour clock with its AM or PM
// and keep the seconds.
const QDateTime Afternoon(QDate(2026, 12, 13), QTime(14, 48, 55));

TEST(BackupArchiveName, JoinsFolderAndStampedNameWithOneSeparator)
{
    const struct {
        const char* what;
        QString folder;
        QDateTime when;
        QLocale locale;
        QString expected;
    } cases[] = {
        {"folder", "/srv/Backups", Afternoon, Us, "/srv/Backups/CWXData_12_13_2026_2_48_55_PM"},
        {"trailing separator", "/srv/Backups/", Afternoon, Us, "/srv/Backups/CWXData_12_13_2026_2_48_55_PM"},
        {"root folder", "/", Afternoon, Us, "/CWXData_12_13_2026_2_48_55_PM"},
        {"short folder", "/b", Afternoon, Us, "/b/CWXData_12_13_2026_2_48_55_PM"},
        {"dotted date", "/srv/Backups", Afternoon, German, "/srv/Backups/CWXData_13.12.2026_14_48_55"},
        {"midnight", "/srv/Backups", QDateTime(QDate(2026, 12, 13), QTime(0, 0)), Us,
         "/srv/Backups/CWXData_12_13_2026"},
        {"one second past midnight", "/srv", QDateTime(QDate(2026, 1, 2), QTime(0, 0, 1)), Us,
         "/srv/CWXData_1_2_2026_12_00_01_AM"},
    };
    // In the US case the slashes, colons and space of the date-time text become underscores while
    // the German dots stay; a time of exactly midnight leaves only the date, yet one second past
    // midnight keeps its time.
    for (const auto& c : cases)
        EXPECT_EQ(BackupArchiveName("CWXData", c.folder, c.when, c.locale), c.expected) << c.what;
}

TEST(BackupArchiveName, DateTimeTextHasAFourDigitYearAndNoTimeZone)
{
    // The text stops at whole seconds, so the name 300 milliseconds later below is the same.
    EXPECT_EQ(BackupDateTimeText(Afternoon, Us), "12/13/2026 2:48:55 PM");
    EXPECT_EQ(BackupDateTimeText(Afternoon, German), "13.12.2026 14:48:55");
    // Two backups within the same second get the same name.
    EXPECT_EQ(BackupArchiveName("CWXData", "/b", Afternoon.addMSecs(300), Us),
              BackupArchiveName("CWXData", "/b", Afternoon, Us));
    // Each of four locales is checked for a four-digit year and for none of a few common zone
    // abbreviations.
    for (const QLocale& locale :
         {Us, German, QLocale(QLocale::French, QLocale::France), QLocale(QLocale::Japanese)}) {
        const QString text = BackupDateTimeText(Afternoon, locale);
        EXPECT_TRUE(text.contains("2026")) << text.toStdString();
        for (const char* zone : {"UTC", "GMT", "CET", "PST", "EST"})
            EXPECT_FALSE(text.contains(zone)) << text.toStdString();
    }
}

TEST(BackupArchiveName, RecognisesOnlyOurOwnBackups)
{
    // Matching ignores case in both the prefix and the .zip extension, and accepts the hidden name
    // ending in .writing that an unfinished archive has.
    EXPECT_TRUE(IsBackupArchiveFile("CWXData_12_13_2026_2_48_55_PM.zip", "CWXData"));
    EXPECT_TRUE(IsBackupArchiveFile("cwxdata_13.12.2026.ZIP", "CWXData"));
    EXPECT_TRUE(IsBackupArchiveFile(".CWXData_12_13_2026.zip.writing", "CWXData"));
    EXPECT_FALSE(IsBackupArchiveFile("parts.DBF", "CWXData"));
    EXPECT_FALSE(IsBackupArchiveFile("photos.zip", "CWXData"));
    EXPECT_FALSE(IsBackupArchiveFile("Other_12_13_2026.zip", "CWXData"));
}

TEST(BackupArchiveName, FilesToBackUpAreTheDataFolderRegularFilesButBackupsAndSideIndexes)
{
    test::TempFolder data;
    // The item index beside the items file and the orders beside a large table, ones being written and
    // ones of another case are made again from the table wherever it goes. New files still being
    // written are left out; the files they replace are backed up.
    for (const char* name :
         {"parts.DBF", "parts.MDX", "estimate.dbt", ".hidden", "photos.zip", "CWXData_12_13_2026.zip",
          ".CWXData_12_13_2026.zip.writing", "sub/inner.dbf", "estimate.pidx", "estimate.pidx.Ab12Cd",
          "OTHER.PIDX", "parts.pord", "parts.PORD.x1Y2z3", "parts.DBF.Ab12Cd.writing",
          ".settings.ini.Zz99zz.writing", "notes.writing"})
        data.write(name, "x");
    // A symbolic link to a table is not a regular file and is left out.
    QFile::link(data.file("parts.DBF"), data.file("link.dbf"));
    // The subfolder file, the backup archives, the pidx and pord files in either case with or
    // without a suffix, and the .writing files with a suffix before that ending are left out; a
    // plain notes.writing is kept.
    EXPECT_EQ(FilesToBackUp(data.path(), "CWXData"), (QStringList{".hidden", "estimate.dbt", "notes.writing",
                                                                  "parts.DBF", "parts.MDX", "photos.zip"}));
}

} // namespace
} // namespace costrel::exchange
