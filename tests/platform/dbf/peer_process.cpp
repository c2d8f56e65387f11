// A second process for the engine's tests:
//   dbf_peer_process append <folder> <table> <tag> <count>   appends count records (NAME = tag-i)
//   dbf_peer_process hold <folder> <table> [exclusive]       holds the table open until stdin closes
#include "platform/dbf/table.h"

#include <cstdio>
#include <iostream>
#include <string>

using namespace costrel::dbf;

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const std::string mode = argv[1];
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString table = QString::fromLocal8Bit(argv[3]);
    try {
        Table t;
        const bool exclusive = mode == "hold" && argc == 5 && std::string(argv[4]) == "exclusive";
        t.open(folder, table, exclusive ? OpenMode::Exclusive : OpenMode::Shared);
        if (mode == "append" && argc == 6) {
            const QString tag = QString::fromLocal8Bit(argv[4]);
            const int count = std::stoi(argv[5]);
            for (int i = 1; i <= count; ++i) {
                t.clearBuffer();
                t.setText("NAME", QStringLiteral("%1-%2").arg(tag).arg(i));
                t.setInteger("N", i);
                if (t.fieldIndex("NOTE") >= 0) // values of several blocks, so that appends interleave
                    t.setText("NOTE", QStringLiteral("%1-%2 ").arg(tag).arg(i).repeated(100));
                t.append();
            }
            return 0;
        }
        if (mode == "hold") {
            std::cout << "ready" << std::endl;
            std::string line;
            std::getline(std::cin, line);
            return 0;
        }
    } catch (const DbfError& e) {
        std::cerr << e.what() << std::endl;
        return 1;
    }
    return 2;
}
