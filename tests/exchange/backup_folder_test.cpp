// Backups of a folder others are using: two backups of one name at once, a pack between the opens of
// a table and its memo file, files that vanish or are not files, and a data disk without room.
#include "exchange/backup_archive.h"
#include "exchange/backup_database.h"

#include "data/main_state.h"
#include "platform/dbf/dbf_error.h"
#include "platform/dbf/table.h"
#include "platform/lha/lha_reader.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "support/test_clock.h"
#include "support/write_limits.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/stat.h>

#include <thread>

#include <gtest/gtest.h>

namespace costrel::exchange {
namespace {

const dbf::TableDef PartsDef{{{"NAME", dbf::FieldType::Character, 20, 0},
                              {"NOTE", dbf::FieldType::Memo, 10, 0},
                              {"FILL", dbf::FieldType::Character, 200, 0}},
                             {}};

// parts: records "p<i>" with the memo "note of p<i>" and a compressible filler; every third deleted,
// so that a pack moves the memo values.
void MakeParts(const QString& folder, int count)
{
    dbf::createTable(folder, "parts", PartsDef);
    dbf::Table t;
    t.open(folder, "parts", dbf::OpenMode::Exclusive);
    t.beginBatch();
    for (int i = 1; i <= count; ++i) {
        t.clearBuffer();
        t.setText("NAME", QStringLiteral("p%1").arg(i));
        t.setText("NOTE", QStringLiteral("note of p%1").arg(i));
        t.setText("FILL", QStringLiteral("filler %1 ").arg(i % 10).repeated(15));
        t.append();
    }
    t.flush();
    std::vector<int> deleted;
    for (int i = 3; i <= count; i += 3)
        deleted.push_back(i);
    t.markDeleted(deleted);
}

// Extracts an archive and checks that every record of parts carries its own memo; returns the count.
int CheckArchive(const QString& archive, const QString& into)
{
    QProcess lhasa;
    lhasa.start("lhasa", {"t", archive});
    EXPECT_TRUE(lhasa.waitForFinished(60000));
    EXPECT_EQ(lhasa.exitCode(), 0) << lhasa.readAllStandardOutput().toStdString();
    QDir().mkpath(into);
    lha::LhaReader(archive).extractAll(into);
    dbf::Table t;
    t.open(into, "parts");
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        EXPECT_EQ(t.text("NOTE"), "note of " + t.text("NAME")) << "record " << r;
        if (t.text("NOTE") != "note of " + t.text("NAME"))
            break;
    }
    return t.recordCount();
}

// Two backups of one name (two installations sharing a backup folder, the same second) started
// together: both report success only with a whole archive under that name, and neither leaves its
// temporary file.
TEST(BackupFolder, TwoBackupsOfOneNameAtOnceLeaveOneWholeArchive)
{
    test::TempFolder data, backups, restored;
    MakeParts(data.path(), 20000);
    data.write("notes.txt", QByteArray("some notes ").repeated(100000));
    const QString archive = backups.file("CWXData_12_13_2026_2_48_55_PM.zip");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QString failures[2];
        std::thread second([&] {
            try {
                WriteBackupArchive(archive, data.path(), FilesToBackUp(data.path(), "CWXData"), {});
            } catch (const std::exception& e) {
                failures[1] = QString::fromUtf8(e.what());
            }
        });
        try {
            WriteBackupArchive(archive, data.path(), FilesToBackUp(data.path(), "CWXData"), {});
        } catch (const std::exception& e) {
            failures[0] = QString::fromUtf8(e.what());
        }
        second.join();
        EXPECT_TRUE(failures[0].isEmpty()) << failures[0].toStdString();
        EXPECT_TRUE(failures[1].isEmpty()) << failures[1].toStdString();
        EXPECT_EQ(CheckArchive(archive, restored.file(QString::number(round))), 20000);
        EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(archive).fileName()});
    }
}

