#pragma once

#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::bids {

// The engine table of a component, opened for the scope when it was closed. Walks that read or
// write many rows go through the file rather than moving the component's cursor row by row.
class FileScope {
public:
    explicit FileScope(dataset::TableComponent& table) : table_(table), wasOpen_(table.isOpen())
    {
        if (!wasOpen_)
            table_.open();
    }
    ~FileScope()
    {
        if (!wasOpen_)
            table_.close();
    }
    FileScope(const FileScope&) = delete;
    FileScope& operator=(const FileScope&) = delete;
    dbf::Table& file() { return table_.engineTable(); }
    dataset::TableComponent& component() { return table_; }
    bool wasOpen() const { return wasOpen_; }

private:
    dataset::TableComponent& table_;
    bool wasOpen_;
};

} // namespace costrel::bids
