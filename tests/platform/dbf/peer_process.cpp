// A second process for the engine's tests:
//   dbf_peer_process append <folder> <table> <tag> <count>   appends count records (NAME = tag-i)
//   dbf_peer_process edit <folder> <table> <tag> <count>     rewrites records in place count times
//   dbf_peer_process hold <folder> <table> [exclusive]       holds the table open until stdin closes
//   dbf_peer_process hold-all <folder> <table>...            holds every table open, shared, the same way
//   dbf_peer_process hold-record <folder> <table> <recno>    holds one record locked the same way
//   dbf_peer_process killed-after-commit copy <folder> <from> <to>   killed once the copy's marker is written
//   dbf_peer_process killed-after-commit create <folder> <table>     the same for a create
//   dbf_peer_process killed-before-commit copy <folder> <from> <to>  killed with its new files staged
//   dbf_peer_process pause-at <step> <op> <folder> <table> [<source folder> <source>]
//       runs op (copy, move, pack, sort, empty) on the table; says "paused" the first time the change
//       reaches the step and goes on when a line comes on stdin; says "done" at the end
//   dbf_peer_process pause-at <step> rewrite <folder> <table> <field>
//       the same for a shared open's rewrite of every record that adds 1 to a number field
#include "platform/dbf/table.h"

#include <csignal>
#include <cstdint>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace costrel::dbf;

namespace {

int changePausedAt(int argc, char** argv)
{
    const std::string pauseAt = argv[2];
    const std::string op = argv[3];
    const QString folder = QString::fromLocal8Bit(argv[4]);
    const QString table = QString::fromLocal8Bit(argv[5]);
    bool paused = false;
    setMaintenanceStepHook([&](std::string_view step) {
        if (paused || step != pauseAt)
            return;
        paused = true;
        std::cout << "paused" << std::endl;
        std::string line;
        std::getline(std::cin, line);
    });
    try {
        if (op == "copy" && argc == 8)
            copyTable(QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[7]), folder, table);
        else if (op == "move" && argc == 8)
            moveTable(QString::fromLocal8Bit(argv[6]), QString::fromLocal8Bit(argv[7]), folder, table);
        else if (op == "pack")
            packTable(folder, table);
        else if (op == "sort")
            sortTable(folder, table, {SortKey{0, true}});
        else if (op == "empty")
            emptyTable(folder, table);
        else if (op == "rewrite" && argc == 7) {
            Table t;
            t.open(folder, table);
            const int field = t.field(argv[6]);
            t.rewriteRecords(1, t.recordCount(), [&] {
                t.setNumber(field, t.number(field) + 1);
                return true;
            });
        } else
            return 2;
    } catch (const DbfError& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    std::cout << (paused ? "done" : "not paused") << std::endl;
    return 0;
}

// Tells the test that the tables are held, then holds them until the test closes its input.
int holdUntilInputCloses()
{
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    if ((mode == "killed-after-commit" || mode == "killed-before-commit") && argc >= 5) {
        static const std::string killedAt = mode == "killed-after-commit" ? "committed" : "before commit";
        setMaintenanceStepHook([](std::string_view step) {
            if (step == killedAt)
                std::raise(SIGKILL);
        });
        const std::string op = argv[2];
        const QString folder = QString::fromLocal8Bit(argv[3]);
        if (op == "copy" && argc == 6)
            copyTable(folder, QString::fromLocal8Bit(argv[4]), folder, QString::fromLocal8Bit(argv[5]));
        else if (op == "create")
            createTable(
                folder, QString::fromLocal8Bit(argv[4]),
                TableDef{{{"NAME", FieldType::Character, 20, 0}, {"NOTE", FieldType::Memo, 10, 0}}, {}});
        return 3; // not killed
    }
    if (mode == "pause-at" && argc >= 6)
        return changePausedAt(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[2]);
    try {
        if (mode == "hold-all") {
            std::vector<std::unique_ptr<Table>> tables;
            for (int i = 3; i < argc; ++i) {
                tables.push_back(std::make_unique<Table>());
                tables.back()->open(folder, QString::fromLocal8Bit(argv[i]));
            }
            return holdUntilInputCloses();
        }
        const QString table = QString::fromLocal8Bit(argv[3]);
        Table t;
        const bool exclusive = mode == "hold" && argc == 5 && std::string(argv[4]) == "exclusive";
        t.open(folder, table, exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        // Every field follows from one counter, so that a reader can tell a record that is not whole.
        const auto fill = [&t](const QString& tag, int i) {
            const QString name = QStringLiteral("%1-%2").arg(tag).arg(i);
            t.setText("NAME", name);
            t.setInteger("N", i);
            if (t.fieldIndex("NOTE") >= 0) // values of several blocks, so that appends interleave
                t.setText("NOTE", (name + ' ').repeated(100));
            if (t.fieldIndex("FILL") >= 0) // a record across a page's end
                t.setText("FILL",
                          (name + '.')
                              .repeated(40)
                              .left(t.fields()[static_cast<std::size_t>(t.fieldIndex("FILL"))].width));
        };
        if (mode == "append" && argc == 6) {
            const QString tag = QString::fromLocal8Bit(argv[4]);
            const int count = std::stoi(argv[5]);
            for (int i = 1; i <= count; ++i) {
                t.clearBuffer();
                fill(tag, i);
                t.append();
            }
            return 0;
        }
        if (mode == "edit" && argc == 6) {
            const QString tag = QString::fromLocal8Bit(argv[4]);
            const int count = std::stoi(argv[5]);
            const int records = t.recordCount();
            for (int i = 1; i <= count && records > 0; ++i) {
                const int r = 1 + static_cast<int>((std::int64_t(i) * 7919) % records);
                try {
                    t.lockRecord(r);
                } catch (const DbfError& e) {
                    if (e.code() != ErrorCode::RecordLocked)
                        throw;
                    continue; // another editor has it
                }
                t.read(r);
                fill(tag, i);
                t.write();
                t.unlockRecord(r);
            }
            return 0;
        }
        if (mode == "hold")
            return holdUntilInputCloses();
        if (mode == "hold-record" && argc == 5) {
            t.lockRecord(std::stoi(argv[4]));
            return holdUntilInputCloses();
        }
    } catch (const DbfError& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 2;
}
