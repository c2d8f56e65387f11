#include "exchange/backup_database.h"

#include "data/main_state.h"
#include "exchange/backup_archive.h"
#include "platform/lha/lha_reader.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"

#include <QDir>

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
        hooks_.Now = [] { return When; };
    }

    QString archive() const { return BackupArchiveName("CWXData", backups_.path(), When) + ".zip"; }

    const QList<QPair<QString, QByteArray>> files_{{"estimate.dbf", QByteArray(5000, 'e')},
                                                   {"estimate.dbt", QByteArray("memo text").repeated(300)},
                                                   {"parts.DBF", QByteArray("parts record ").repeated(999)},
                                                   {"empty.ndx", QByteArray()}};
    test::TempFolder data_, backups_;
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

TEST_F(BackupFlow, FailedCompressionReportsReopensClosesAndLeavesNoArchive)
{
    // A file that vanishes while the archive is written.
    hooks_.Compress = [](const QString& path, const QString& folder, const QStringList& names,
                         const std::function<void(const QString&)>& afterEach) {
        WriteBackupArchive(path, folder, names + QStringList{"vanished.dbf"}, afterEach);
    };
    BackupAllClick(state_, hooks_);

    ASSERT_EQ(boxes_.shown().size(), 1);
    EXPECT_EQ(boxes_.shown()[0].text, "Check backup media selection");
    EXPECT_EQ(boxes_.shown()[0].caption, "Backup failed");
    EXPECT_EQ(boxes_.shown()[0].icon, widgets::MessageIcon::Error);
    EXPECT_EQ(steps_.mid(steps_.size() - 2), (QStringList{"OpenAndValidateDatabase", "CloseMainWindow"}));
    EXPECT_FALSE(steps_.contains("0:Backup completed"));
    EXPECT_FALSE(steps_.contains("RedrawFileList"));
    EXPECT_TRUE(
        QDir(backups_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupFlow, AMissingBackupFolderFailsLikeAnyOtherWriteFailure)
{
    state_.BackupFolder = backups_.file("not there");
    EXPECT_FALSE(BackupDatabase(state_, hooks_));
    EXPECT_EQ(boxes_.texts(), QStringList{"Check backup media selection"});
    EXPECT_FALSE(steps_.contains("CloseMainWindow")); // the caller decides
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
