#pragma once

#include "platform/dbf/side_file.h"
#include "platform/dbf/table_header.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace costrel::dbf {

// Carries the side files of a table across one change of its records in place by this process: a
// change that left every byte a side file is read from as it was (its fields, the deletion flags when it
// names them, and the record count) leaves the side file exactly as a read of the table would make it
// again, so its head takes the table's new state instead of the next open reading the whole table.
//
// Only side files that match the table when the change begins are carried, and only when nobody else
// wrote to the table during the change: each write of the change must find the file as the write
// before it left it, and the change counter must be the one the change began from.
class SideFileCarry {
public:
    // Before a change of the table at tablePath (fields and offsets as in `header`), while its
    // records are claimed. `now` is the table's state read from the file. carries() tells whether any
    // side file can be carried.
    SideFileCarry(const QString& tablePath, const TableHeader& header, const TableState& now);
    bool carries() const;
    // Whether any side file lies beside the table at tablePath.
    static bool hasSideFiles(const QString& tablePath);

    // A record's bytes before the change and after it (for a record the change rewrote).
    void before(const char* record);
    void after(const char* record);
    // The table's stamp just before and just after one write of the change.
    void ownWrite(const FileStamp& before, const FileStamp& after);
    // After the last write of the change (the header's), while the table is still claimed: the
    // counter the header held before it and the table's state now. Restamps the side files that can
    // be carried; returns how many were.
    int restamp(std::uint32_t counterBefore, const TableState& now);

    // Bytes of a record a side file is read from.
    struct Range {
        int offset, length;
    };

private:
    struct Carried {
        QString path;
        std::vector<Range> ranges;
        bool intact = true;
    };
    QString tablePath_;
    TableState start_;
    std::optional<FileStamp> lastOwn_; // the stamp the last own write left; empty once another wrote
    std::vector<Carried> files_;
    std::vector<Range> watched_; // every carried file's ranges
    std::string kept_;           // a record's watched bytes before the change, at their offsets
};

} // namespace costrel::dbf
