/*
 * Reads what the bid summary prints straight from the dbf files, one walk per table through
 * FileScope, keeping only the bid's records whose DELETEDX is false. Estimate links are read
 * first, and their descriptions are filled in by a second walk of the projects file. Section,
 * location and rate rows are stable-sorted by name or by rate, and the other items come from
 * ReadBidOtherItems, ordered by OrderOtherItems.
 */
#include "bids/bid_summary_rows.h"

#include "bids/table_file_scope.h"
#include "data/estimate_data.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace costrel::bids {

namespace {

// withTaxable picks the longer field list, and v follows the list's order, so v[5] and v[6] exist
// only then; location rows keep their taxable amounts at zero.
std::vector<BidSumRow> ReadSumRows(dataset::TableComponent& table, RecordId bidId, bool withTaxable)
{
    std::vector<BidSumRow> rows;
    FileScope scope(table);
    dbf::Table& file = scope.file();
    auto add = [&](const std::vector<dbf::FieldValue>& v) {
        if (v[0].integer != bidId || v[1].boolean)
            return;
        BidSumRow row{v[2].text.trimmed(), v[3].number, v[4].number, 0, 0};
        if (withTaxable) {
            row.taxableMaterial = v[5].number;
            row.taxableLabor = v[6].number;
        }
        rows.push_back(std::move(row));
    };
    if (withTaxable)
        ForEachRecord(file, {"BIDID", "DELETEDX", "MATSDESC", "LABORSUM", "MATSSUM", "MTAXAMT", "LTAXAMT"},
                      [&](int, const auto& v) { add(v); });
    else
        ForEachRecord(file, {"BIDID", "DELETEDX", "MATSDESC", "LABORSUM", "MATSSUM"},
                      [&](int, const auto& v) { add(v); });
    // Names are compared as trimmed QStrings, and records with equal names keep their file order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const BidSumRow& a, const BidSumRow& b) { return a.name < b.name; });
    return rows;
}

} // namespace

void OrderOtherItems(std::vector<BidOtherItem>& items, int order)
{
    // OtherUnsorted, or any value other than the two sorts, leaves the items in the order read.
    if (order == OtherByType)
        std::stable_sort(items.begin(), items.end(),
                         [](const BidOtherItem& a, const BidOtherItem& b) { return a.type < b.type; });
    else if (order == OtherByDesc)
        std::stable_sort(items.begin(), items.end(), [](const BidOtherItem& a, const BidOtherItem& b) {
            // As the DESC tag orders: UPPER(DESC) of the stored text, leading blanks included.
            return a.storedDesc.toUpper() < b.storedDesc.toUpper();
        });
}

BidSummaryRows ReadBidSummaryRows(data::TEstimateData& data, RecordId bidId, int otherOrder)
{
    BidSummaryRows rows;
    // An entry stays empty until the projects walk finds its PID, and only the first record found
    // sets it.
    std::unordered_map<RecordId, std::optional<QString>> descOf;
    {
        FileScope scope(data.IProjectTable2);
        ForEachRecord(scope.file(), {"BIDID", "DELETEDX", "PID", "MATCOST", "LABORCOST"},
                      [&](int, const auto& v) {
                          if (v[0].integer != bidId || v[1].boolean)
                              return;
                          // try_emplace keeps one map entry per PID while every link still adds a
                          // line, so an estimate linked twice is listed twice.
                          descOf.try_emplace(v[2].integer);
                          rows.estimates.push_back({v[2].integer, QString(), v[3].number, v[4].number});
                      });
    }
    // The projects walk is skipped when the bid has no live links.
    if (!descOf.empty()) {
        FileScope scope(data.ProjectsTable2);
        ForEachRecord(scope.file(), {"PID", "DESC"}, [&](int, const auto& v) {
            auto it = descOf.find(v[0].integer);
            if (it != descOf.end() && !it->second)
                it->second = v[1].text.trimmed();
        });
    }
    for (BidEstimateLine& line : rows.estimates) {
        // Every line's PID was put into descOf at the link walk, so operator[] never adds an entry
        // here.
        const std::optional<QString>& desc = descOf[line.pid];
        // A PID with no projects record prints as "Unknown"; the projects walk does not read
        // DELETEDX, so a soft-deleted estimate still shows its description.
        line.desc = desc ? *desc : QStringLiteral("Unknown");
    }

    rows.sections = ReadSumRows(data.MatssumTable, bidId, true);
    rows.locations = ReadSumRows(data.LocssumTable, bidId, false);
    {
        FileScope scope(data.HourssumTable);
        ForEachRecord(scope.file(), {"BIDID", "DELETEDX", "RATEDESC", "RATE", "HOURSSUM"},
                      [&](int, const auto& v) {
                          if (v[0].integer == bidId && !v[1].boolean)
                              rows.rates.push_back({v[2].text.trimmed(), v[3].number, v[4].number});
                      });
        // Rates are sorted numerically, and equal rates keep their file order.
        std::stable_sort(rows.rates.begin(), rows.rates.end(),
                         [](const BidRateRow& a, const BidRateRow& b) { return a.rate < b.rate; });
    }
    rows.others = ReadBidOtherItems(data, bidId);
    OrderOtherItems(rows.others, otherOrder);
    return rows;
}

} // namespace costrel::bids
