/*
 * Puts an assembly's catalog members into an estimate. candidates chooses which records to visit:
 * an index's list, or every record. liveLines gathers the assembly's live lines from a line file,
 * keyed by item id. forEachLiveItem walks the catalog records those ids name, and liveRates maps
 * rate ids to rates. AddAssemblyToEstimate refuses an assembly already present, then collects the
 * part members and the labor members in memory. Only after MembersFitTheirFields accepts them all
 * does it append them through the writer, ending with a header row when the assembly goes in as a
 * single item.
 */
#include "estimates/assembly_insertion.h"

#include "catalog/file_scan.h"
#include "costing/estimate_sums.h"
#include "data/estimate_data.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimate_item_writer.h"
#include "estimates/estimate_items_view.h"
#include "platform/dbf/field.h"
#include "platform/money/cents.h"

#include <algorithm>
#include <cmath>

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace costrel::estimates {

namespace {

// The records to look at: those the index lists for the keys, or the whole file.
std::vector<int> candidates(dbf::Table& file, KeyRecordIndex* index, const std::unordered_set<RecordId>& keys)
{
    // The callers re-test each record's key and deletion flags, so the index only narrows the scan
    // and never decides a match by itself.
    if (index)
        return index->recordsOf(file, keys);
    // Record numbers start at 1: a file of three records gives {1, 2, 3}.
    std::vector<int> all(static_cast<size_t>(file.recordCount()));
    for (int r = 1; r <= file.recordCount(); ++r)
        all[static_cast<size_t>(r - 1)] = r;
    return all;
}

// The first live line of each item of one assembly in a line file (iparts.dbf or ilabor.dbf).
std::unordered_map<RecordId, MemberLine> liveLines(const dataset::TableComponent& lines,
                                                   const char* itemField, const char* qtyField, bool lengths,
                                                   RecordId assyId, KeyRecordIndex* index)
{
    std::unordered_map<RecordId, MemberLine> found;
    if (!lines.isOpen())
        return found;
    dbf::Table file = catalog::OpenFileOf(lines);
    // The order fixes the slots of v: 0 ASSYID, 1 DELETEDX, 2 the item id, 3 the quantity, and 4
    // to 6 FEET, INCHES and METERS only when lengths is set.
    std::vector<int> fields{file.field("ASSYID"), file.field("DELETEDX"), file.field(itemField),
                            file.field(qtyField)};
    if (lengths)
        fields.insert(fields.end(), {file.field("FEET"), file.field("INCHES"), file.field("METERS")});
    const int assyField = fields[0];
    std::vector<dbf::FieldValue> v;
    for (int r : candidates(file, index, {assyId})) {
        file.read(r);
        // The assembly id is tested on the record alone, before the fuller readValues, so a scan
        // of the whole file reads every field only for this assembly's lines.
        if (file.isDeleted() || file.integer(assyField) != assyId)
            continue;
        file.readValues(fields, v);
        // A line whose DELETEDX flag is set counts as removed, even though the file has not marked
        // the record deleted.
        if (v[1].boolean)
            continue;
        MemberLine line;
        line.qty = v[3].number;
        if (lengths) {
            line.feet = v[4].number;
            line.inches = v[5].number;
            line.meters = v[6].number;
        }
        // emplace keeps the first live line of an item, so a second line for the same item in this
        // assembly is dropped.
        found.emplace(v[2].integer, line);
    }
    return found;
}

// Calls take(file) for each live catalog record whose key is one of the wanted ids, in file order.
template <typename Take>
void forEachLiveItem(const dataset::TableComponent& items, const char* keyField,
                     const std::unordered_map<RecordId, MemberLine>& wanted, KeyRecordIndex* index, Take take)
{
    // With nothing wanted or the file closed, take is never called and no members come from this
    // file.
    if (wanted.empty() || !items.isOpen())
        return;
    dbf::Table file = catalog::OpenFileOf(items);
    const int key = file.field(keyField);
    const int deleted = file.field("DELETEDX");
    std::unordered_set<RecordId> keys;
    for (const auto& [id, line] : wanted)
        keys.insert(id);
    for (int r : candidates(file, index, keys)) {
        file.read(r);
        // There are three ways out: the file's deletion mark, a key outside the wanted ids, and
        // the DELETEDX flag.
        if (file.isDeleted() || !wanted.contains(file.integer(key)) || file.boolean(deleted))
            continue;
        // A false from take ends the walk. The labor callback uses this to leave out an item
        // without a rate and every labor item after it.
        if (!take(file))
            return;
    }
}

// RATE of every live labor rate, by RATEID.
std::unordered_map<RecordId, double> liveRates(const dataset::TableComponent& rates)
{
    std::unordered_map<RecordId, double> found;
    if (!rates.isOpen())
        return found;
    dbf::Table file = catalog::OpenFileOf(rates);
    // Rates are always read from the whole file, with no index.
    for (int r = 1; r <= file.recordCount(); ++r) {
        file.read(r);
        // emplace keeps the first live rate when a RATEID repeats.
        if (!file.isDeleted() && !file.boolean("DELETEDX"))
            found.emplace(file.integer("RATEID"), file.number("RATE"));
    }
    return found;
}

} // namespace

bool MembersFitTheirFields(const std::vector<EstimateItemValues>& members)
{
    // The quantity field is numeric, 20 wide with 6 decimals. Each member's quantity is tested
    // against it, and so is a bound on the amount of them all.
    const dbf::FieldDef quantityField{"QTY", dbf::FieldType::Numeric, 20, 6};
    double costBound = 0;
    for (const EstimateItemValues& v : members) {
        if (!dbf::numberFits(quantityField, v.qty))
            return false;
        // The length factor is never below 1, so a member without lengths counts once. Example:
        // qty 2, price 10, hours 1 at rate 30, 3 feet 6 inches gives factor max(1, 3.5, 0) = 3.5,
        // and 2 × (10 + 30) × 3.5 = 280 is added to the bound.
        const double length =
            std::max({1.0, std::fabs(v.feet) + std::fabs(v.inches) / 12, std::fabs(v.meters)});
        costBound += std::fabs(v.qty) * (std::fabs(v.price) + std::fabs(v.hours * v.rate)) * length;
    }
    return dbf::numberFits(quantityField, costBound);
}

bool AssemblyInEstimate(EstimateItemIndex& index, RecordId pid, RecordId assyId)
{
    // Any live row with the same ASSYID counts, so free member rows and a single-item header
    // refuse the assembly alike.
    for (const EstimateItemRow& row : ReadEstimateRows(index, pid))
        if (!row.deleted && row.assyId == assyId)
            return true;
    return false;
}

AssemblyInsertResult AddAssemblyToEstimate(data::TEstimateData& data, EstimateItemIndex& index,
                                           EstimateItemWriter& writer, const AssemblyInsertion& insertion,
                                           AssemblyRecordIndexes* indexes)
{
    AssemblyInsertResult result;
    const AssemblyRef& assembly = insertion.assembly;
    // A refusal returns with only refused set, before any file is read.
    if (AssemblyInEstimate(index, assembly.pid, assembly.assyId)) {
        result.refused = true;
        return result;
    }
    // Every member is read before any is written: a quantity that makes a member (or the header's
    // price) too large for its field inserts nothing.
    std::vector<EstimateItemValues> members;
    const auto partLines = liveLines(data.IPartsTable2, "PARTID", "QTY", true, assembly.assyId,
                                     indexes ? &indexes->partLines : nullptr);
    forEachLiveItem(data.PartsTable2, "PARTID", partLines, indexes ? &indexes->parts : nullptr,
                    [&](const dbf::Table& file) {
                        const CatalogPart part = ReadCatalogPart(file);
                        const auto line = partLines.find(part.partId);
                        members.push_back(PartMemberValues(part, line->second, insertion.quantity, assembly));
                        ++result.partMembers;
                        return true;
                    });

    const auto laborLines = liveLines(data.ILaborTable2, "LABORID", "HOURS", false, assembly.assyId,
                                      indexes ? &indexes->laborLines : nullptr);
    // The rates file is read only when the assembly has labor lines.
    const auto rates =
        laborLines.empty() ? std::unordered_map<RecordId, double>{} : liveRates(data.RatesTable2);
    forEachLiveItem(data.LaborTable2, "LABORID", laborLines, indexes ? &indexes->labor : nullptr,
                    [&](const dbf::Table& file) {
                        const CatalogLabor labor = ReadCatalogLabor(file);
                        const auto rate = rates.find(labor.rateId);
                        // A labor item whose rate id has no live rate sets laborShortfall.
                        // Returning false leaves out this item and the labor items after it in
                        // file order, while the parts already collected stay.
                        if (rate == rates.end()) {
                            result.laborShortfall = true;
                            return false;
                        }
                        const auto line = laborLines.find(labor.laborId);
                        members.push_back(LaborMemberValues(labor, line->second, rate->second,
                                                            insertion.quantity, assembly));
                        ++result.laborMembers;
                        return true;
                    });

    // The test runs before any write. result is reset so the counts read zero and only tooLarge is
    // set.
    if (!MembersFitTheirFields(members)) {
        result = {};
        result.tooLarge = true;
        return result;
    }
    // lastEstId ends as the id of the last member appended. It stays 0 when there are no members
    // and no header.
    for (const EstimateItemValues& member : members)
        result.lastEstId = writer.AppendEstimateItem(member);

    if (assembly.single) {
        // The members as stored, read back through the index: the sums a refresh will find.
        const std::vector<EstimateItemRow> rows = ReadEstimateRows(index, assembly.pid);
        const CostAndWeight sums = SumAssemblyCostAndWeight(rows, assembly.pid, assembly.assyId);
        // The header's price is the stored members' cost rounded to cents, and its id replaces
        // lastEstId.
        result.lastEstId = writer.AppendEstimateItem(
            AssemblyHeaderValues(assembly, money::RoundCents(sums.cost), sums.weight, insertion.shownRows));
        result.headerWritten = true;
    }
    return result;
}

} // namespace costrel::estimates
