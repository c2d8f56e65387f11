#include "estimates/catalog_adding.h"

#include "catalog/file_scan.h"
#include "estimates/estimate_item_writer.h"
#include "platform/dataset/table_component.h"

#include <algorithm>
#include <unordered_map>

namespace costrel::estimates {

namespace {

// The live rates by RATEID, read once for a whole "Add all".
std::unordered_map<RecordId, double> liveRateMap(const dataset::TableComponent& rates)
{
    std::unordered_map<RecordId, double> found;
    if (!rates.isOpen())
        return found;
    dbf::Table file = catalog::OpenFileOf(rates);
    const int id = file.field("RATEID");
    const int rate = file.field("RATE");
    const int deleted = file.field("DELETEDX");
    for (int r = 1; r <= file.recordCount(); ++r) {
        file.read(r);
        if (!file.isDeleted() && !file.boolean(deleted))
            found.emplace(file.integer(id), file.number(rate));
    }
    return found;
}

// Reads the rows the view shows, from its first and at most limit of them, through a private cursor
// on its file, so that the grid's cursor and its scroll follow-ups stay still; add returns the code
// it wrote, or a null text when it skipped the row.
template <typename Add>
int walkView(const dataset::TableComponent& view, int limit, const AddProgress& progress, Add add)
{
    if (!view.isOpen())
        return 0;
    const std::vector<int> records = view.visibleRecords();
    const int total = std::min(limit, static_cast<int>(records.size()));
    dbf::Table file = catalog::OpenFileOf(view);
    int written = 0;
    for (int done = 0; done < total; ++done) {
        file.read(records[static_cast<size_t>(done)]);
        const QString code = add(file);
        if (!code.isNull())
            ++written;
        if (progress)
            progress(done + 1, total, code);
    }
    return written;
}

} // namespace

std::optional<double> LaborRateOf(const dataset::TableComponent& rates, RecordId rateId)
{
    const auto all = liveRateMap(rates);
    const auto found = all.find(rateId);
    if (found == all.end())
        return std::nullopt;
    return found->second;
}

int AddAllParts(const dataset::TableComponent& parts, int limit, RecordId pid, EstimateItemWriter& writer,
                const AddProgress& progress)
{
    return walkView(parts, limit, progress, [&](const dbf::Table& file) {
        const CatalogPart part = ReadCatalogPart(file);
        writer.AppendEstimateItem(PartItemValues(part, pid, AddWay::AddAll));
        return part.code.isNull() ? QStringLiteral("") : part.code;
    });
}

int AddAllLabor(const dataset::TableComponent& labor, const dataset::TableComponent& rates, int limit,
                RecordId pid, EstimateItemWriter& writer, const AddProgress& progress)
{
    const auto rateMap = liveRateMap(rates);
    return walkView(labor, limit, progress, [&](const dbf::Table& file) {
        const CatalogLabor item = ReadCatalogLabor(file);
        const auto rate = rateMap.find(item.rateId);
        if (rate == rateMap.end())
            return QString();
        writer.AppendEstimateItem(LaborItemValues(item, rate->second, pid, AddWay::AddAll));
        return item.code.isNull() ? QStringLiteral("") : item.code;
    });
}

} // namespace costrel::estimates
