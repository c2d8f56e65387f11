/*
 * Builds one estimate's item rows in the order a sort choice names, all in memory: it takes the
 * index's record numbers for the estimate, keeps the live ones, turns the chosen order's keys from
 * copy field numbers into fields of the items file by name, then sorts the record numbers and
 * reads the rows in that order.
 */
#include "reports/sorted_estimate_items.h"

#include "bids/table_file_scope.h"
#include "data/estimate_data.h"
#include "estimates/estimate_item_index.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "reports/estimate_copy.h"

namespace costrel::reports {

namespace {

// The sort order's keys as fields of the items file: each copy field by its name.
std::vector<dbf::SortKey> ItemFileKeys(data::TEstimateData& data, const std::vector<data::SortKeySpec>& keys,
                                       const dbf::Table& items)
{
    bids::FileScope copy(data.CestTable);
    const std::vector<dbf::FieldDef>& fields = copy.file().fields();
    std::vector<dbf::SortKey> result;
    for (const data::SortKeySpec& key : keys) {
        // Key field numbers count from 1; a key numbered 0 or past the copy's last field is
        // dropped, and so is one whose name the items file lacks.
        if (key.fieldNumber <= 0 || key.fieldNumber > static_cast<int>(fields.size()))
            continue;
        const int field = items.fieldIndex(fields[size_t(key.fieldNumber - 1)].name);
        if (field >= 0)
            result.push_back({field, key.descending});
    }
    return result;
}

} // namespace

std::vector<bids::LineListItem> SortedEstimateItems(EstimateCopy& copy, data::TEstimateData& data,
                                                    estimates::EstimateItemIndex& index, std::int64_t pid,
                                                    int sortChoice)
{
    dbf::Table& file = index.walker()->engineTable();
    const int pidField = file.field("PID"), deletedField = file.field("DELETEDX");
    std::vector<int> records;
    for (int recno : index.recordsOf(pid)) {
        file.read(recno);
        // Each record the index gives is read again and kept only if it is not deleted, still
        // carries this pid and has DELETEDX off.
        if (!file.isDeleted() && file.integer(pidField) == pid && !file.boolean(deletedField))
            records.push_back(recno);
    }
    if (sortChoice > 0) {
        if (const auto keys = copy.NamedOrderKeys(copy.SortIdentityOfChoice(sortChoice)))
            records = dbf::sortRecords(file, records, ItemFileKeys(data, *keys, file));
    }
    return bids::ReadLineListItems(file, records);
}

} // namespace costrel::reports
