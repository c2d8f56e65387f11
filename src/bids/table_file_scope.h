#pragma once

#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <functional>
#include <string_view>
#include <vector>

namespace costrel::bids {

// Reads the named fields of every record of the file not flagged deleted, in record order; records
// appended through other handles of the file since its last look count too.
inline void ForEachRecord(dbf::Table& file, std::initializer_list<std::string_view> names,
                          const std::function<void(int recno, const std::vector<dbf::FieldValue>&)>& visit)
{
    file.refresh();
    std::vector<int> fields;
    for (std::string_view name : names)
        fields.push_back(file.field(name));
    std::vector<dbf::FieldValue> values;
    for (int r = 1; r <= file.recordCount(); ++r) {
        file.read(r);
        if (file.isDeleted())
            continue;
        file.readValues(fields, values);
        visit(r, values);
    }
}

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
