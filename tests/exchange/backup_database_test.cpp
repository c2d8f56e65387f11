#include "exchange/backup_database.h"

#include "data/main_state.h"
#include "exchange/backup_archive.h"
#include "platform/lha/lha_reader.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"

#include "platform/dbf/file_handle.h"
#include "platform/dbf/table.h"
#include "support/outside_write.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace costrel::exchange {
namespace {

const QDateTime When(QDate(2026, 12, 13), QTime(14, 48, 55));

class BackupFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& [name, bytes] : files_)
            data_.write(name, bytes);
        QDir().mkpath(backups_.path());
        state_.DataFolder = data_.path();
        state_.BackupFolder = backups_.path();
        state_.DataAliasName = "CWXData";
        state_.ShowStatusText = [this](int panel, const QString& text) {
            steps_ << QStringLiteral("%1:%2").arg(panel).arg(text);
        };
        state_.CloseMainWindow = [this] { steps_ << "CloseMainWindow"; };
        auto step = [this](const char* name) { return [this, name] { steps_ << name; }; };
        hooks_.SaveBackupFolder = step("SaveBackupFolder");
        hooks_.FlushChangeLists = step("FlushChangeLists");
        hooks_.CloseAllTables = step("CloseAllTables");
        hooks_.OpenAndValidateDatabase = step("OpenAndValidateDatabase");
        hooks_.RedrawFileList = step("RedrawFileList");
        hooks_.ShowDriveSpace = step("ShowDriveSpace");
    }

    QString archive() const { return BackupArchiveName("CWXData", backups_.path(), When) + ".zip"; }

    const QList<QPair<QString, QByteArray>> files_{{"estimate.dbf", QByteArray(5000, 'e')},
                                                   {"estimate.dbt", QByteArray("memo text").repeated(300)},
                                                   {"parts.DBF", QByteArray("parts record ").repeated(999)},
                                                   {"empty.ndx", QByteArray()}};
    test::TempFolder data_, backups_;
    test::TestClock clock_{When};
    data::MainState state_;
    BackupHooks hooks_;
    QStringList steps_;
    test::MessageRecorder boxes_;
};

TEST_F(BackupFlow, BackupToFileArchivesEveryFileAndReopens)
{
    BackupAllClick(state_, hooks_);

    const QStringList expected{"SaveBackupFolder",
                               "FlushChangeLists",
                               "CloseAllTables",
                               "0:Backing up database to: ",
                               "1:" + backups_.path(),
                               "0:Begin",
                               "1:backup",
                               "0:Backing up",
                               "1:empty.ndx",
                               "0:Backing up",
                               "1:estimate.dbf",
                               "0:Backing up",
                               "1:estimate.dbt",
                               "0:Backing up",
                               "1:parts.DBF",
                               "RedrawFileList",
                               "ShowDriveSpace",
                               "0:Backup completed",
                               "1:",
                               "OpenAndValidateDatabase"};
    EXPECT_EQ(steps_, expected);
    EXPECT_TRUE(state_.ArchiveIsBackup);
    EXPECT_TRUE(boxes_.shown().isEmpty());

    lha::LhaReader reader(archive());
    ASSERT_EQ(reader.entries().size(), std::size_t(files_.size()));
    for (const auto& [name, bytes] : files_) {
        auto it = std::find_if(reader.entries().begin(), reader.entries().end(),
                               [&](const lha::LhaEntry& e) { return e.name == name; });
        ASSERT_NE(it, reader.entries().end()) << name.toStdString();
        EXPECT_EQ(reader.contents(*it), bytes);
    }
    // Only the archive: nothing left under a temporary name.
    EXPECT_EQ(QDir(backups_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(archive()).fileName()});
}

TEST_F(BackupFlow, EarlierBackupsInTheDataFolderAreLeftOut)
{
    state_.BackupFolder = data_.path();
    data_.write("CWXData_1_1_2026.zip", "an older backup");
    ASSERT_TRUE(BackupDatabase(state_, hooks_));
    lha::LhaReader reader(BackupArchiveName("CWXData", data_.path(), When) + ".zip");
    QStringList names;
    for (const auto& e : reader.entries())
        names << e.name;
    EXPECT_EQ(names, (QStringList{"empty.ndx", "estimate.dbf", "estimate.dbt", "parts.DBF"}));
}

