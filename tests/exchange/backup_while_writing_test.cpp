// Backups taken while other processes append to a table: every archive is sound for independent
// readers and restores a table whose records and memos are all readable.
#include "exchange/backup_archive.h"

#include "platform/dbf/table.h"
#include "platform/lha/lha_reader.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace costrel::exchange {
namespace {

TEST(BackupWhileWriting, EveryArchiveTestsSoundAndRestores)
{
    test::TempFolder data, backups, restored;
    dbf::createTable(data.path(), "parts",
                     dbf::TableDef{{{"NAME", dbf::FieldType::Character, 20, 0},
                                    {"N", dbf::FieldType::Numeric, 8, 0},
                                    {"NOTE", dbf::FieldType::Memo, 10, 0}},
                                   {}});
    data.write("notes.txt", "a file that is not a table");
    std::vector<std::unique_ptr<QProcess>> writers;
    for (const char* tag : {"a", "b", "c"}) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(DBF_PEER_PROCESS, {"append", data.path(), "parts", tag, "4000"});
        ASSERT_TRUE(writers.back()->waitForStarted());
    }
    auto writing = [&] {
        for (auto& w : writers)
            if (w->state() != QProcess::NotRunning)
                return true;
        return false;
    };
    int backupsTaken = 0;
    for (int round = 0; round < 5 || (writing() && round < 40); ++round) {
        const QString archive = backups.file(QStringLiteral("CWXData_%1.zip").arg(round));
        WriteBackupArchive(archive, data.path(), FilesToBackUp(data.path(), "CWXData"), {});
        ++backupsTaken;

        QProcess lhasa;
        lhasa.start("lhasa", {"t", archive});
        ASSERT_TRUE(lhasa.waitForFinished(60000));
        EXPECT_EQ(lhasa.exitCode(), 0)
            << lhasa.readAllStandardOutput().toStdString() << lhasa.readAllStandardError().toStdString();

        const QString into = restored.file(QString::number(round));
        QDir().mkpath(into);
        lha::LhaReader(archive).extractAll(into);
        dbf::Table t;
        t.open(into, "parts");
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.read(r);
            const QString name = t.text("NAME");
            ASSERT_TRUE(t.text("NOTE").startsWith(name + ' ')) << "record " << r << " of round " << round;
        }
    }
    for (auto& w : writers) {
        ASSERT_TRUE(w->waitForFinished(120000));
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
    }
    EXPECT_GE(backupsTaken, 5);
}

} // namespace
} // namespace costrel::exchange
