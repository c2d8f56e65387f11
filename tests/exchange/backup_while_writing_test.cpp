// Backups taken while other processes append to a table and rewrite its records in place: every
// archive is sound for independent readers and restores a table whose every record is whole (all its
// fields, its memo included, follow from one counter).
#include "exchange/backup_archive.h"

#include "platform/dbf/table.h"
#include "platform/lha/lha_reader.h"
#include "support/dbf_rows.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace costrel::exchange {
namespace {

// Empty when the record's fields are those one writer's counter gives (see dbf_peer_process).
QString NotWhole(const QString& name, qint64 n, const QString& note, const QString& fill)
{
    if (name.section('-', 1).toLongLong() != n)
        return QStringLiteral("N %1 beside NAME %2").arg(n).arg(name);
    if (note.trimmed() != (name + ' ').repeated(100).trimmed()) // readers differ on trailing blanks
        return QStringLiteral("the memo of %1 ends %2 (%3 characters)")
            .arg(name, note.right(40))
            .arg(note.size());
    if (fill != (name + '.').repeated(40).left(240).trimmed())
        return QStringLiteral("FILL of %1 is %2").arg(name, fill.left(40));
    return {};
}

TEST(BackupWhileWriting, EveryArchiveTestsSoundAndRestores)
{
    test::TempFolder data, backups, restored;
    dbf::createTable(data.path(), "parts",
                     dbf::TableDef{{{"NAME", dbf::FieldType::Character, 20, 0},
                                    {"N", dbf::FieldType::Numeric, 8, 0},
                                    {"NOTE", dbf::FieldType::Memo, 10, 0},
                                    {"FILL", dbf::FieldType::Character, 240, 0}},
                                   {}});
    data.write("notes.txt", "a file that is not a table");
    // Records for the editors to rewrite.
    ASSERT_EQ(QProcess::execute(DBF_PEER_PROCESS, {"append", data.path(), "parts", "s", "300"}), 0);
    std::vector<std::unique_ptr<QProcess>> writers;
    const QList<QStringList> work{{"append", "a", "4000"},
                                  {"append", "b", "4000"},
                                  {"append", "c", "4000"},
                                  {"edit", "x", "3000"},
                                  {"edit", "y", "3000"}};
    for (const QStringList& w : work) {
        writers.push_back(std::make_unique<QProcess>());
        writers.back()->start(DBF_PEER_PROCESS, {w[0], data.path(), "parts", w[1], w[2]});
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
        ASSERT_GE(t.recordCount(), 300);
        for (int r = 1; r <= t.recordCount(); ++r) {
            t.read(r);
            const QString problem = NotWhole(t.text("NAME"), t.integer("N"), t.text("NOTE"), t.text("FILL"));
            ASSERT_TRUE(problem.isEmpty())
                << "record " << r << " of round " << round << ": " << problem.toStdString();
        }
        const QList<QVariantMap> rows = test::dbfRows(t.filePath());
        ASSERT_EQ(rows.size(), t.recordCount());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QVariantMap& row = rows[r];
            // dbfread counts a dBASE IV memo's length from after its 8-byte head, which the length
            // includes: it gives up to 8 bytes more than the value (fewer when the memo is the
            // file's last), so only the value's own length is compared.
            const QString name = row["NAME"].toString();
            const QString note = row["NOTE"].toString().left((name + ' ').repeated(100).trimmed().size());
            const QString problem = NotWhole(name, row["N"].toLongLong(), note, row["FILL"].toString());
            ASSERT_TRUE(problem.isEmpty())
                << "dbfread, record " << r + 1 << " of round " << round << ": " << problem.toStdString();
        }
    }
    for (auto& w : writers) {
        ASSERT_TRUE(w->waitForFinished(120000));
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
    }
    EXPECT_GE(backupsTaken, 5);
}

// A table no one writes is read from its file; one written while it is read is read again, from a copy
// taken after the write: the archive holds it as it stood at one moment, never half of each.
TEST(BackupWhileWriting, ATableWrittenWhileItIsReadIsTakenAgainAtOneMoment)
{
    test::TempFolder data, backups, restored;
    const dbf::TableDef def{
        {{"N", dbf::FieldType::Numeric, 8, 0}, {"FILL", dbf::FieldType::Character, 240, 0}}, {}};
    dbf::createTable(data.path(), "parts", def);
    dbf::createTable(data.path(), "labor", def);
    for (const char* name : {"parts", "labor"}) {
        dbf::Table t;
        t.open(data.path(), name);
        // Several blocks of the archive's reads, so the write below falls between two of them.
        for (int r = 1; r <= 6000; ++r) {
            t.clearBuffer();
            t.setInteger("N", r);
            t.setText("FILL", QString(200, QChar(u'a' + r % 26)));
            t.append();
        }
    }
    bool written = false;
    const QString archive = backups.file("CWXData_1.zip");
    WriteBackupArchive(archive, data.path(), {"labor.dbf", "parts.dbf"}, {}, [&](qint64 done, qint64) {
        // Half way through parts.dbf (labor.dbf comes first), its first and last records change.
        if (!written && done > 2'000'000) {
            dbf::Table t;
            t.open(data.path(), "parts");
            for (int r : {1, 6000}) {
                t.read(r);
                t.setInteger("N", -r);
                t.write();
            }
            written = true;
        }
        return true;
    });
    ASSERT_TRUE(written);
    // The entry written again in place of the first: an independent reader finds the archive sound.
    QProcess lhasa;
    lhasa.start("lhasa", {"t", archive});
    ASSERT_TRUE(lhasa.waitForFinished(60000));
    EXPECT_EQ(lhasa.exitCode(), 0) << lhasa.readAllStandardOutput().toStdString();
    lha::LhaReader(archive).extractAll(restored.path());
    for (const char* name : {"parts", "labor"}) {
        const bool changed = QString(name) == "parts";
        const QList<QVariantMap> rows = test::dbfRows(restored.file(QString(name) + ".dbf"));
        ASSERT_EQ(rows.size(), 6000) << name;
        EXPECT_EQ(rows.front()["N"].toLongLong(), changed ? -1 : 1) << name;
        EXPECT_EQ(rows.back()["N"].toLongLong(), changed ? -6000 : 6000) << name;
        EXPECT_EQ(rows[2999]["N"].toLongLong(), 3000) << name;
    }
}

} // namespace
} // namespace costrel::exchange