// A folder whose every table was cut short by another program: a backup of the rest would restore
// nothing, so none is made; the box names the tables and the status bar says the backup failed.
TEST(BackupOfCutTables, ABackupWithEveryTableLeftOutIsNoBackup)
{
    test::TempFolder data, backups;
    test::MessageRecorder boxes;
    dbf::createTable(data.path(), "parts.DBF",
                     dbf::TableDef{{{"PARTID", dbf::FieldType::Numeric, 9, 0}}, {}});
    {
        dbf::Table parts;
        parts.open(data.path(), "parts.DBF");
        for (int id = 1; id <= 20; ++id) {
            parts.clearBuffer();
            parts.setInteger("PARTID", id);
            parts.append();
        }
    }
    test::CutRecordsOff(data.file("parts.DBF"), 5);
    data.write("readme.txt", "not a table");
    data::MainState state;
    state.DataFolder = data.path();
    state.BackupFolder = backups.path();
    state.DataAliasName = "CWXData";
    QStringList steps;
    state.ShowStatusText = [&](int panel, const QString& text) {
        steps << QStringLiteral("%1:%2").arg(panel).arg(text);
    };
    state.CloseMainWindow = [] {};

    EXPECT_FALSE(BackupDatabase(state, BackupHooks{}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Backup failed");
    EXPECT_TRUE(boxes.shown()[0].text.contains("No table could be backed up:\nparts.DBF"))
        << boxes.shown()[0].text.toStdString();
    EXPECT_FALSE(steps.contains("0:Backup completed"));
    EXPECT_EQ(steps.mid(steps.size() - 2), (QStringList{"0:Backup failed", "1:no backup was made"}));
    EXPECT_TRUE(
        QDir(backups.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupFlow, FailedCompressionReportsReopensClosesAndLeavesNoArchive)
{
    // A file that cannot be read (a folder where a table is expected).
    QDir().mkpath(data_.file("unreadable.dbf"));
    hooks_.Compress = [](const QString& path, const QString& folder, const QStringList& names,
                         const std::function<void(const QString&)>& afterEach) {
        WriteBackupArchive(path, folder, names + QStringList{"unreadable.dbf"}, afterEach);
    };
    BackupAllClick(state_, hooks_);

    ASSERT_EQ(boxes_.shown().size(), 1);
    // The system's reason on a second line.
    EXPECT_TRUE(boxes_.shown()[0].text.startsWith("Check backup media selection\n"));
    EXPECT_TRUE(boxes_.shown()[0].text.contains("unreadable.dbf")) << boxes_.shown()[0].text.toStdString();
    EXPECT_TRUE(boxes_.shown()[0].text.contains("unreadable.dbf: a folder, not a file"))
        << boxes_.shown()[0].text.toStdString();
    EXPECT_EQ(boxes_.shown()[0].caption, "Backup failed");
    EXPECT_EQ(boxes_.shown()[0].icon, widgets::MessageIcon::Error);
    EXPECT_EQ(steps_.mid(steps_.size() - 2), (QStringList{"OpenAndValidateDatabase", "CloseMainWindow"}));
    EXPECT_FALSE(steps_.contains("0:Backup completed"));
    EXPECT_TRUE(steps_.contains("0:Backup failed")) << steps_.join('|').toStdString();
    EXPECT_FALSE(steps_.contains("RedrawFileList"));
    EXPECT_TRUE(
        QDir(backups_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupFlow, AMissingBackupFolderFailsLikeAnyOtherWriteFailure)
{
    state_.BackupFolder = backups_.file("not there");
    EXPECT_FALSE(BackupDatabase(state_, hooks_));
    ASSERT_EQ(boxes_.texts().size(), 1);
    EXPECT_EQ(boxes_.texts()[0].section('\n', 0, 0), "Check backup media selection");
    EXPECT_TRUE(boxes_.texts()[0].contains("No such file or directory")) << boxes_.texts()[0].toStdString();
    EXPECT_FALSE(steps_.contains("CloseMainWindow")); // the caller decides
}

// A write the system refuses (here a file size limit standing in for a full disk) keeps the box and
// gives the system's own reason.
TEST_F(BackupFlow, AFailedWriteShowsTheSystemsReason)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit capped = old;
    capped.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &capped);
    const bool done = BackupDatabase(state_, hooks_);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(done);
    ASSERT_EQ(boxes_.texts().size(), 1);
    EXPECT_EQ(boxes_.texts()[0].section('\n', 0, 0), "Check backup media selection");
    EXPECT_TRUE(boxes_.texts()[0].section('\n', 1).contains("File too large"))
        << boxes_.texts()[0].toStdString();
    EXPECT_TRUE(QDir(backups_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A failed backup names the archive the user asked for, once, with the system's reason; the hidden
// file it was being written into is the program's own business. The same failure a minute later (the
// automatic backup at shut-down after a failed "Backup to file") shows no second box.
TEST_F(BackupFlow, AFailureNamesTheArchiveOnceAndIsShownOnce)
{
    struct Case {
        const char* what;
        bool missingFolder; // else a file size limit, as a full disk refuses the write
        const char* reason;
    };
    const Case cases[] = {{"no backup folder", true, "No such file or directory"},
                          {"a write refused", false, "File too large"}};
    std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes_.clear();
        state_.ShownBackupFailure.clear();
        clock_.set(When);
        state_.BackupFolder = c.missingFolder ? backups_.file("not there") : backups_.path();
        const QString asked = archive().replace(backups_.path(), state_.BackupFolder);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit capped = old;
        capped.rlim_cur = c.missingFolder ? old.rlim_cur : 200;
        setrlimit(RLIMIT_FSIZE, &capped);
        const bool first = BackupDatabase(state_, hooks_);
        clock_.advanceMs(60 * 1000);
        const bool again = BackupDatabase(state_, hooks_);
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(first);
        EXPECT_FALSE(again);
        ASSERT_EQ(boxes_.texts().size(), 1) << boxes_.texts().join("\n---\n").toStdString();
        const QString text = boxes_.texts()[0];
        EXPECT_EQ(text.section('\n', 0, 0), "Check backup media selection");
        EXPECT_EQ(text.count(asked), 1) << text.toStdString();
        EXPECT_EQ(text.count(state_.BackupFolder), 1) << text.toStdString();
        EXPECT_FALSE(text.contains(".writing")) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral(": ") + c.reason)) << text.toStdString();
        EXPECT_TRUE(QDir(backups_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // Another failure is shown again.
    boxes_.clear();
    QDir().mkpath(data_.file("unreadable.dbf"));
    hooks_.Compress = [](const QString& path, const QString& folder, const QStringList& names,
                         const std::function<void(const QString&)>& afterEach) {
        WriteBackupArchive(path, folder, names + QStringList{"unreadable.dbf"}, afterEach);
    };
    state_.BackupFolder = backups_.path();
    EXPECT_FALSE(BackupDatabase(state_, hooks_));
    EXPECT_EQ(boxes_.texts().size(), 1);
}

// A backup killed part way leaves its hidden temporary archive; the next backup removes it, but not
// one that another backup is still writing, nor files of other programs that end the same way.
TEST_F(BackupFlow, LeftoversOfAnInterruptedBackupAreRemoved)
{
    const QString leftovers[] = {backups_.write(".CWXData_1_1_2026.zip.writing", "half an archive"),
                                 backups_.write(".CWXData_1_1_2026_2_48_55_PM.zip.k3x9q2.writing", "half")};
    const QString busy = backups_.write(".CWXData_2_1_2026.zip.writing", "being written");
    const QString others[] = {backups_.write(".thesis.odt.writing", "a thesis being saved"),
                              backups_.write(".photos.zip.writing", "another program's archive"),
                              backups_.write(".OtherData_1_1_2026.zip.writing", "another database's backup")};
    dbf::FileHandle writer;
    writer.open(busy, dbf::FileHandle::Access::ReadWrite);
    ASSERT_TRUE(writer.lock(0, 1, true, false));
    ASSERT_TRUE(BackupDatabase(state_, hooks_));
    for (const QString& leftover : leftovers)
        EXPECT_FALSE(QFile::exists(leftover)) << leftover.toStdString();
    EXPECT_TRUE(QFile::exists(busy));
    for (const QString& other : others)
        EXPECT_TRUE(QFile::exists(other)) << other.toStdString();
    EXPECT_TRUE(QFile::exists(archive()));
}

// Every non-empty file is compressed. The progress the backup tells moves within a file, not only
// from one file to the next; what the caller hears of it never goes back and ends at the total, however
// few of the reports its waits happen to pick up.
TEST_F(BackupFlow, EveryNonEmptyFileIsCompressedAndProgressMovesWithinFiles)
{
    const QByteArray big = QByteArray("0123456789abcdef").repeated(300000); // several read blocks
    data_.write("big.dbt", big);
    qint64 total = big.size();
    for (const auto& file : files_)
        total += file.second.size();
    std::vector<std::pair<qint64, qint64>> heard;
    hooks_.Progress = [&heard](qint64 done, qint64 of) {
        heard.push_back({done, of});
        return true;
    };
    ASSERT_TRUE(BackupDatabase(state_, hooks_));
    lha::LhaReader reader(archive());
    for (const auto& e : reader.entries())
        EXPECT_EQ(e.method, e.originalSize ? "-lh5-" : "-lh0-") << e.name.toStdString();
    ASSERT_FALSE(heard.empty());
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    // Before the work tells anything, the caller hears 0 of 0.
    EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [&](const auto& p) {
        return p.second == total || p == std::make_pair(qint64(0), qint64(0));
    }));
    EXPECT_EQ(heard.back(), std::make_pair(total, total));

    // The writer's own reports, each one as it is told: within the one file, between its ends.
    std::vector<qint64> told;
    WriteBackupArchive(backups_.file("CWXData_big.zip"), data_.path(), {"big.dbt"}, {},
                       [&told](qint64 done, qint64 of) {
                           if (of > 0) // 0 of 0 is a pause, not a position
                               told.push_back(done);
                           return true;
                       });
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_TRUE(
        std::any_of(told.begin(), told.end(), [&](qint64 done) { return done > 0 && done < big.size(); }));
    EXPECT_EQ(told.back(), big.size());
}

TEST(BackupProgress, NamesTheFileWithTheWordOfTheRun)
{
    data::MainState state;
    QStringList texts;
    state.ShowStatusText = [&](int panel, const QString& text) {
        texts << QStringLiteral("%1:%2").arg(panel).arg(text);
    };
    state.ArchiveIsBackup = true;
    CompLHAAfterProcessed(state, "parts.DBF");
    state.ArchiveIsBackup = false;
    CompLHAAfterProcessed(state, "labor.dbf");
    EXPECT_EQ(texts, (QStringList{"0:Backing up", "1:parts.DBF", "0:Restoring", "1:labor.dbf"}));
}

} // namespace
} // namespace costrel::exchange
