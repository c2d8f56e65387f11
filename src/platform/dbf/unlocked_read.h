#pragma once

#include "platform/dbf/file_handle.h"
#include "platform/dbf/table_header.h"

#include <QString>

#include <functional>

namespace costrel::dbf {

// What a read of a table without opening it saw: the file's stamp taken before the read, and its
// header. What was read holds only while the file's stamp and change counter are still these.
struct UnlockedRead {
    FileStamp stamp;
    TableHeader header;
    int records = 0; // read, all that the header counts and the file holds
};

// Reads every stored record of a table's file in file order, a block at a time (record i of a block at
// bytes + i * header.recordLength; byte 0 of a record is its deletion flag), without opening it as a
// Table: no lock is taken, so it can run on another thread beside the program's own opens, which a lock
// of its own would refuse an exclusive open. Throws DbfError as an open or read of the file would.
using UnlockedBlockVisitor =
    std::function<void(const TableHeader& header, int first, int count, const char* bytes)>;
UnlockedRead readRecordsUnlocked(const QString& path, const UnlockedBlockVisitor& visit);

} // namespace costrel::dbf
