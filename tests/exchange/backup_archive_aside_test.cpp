// The backup's archive written on a thread of its own while the caller's thread hears its progress.
#include "exchange/backup_archive_aside.h"

#include "platform/lha/lha_error.h"
#include "platform/lha/lha_reader.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

namespace costrel::exchange {
namespace {

// Bytes that do not compress, so that the archive takes a while to write.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

TEST(BackupArchiveAside, TheCallerHearsEveryFileInOrderOnItsOwnThreadAndTheArchiveHoldsThem)
{
    test::TempFolder data, backups;
    data.write("a.dbf", "alpha");
    data.write("b.txt", noise(1 << 20));
    data.write("c.dbt", "charlie");
    const QString archive = backups.file("CWXData_1.zip");
    QThread* const caller = QThread::currentThread();
    QStringList heard;
    bool allOnCaller = true;
    qint64 lastDone = -1, lastTotal = -1;
    WriteBackupArchiveAside(
        archive, data.path(), {"a.dbf", "b.txt", "c.dbt"},
        [&](const QString& name) {
            heard << name;
            allOnCaller = allOnCaller && QThread::currentThread() == caller;
        },
        [&](qint64 done, qint64 total) {
            allOnCaller = allOnCaller && QThread::currentThread() == caller;
            lastDone = done;
            lastTotal = total;
            return true;
        });

    EXPECT_EQ(heard, QStringList({"a.dbf", "b.txt", "c.dbt"}));
    EXPECT_TRUE(allOnCaller);
    // The last progress heard is the whole: 5 + 1 MB + 7 bytes.
    EXPECT_EQ(lastTotal, 5 + (1 << 20) + 7);
    EXPECT_EQ(lastDone, lastTotal);
    const lha::LhaReader reader(archive);
    ASSERT_EQ(reader.entries().size(), 3u);
    EXPECT_EQ(reader.contents(reader.entries()[0]), "alpha");
    EXPECT_EQ(reader.contents(reader.entries()[1]), noise(1 << 20));
    EXPECT_EQ(reader.contents(reader.entries()[2]), "charlie");
    EXPECT_EQ(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"CWXData_1.zip"}));
}

TEST(BackupArchiveAside, StoppedFromTheCallersThreadItLeavesNoArchive)
{
    test::TempFolder data, backups;
    data.write("parts.dbf", noise(16 << 20));
    const QString archive = backups.file("CWXData_2.zip");
    try {
        // Cancel at the first report the caller hears, which comes as soon as the work is started: the
        // 16 MB take the work far longer than that.
        WriteBackupArchiveAside(archive, data.path(), {"parts.dbf"}, {},
                                [](qint64, qint64) { return false; });
        FAIL() << "the backup ran to its end";
    } catch (const lha::LhaError& error) {
        EXPECT_EQ(error.text(), "The backup was stopped");
    }
    EXPECT_TRUE(QDir(backups.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(BackupArchiveAside, AFailureOnItsThreadReachesTheCallerWithTheSystemsReason)
{
    test::TempFolder data;
    data.write("parts.dbf", "x");
    try {
        WriteBackupArchiveAside(data.file("gone/CWXData_3.zip"), data.path(), {"parts.dbf"}, {});
        FAIL() << "no failure";
    } catch (const lha::LhaError& error) {
        EXPECT_TRUE(error.text().contains("No such file or directory")) << error.text().toStdString();
        EXPECT_TRUE(error.text().contains("gone/CWXData_3.zip")) << error.text().toStdString();
    }
}

} // namespace
} // namespace costrel::exchange
