#include "platform/dataset/row_reads_aside.h"
#include "platform/dataset/same_file_aside.h"
#include "platform/dataset/table_component.h"
#include "platform/dataset/table_record.h"
#include "platform/dbf/dbf_error.h"

namespace costrel::dataset {

std::optional<std::vector<int>> TableComponent::filteredAside()
{
    const std::function<void()>& between = RowReadsAside::between();
    if (!between || !filtered_ || masterSource_ || !largeFile() || table_.mode() == dbf::OpenMode::Exclusive)
        return std::nullopt;
    // Another open of the file passes every record through a filter of its own, so that the rows
    // shown meanwhile (a grid painting them from this component's table) stay as they are.
    Filter filter = Filter::compile(filterText_, fields_);
    const int count = table_.recordCount();
    std::vector<int> passed;
    bool sameFile = false;
    try {
        sameFile = readSameFileAside(
            table_, count,
            [&](dbf::Table& other) {
                const TableRecord record(other);
                other.forEachRecord(1, count, [&] {
                    if (!other.isDeleted() && filter.matches(record))
                        passed.push_back(other.recno());
                });
            },
            between);
    } catch (const dbf::DbfError&) {
        return std::nullopt; // read in place, which tells what is wrong
    }
    if (!sameFile || !isOpen())
        return std::nullopt;
    return passed;
}

} // namespace costrel::dataset