// A pack tries to commit between the opens of the table and of its memo file: the backup holds the
// table's shared open lock over both, so the pack finds the table in use, and the archive pairs
// records and memos of one moment. A pack that commits once both are open (here while the next table
// is opened) changes nothing in the archive either: it holds the files as they were.
TEST(BackupFolder, APackBetweenTheTableAndItsMemoCannotMixTwoMoments)
{
    test::TempFolder data, backups, restored;
    MakeParts(data.path(), 3000);
    for (const int when : {1, 2}) { // the first table opened (parts), the second (zz)
        SCOPED_TRACE(when);
        if (when == 2)
            data.write("zz.dbf", QByteArray(100, ' '));
        int opened = 0;
        bool packed = false;
        dbf::setMaintenanceStepHook([&](std::string_view at) {
            if (at != "snapshot table opened" || ++opened != when)
                return;
            try {
                dbf::packTable(data.path(), "parts");
                packed = true;
            } catch (const dbf::DbfError& e) {
                EXPECT_EQ(e.code(), dbf::ErrorCode::TableBusy);
            }
        });
        const QString archive = backups.file(QStringLiteral("CWXData_%1.zip").arg(when));
        WriteBackupArchive(archive, data.path(), FilesToBackUp(data.path(), "CWXData"), {});
        dbf::setMaintenanceStepHook(nullptr);
        EXPECT_EQ(packed, when == 2);
        EXPECT_EQ(CheckArchive(archive, restored.file(QString::number(when))), 3000);
    }
}

class BackupFolderFlow : public ::testing::Test {
protected:
    void SetUp() override
    {
        state_.DataFolder = data_.path();
        state_.BackupFolder = backups_.path();
        state_.DataAliasName = "CWXData";
        state_.ShowStatusText = [this](int panel, const QString& text) {
            steps_ << QStringLiteral("%1:%2").arg(panel).arg(text);
        };
        state_.CloseMainWindow = [this] { steps_ << "CloseMainWindow"; };
    }
    QString archive() const { return BackupArchiveName("CWXData", backups_.path(), clock_.now()) + ".zip"; }

    test::TempFolder data_, backups_, restored_;
    test::TestClock clock_{QDateTime(QDate(2026, 12, 13), QTime(14, 48, 55))};
    data::MainState state_;
    BackupHooks hooks_;
    QStringList steps_;
    test::MessageRecorder boxes_;
};

// A file that vanishes between the listing and the open (another program's temporary file) is passed
// over; FIFOs and sockets are left out and named in the status; the backup completes.
TEST_F(BackupFolderFlow, VanishingFilesAndSpecialFilesArePassedOver)
{
    MakeParts(data_.path(), 50);
    ASSERT_EQ(::mkfifo(QFile::encodeName(data_.file("pipe")).constData(), 0600), 0);
    hooks_.Compress = [](const QString& archivePath, const QString& dataFolder, const QStringList& names,
                         const std::function<void(const QString&)>& afterEach) {
        WriteBackupArchive(archivePath, dataFolder, names + QStringList{"parts.dbf.commit.new"}, afterEach);
    };
    ASSERT_TRUE(BackupDatabase(state_, hooks_)) << boxes_.texts().join("|").toStdString();
    EXPECT_TRUE(boxes_.texts().isEmpty());
    EXPECT_EQ(steps_.last(), "1:Not backed up: pipe (not a file)");
    lha::LhaReader reader(archive());
    QStringList stored;
    for (const auto& e : reader.entries())
        stored << e.name;
    stored.sort();
    EXPECT_EQ(stored, (QStringList{"parts.ctg", "parts.dbf", "parts.dbt"}));
}

// No room for the copy made before compressing, anywhere (a file size limit standing in for full
// disks): the table is compressed straight from the file under its locks, and the archive is whole.
TEST_F(BackupFolderFlow, WithoutRoomForACopyTheTableIsCompressedInPlace)
{
    MakeParts(data_.path(), 6000); // about 1.3 MB of records, a few kilobytes compressed
    bool done = false;
    {
        test::FileSizeLimit limit(400000);
        done = BackupDatabase(state_, hooks_);
    }
    ASSERT_TRUE(done) << boxes_.texts().join("|").toStdString();
    EXPECT_EQ(CheckArchive(archive(), restored_.path()), 6000);
    // The table's locks were let go: a writer gets them.
    dbf::Table t;
    t.open(data_.path(), "parts");
    t.clearBuffer();
    t.setText("NAME", "after");
    t.append();
}

} // namespace
} // namespace costrel::exchange
