#include "bids/bid_sums.h"

#include "bids/table_file_scope.h"
#include "costing/line_cost.h"
#include "data/estimate_data.h"
#include "estimates/estimate_item_index.h"
#include "estimates/estimate_row_reader.h"
#include "platform/money/cents.h"
#include "platform/money/exact.h"
#include "platform/money/share_out.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <unordered_map>

namespace costrel::bids {

namespace {

using estimates::EstimateRowKind;

// The bid's live links: PID -> record number of the first live link.
std::unordered_map<std::int64_t, int> LiveLinks(dbf::Table& links, RecordId bidId)
{
    std::unordered_map<std::int64_t, int> byPid;
    ForEachRecord(links, {"BIDID", "PID", "DELETEDX"}, [&](int r, const auto& v) {
        if (v[0].integer == bidId && !v[2].boolean)
            byPid.try_emplace(v[1].integer, r);
    });
    return byPid;
}

struct LiveEstimate {
    std::int64_t pid = 0;
    QString desc; // trimmed, to name the estimate in a refusal
};

// The live estimates among the linked ones, in projects.dbf record order.
std::vector<LiveEstimate> LiveEstimates(dbf::Table& projects,
                                        const std::unordered_map<std::int64_t, int>& linked)
{
    std::vector<LiveEstimate> found;
    if (linked.empty())
        return found;
    ForEachRecord(projects, {"PID", "DELETEDX", "DESC"}, [&](int, const auto& v) {
        if (!v[1].boolean && linked.contains(v[0].integer) &&
            std::none_of(found.begin(), found.end(),
                         [&](const LiveEstimate& e) { return e.pid == v[0].integer; }))
            found.push_back({v[0].integer, v[2].text.trimmed()});
    });
    return found;
}

// sum += amount, the sum named when it would pass what cents hold.
void Grow(money::Cents& sum, money::Cents amount, const QString& what)
{
    try {
        money::AddTo(sum, amount);
    } catch (const money::OutOfRange& e) {
        throw e.In(what.toStdString());
    }
}

// One estimate item as the sums read it.
struct SumItem {
    estimates::EstimateItemRow row;
    bool taxable = false;
    RecordId laborId = 0;
    QString section;  // as stored, for the walk order
    QString location; // as stored
    QString desc;     // trimmed, to name the line in a refusal
};

std::vector<SumItem> ReadItems(estimates::EstimateItemIndex& index, std::int64_t pid)
{
    std::vector<SumItem> items;
    const std::vector<int> records = index.recordsOf(pid);
    if (records.empty())
        return items;
    dbf::Table& file = index.walker()->engineTable();
    std::vector<int> fields = estimates::EstimateRowFields(file);
    fields.insert(fields.end(), {file.field("S3"), file.field("LABORID"), file.field("SECTION"),
                                 file.field("LOCATION"), file.field("DESC")});
    std::vector<dbf::FieldValue> v;
    items.reserve(records.size());
    for (int recno : records) {
        file.read(recno);
        if (file.isDeleted())
            continue;
        file.readValues(fields, v);
        if (v[4].boolean || v[0].integer != pid)
            continue;
        SumItem item;
        item.row = estimates::EstimateRowFrom(v);
        constexpr int own = estimates::EstimateRowFieldCount; // this reader's fields follow the row's
        item.taxable = v[own + 0].boolean;
        item.laborId = v[own + 1].integer;
        item.section = v[own + 2].text;
        item.location = v[own + 3].text;
        item.desc = v[own + 4].text.trimmed();
        items.push_back(std::move(item));
    }
    // The walk order is that of the SECTION tag: by section, then by record.
    std::stable_sort(items.begin(), items.end(),
                     [](const SumItem& a, const SumItem& b) { return a.section < b.section; });
    return items;
}

// What a line works out, the line named when its figures are beyond what cents hold.
template <typename Work> auto Named(const SumItem& item, Work work)
{
    try {
        return work();
    } catch (const money::OutOfRange& e) {
        throw e.In("line \"" + item.desc.toStdString() + "\"");
    }
}

// The quantity of each assembly's members: the header met first in walk order gives it.
using HeaderQuantities = std::unordered_map<std::int64_t, double>;

HeaderQuantities HeaderQuantitiesOf(const std::vector<SumItem>& items)
{
    HeaderQuantities headerQty;
    for (const SumItem& item : items)
        if (estimates::RowKindOf(item.row.s4, item.row.s5) == EstimateRowKind::AssemblyHeader &&
            item.row.assyId > 0)
            headerQty.try_emplace(item.row.assyId, item.row.line.qty);
    return headerQty;
}

// The cents each item adds. A free item adds its line's cents. The members of an assembly with a
// header together add the cents of the header's line (AssemblyLineOf): its material share is
// shared out over the part members and its labor share over the labor members by their exact
// amounts in all the assemblies, so each section, location and rate still gets its members' part
// and a member whose amount is whole cents shows them.
std::vector<money::Cents> ItemCents(const std::vector<SumItem>& items, const HeaderQuantities& headerQty)
{
    std::vector<money::Cents> cents(items.size(), 0);
    std::map<std::int64_t, std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < items.size(); ++i) {
        estimates::LineInputs line = items[i].row.line;
        line.tType = 0; // every per-item line costs quantity x price here
        estimates::LineCostState state;
        cents[i] = Named(items[i], [&] { return estimates::LineCents(line, state); });
        if (estimates::RowKindOf(items[i].row.s4, items[i].row.s5) == EstimateRowKind::AssemblyMember)
            members[items[i].row.assyId].push_back(i);
    }
    for (const auto& [assyId, rows] : members) {
        const auto header = headerQty.find(assyId);
        if (header == headerQty.end())
            continue; // without a header a member counts as its own line (quantity x 1)
        const money::Exact assemblies = money::Exact::OfFigure(header->second);
        std::vector<std::size_t> parts, labors;
        std::vector<money::Exact> partValues, laborValues;
        estimates::AssemblyCost perAssembly;
        for (std::size_t i : rows) {
            estimates::LineInputs line = items[i].row.line;
            line.tType = 0;
            estimates::LineCostState state;
            const money::Exact amount = Named(items[i], [&] { return estimates::LineExact(line, state); });
            (line.isPart ? perAssembly.material : perAssembly.labor) += amount;
            (line.isPart ? parts : labors).push_back(i);
            (line.isPart ? partValues : laborValues).push_back(assemblies * amount);
        }
        const estimates::AssemblyLine line = estimates::AssemblyLineOf(header->second, perAssembly);
        const std::vector<money::Cents> partShares = money::ShareOutByExact(line.material, partValues);
        const std::vector<money::Cents> laborShares = money::ShareOutByExact(line.labor, laborValues);
        for (std::size_t k = 0; k < parts.size(); ++k)
            cents[parts[k]] = partShares[k];
        for (std::size_t k = 0; k < labors.size(); ++k)
            cents[labors[k]] = laborShares[k];
    }
    return cents;
}

// The decimals the sums tables hold hours to.
constexpr int HoursDecimals = 6;

// Money in whole cents: each line adds the cents it shows. Hours are added exactly and rounded
// once, where they are stored.
struct BlockRow {
    money::Cents material = 0, labor = 0, taxMaterial = 0, taxLabor = 0;
    money::Exact hours;
};
struct RateRow {
    money::Cents cost = 0;
    RecordId laborId = 0; // of the first item met, for RATEDESC
};

// Rows in the order they were first met, each found by its key.
template <typename Key, typename Row> class OrderedRows {
public:
    Row& at(const Key& key)
    {
        auto [it, added] = where_.try_emplace(key, rows_.size());
        if (added)
            rows_.push_back({key, Row{}});
        return rows_[it->second].second;
    }
    bool contains(const Key& key) const { return where_.contains(key); }
    const std::vector<std::pair<Key, Row>>& rows() const { return rows_; }

private:
    std::map<Key, std::size_t> where_;
    std::vector<std::pair<Key, Row>> rows_;
};

void RemoveBidRows(dbf::Table& file, RecordId bidId)
{
    std::vector<int> doomed;
    ForEachRecord(file, {"BIDID"}, [&](int r, const auto& v) {
        if (v[0].integer == bidId)
            doomed.push_back(r);
    });
    if (!doomed.empty())
        file.markDeleted(doomed);
}

void StartRow(dbf::Table& file, const SumStamps& stamps, RecordId bidId, const char* keyField, RecordId key)
{
    file.clearBuffer();
    file.setInteger("ORGID", stamps.organisation);
    file.setNumber("UPDATE", stamps.stamp ? double(stamps.stamp()) : 0.0);
    file.setNumber("CREATION", 0);
    file.setBoolean("DELETEDX", false);
    file.setInteger("BIDID", bidId);
    file.setInteger(keyField, key);
}

// DESC of the rate record of each labor item asked for: one walk of each file.
std::unordered_map<RecordId, QString> RateDescriptions(data::TEstimateData& data,
                                                       const std::vector<RecordId>& laborIds)
{
    std::unordered_map<RecordId, QString> byLabor;
    if (laborIds.empty())
        return byLabor;
    std::unordered_map<RecordId, RecordId> rateOf;
    {
        FileScope scope(data.LaborTable3);
        ForEachRecord(scope.file(), {"LABORID", "RATEID"}, [&](int, const auto& v) {
            if (std::find(laborIds.begin(), laborIds.end(), v[0].integer) != laborIds.end())
                rateOf.try_emplace(v[0].integer, v[1].integer);
        });
    }
    if (rateOf.empty())
        return byLabor;
    std::unordered_map<RecordId, QString> descOf;
    {
        FileScope scope(data.RatesTable2);
        ForEachRecord(scope.file(), {"RATEID", "DESC"},
                      [&](int, const auto& v) { descOf.try_emplace(v[0].integer, v[1].text); });
    }
    for (const auto& [labor, rate] : rateOf)
        if (auto it = descOf.find(rate); it != descOf.end())
            byLabor[labor] = it->second;
    return byLabor;
}

void Refresh(FileScope& scope)
{
    if (scope.wasOpen())
        scope.component().refresh();
}

} // namespace

std::vector<BidOtherItem> ReadBidOtherItems(data::TEstimateData& data, RecordId bidId)
{
    std::unordered_map<RecordId, double> quantityOf;
    {
        FileScope scope(data.IOtherTable2);
        ForEachRecord(scope.file(), {"BIDID", "OTHERID", "QTY", "DELETEDX"}, [&](int, const auto& v) {
            if (v[0].integer == bidId && !v[3].boolean)
                quantityOf.try_emplace(v[1].integer, v[2].number);
        });
    }
    std::vector<BidOtherItem> items;
    if (quantityOf.empty())
        return items;
    FileScope scope(data.OtherTable2);
    ForEachRecord(scope.file(),
                  {"OTHERID", "TYPE", "PRICE", "DESC", "ETAXI", "OTAXI", "EPIGGY", "OPIGGY", "LABOR", "UNTAX",
                   "DELETEDX"},
                  [&](int, const auto& v) {
                      auto it = quantityOf.find(v[0].integer);
                      if (v[10].boolean || it == quantityOf.end())
                          return;
                      items.push_back({v[0].integer, int(v[1].integer), v[2].number, it->second,
                                       v[3].text.trimmed(), v[3].text, int(v[4].integer), int(v[5].integer),
                                       v[6].boolean, v[7].boolean, v[8].boolean, v[9].boolean});
                      quantityOf.erase(it); // one line per item even when an old bid links it twice
                  });
    return items;
}

MarkupFractions ComputeMarkupRates(const std::vector<BidOtherItem>& items)
{
    MarkupFractions fractions;
    for (const BidOtherItem& item : items) {
        if (item.type != 3)
            continue;
        if (item.otaxi == 0 || item.otaxi == 2)
            fractions.MaterialMarkupRate = money::DecimalSum(fractions.MaterialMarkupRate, item.price);
        if (item.otaxi == 0 || item.otaxi == 1)
            fractions.LaborMarkupRate = money::DecimalSum(fractions.LaborMarkupRate, item.price);
    }
    return fractions;
}

namespace {

// What a bid's estimates add up to, by labor rate, section and location, as the sum tables hold it.
struct BidBlocks {
    OrderedRows<double, RateRow> rates;
    OrderedRows<QString, BlockRow> sections;
    OrderedRows<QString, BlockRow> locations;
};

// Costs one estimate of the bid, adding its lines to the blocks.
EstimateCosts CostEstimate(estimates::EstimateItemIndex& index, const LiveEstimate& live, BidBlocks& blocks)
{
    OrderedRows<double, RateRow>& rates = blocks.rates;
    OrderedRows<QString, BlockRow>& sections = blocks.sections;
    OrderedRows<QString, BlockRow>& locations = blocks.locations;
    const std::int64_t pid = live.pid;
    const std::string estimateName = "Estimate \"" + live.desc.toStdString() + "\"";
    const std::vector<SumItem> items = ReadItems(index, pid);
    const HeaderQuantities headerQty = HeaderQuantitiesOf(items);
    std::vector<money::Cents> amounts;
    try {
        amounts = ItemCents(items, headerQty);
    } catch (const money::OutOfRange& e) {
        throw money::OutOfRange(estimateName + ", " + e.what());
    }

    EstimateCosts estimate{pid};
    money::Cents material = 0, labor = 0;
    const QString named = QString::fromStdString(estimateName) + QStringLiteral(", ");
    for (std::size_t i = 0; i < items.size(); ++i) {
        const SumItem& item = items[i];
        const EstimateRowKind kind = estimates::RowKindOf(item.row.s4, item.row.s5);
        if (kind == EstimateRowKind::AssemblyHeader)
            continue;
        estimates::LineInputs line = item.row.line;
        line.tType = 0; // every per-item line costs quantity x price here
        const money::Cents amount = amounts[i];
        if (kind == EstimateRowKind::AssemblyMember) {
            auto it = headerQty.find(item.row.assyId);
            const double assemblies = it == headerQty.end() ? 1.0 : it->second;
            line.qty = money::DecimalProduct(line.qty, assemblies); // the hours of all of them
        }
        const QString sectionName = item.section.trimmed(), locationName = item.location.trimmed();
        BlockRow& section = sections.at(sectionName);
        BlockRow& location = locations.at(locationName);
        const QString inSection = QStringLiteral(" of section \"%1\"").arg(sectionName);
        const QString inLocation = QStringLiteral(" of location \"%1\"").arg(locationName);
        const money::Cents taxable = item.taxable ? amount : 0;
        if (line.isPart) {
            Grow(material, amount, named + QStringLiteral("material cost (MATCOST)"));
            Grow(section.material, amount, named + QStringLiteral("material (MATSSUM)") + inSection);
            Grow(section.taxMaterial, taxable,
                 named + QStringLiteral("taxable material (MTAXAMT)") + inSection);
            Grow(location.material, amount, named + QStringLiteral("material (MATSSUM)") + inLocation);
        } else {
            const money::Exact hours = money::Exact::OfFigure(line.qty) * money::Exact::OfFigure(line.hours);
            Grow(labor, amount, named + QStringLiteral("labor cost (LABORCOST)"));
            // The rate as stored, so 20.005 is stored and printed as typed.
            RateRow& rate = rates.at(line.rate);
            if (rate.cost == 0 && rate.laborId == 0)
                rate.laborId = item.laborId;
            Grow(rate.cost, amount,
                 named + QStringLiteral("labor at the rate %1 (HOURSSUM)")
                             .arg(QString::number(line.rate, 'f', QLocale::FloatingPointShortest)));
            Grow(section.labor, amount, named + QStringLiteral("labor (LABORSUM)") + inSection);
            section.hours += hours;
            Grow(section.taxLabor, taxable, named + QStringLiteral("taxable labor (LTAXAMT)") + inSection);
            Grow(location.labor, amount, named + QStringLiteral("labor (LABORSUM)") + inLocation);
            location.hours += hours;
        }
    }
    estimate.material = money::FromCents(material);
    estimate.labor = money::FromCents(labor);
    return estimate;
}

// Replaces the bid's rows of the hours, material and location sums with the blocks.
void WriteSumRows(data::TEstimateData& data, RecordId bidId, const SumStamps& stamps, const BidBlocks& blocks)
{
    const OrderedRows<double, RateRow>& rates = blocks.rates;
    const OrderedRows<QString, BlockRow>& sections = blocks.sections;
    const OrderedRows<QString, BlockRow>& locations = blocks.locations;
    std::vector<RecordId> laborIds;
    for (const auto& [rate, row] : rates.rows())
        laborIds.push_back(row.laborId);
    const std::unordered_map<RecordId, QString> rateDesc = RateDescriptions(data, laborIds);

    {
        FileScope scope(data.HourssumTable);
        dbf::Table& file = scope.file();
        RemoveBidRows(file, bidId);
        for (const auto& [rate, row] : rates.rows()) {
            StartRow(file, stamps, bidId, "HOURSID", stamps.newId(QStringLiteral("hourssum")));
            file.setNumber("RATE", rate);
            file.setNumber("HOURSSUM", money::FromCents(row.cost));
            if (auto it = rateDesc.find(row.laborId); it != rateDesc.end())
                file.setText("RATEDESC", it->second.left(60));
            file.append();
        }
        Refresh(scope);
    }
    for (bool locs : {false, true}) {
        FileScope scope(locs ? data.LocssumTable : data.MatssumTable);
        dbf::Table& file = scope.file();
        RemoveBidRows(file, bidId);
        for (const auto& [desc, row] : (locs ? locations : sections).rows()) {
            StartRow(file, stamps, bidId, "MATSID",
                     stamps.newId(locs ? QStringLiteral("locssum") : QStringLiteral("matssum")));
            file.setText("MATSDESC", desc.left(60));
            file.setNumber("MATSSUM", money::FromCents(row.material));
            file.setNumber("LABORSUM", money::FromCents(row.labor));
            file.setNumber("HOURS", row.hours.ToFigure(HoursDecimals));
            if (!locs) {
                file.setNumber("MTAXAMT", money::FromCents(row.taxMaterial));
                file.setNumber("LTAXAMT", money::FromCents(row.taxLabor));
            }
            file.append();
        }
        Refresh(scope);
    }
}

} // namespace

std::vector<EstimateCosts> ComputeBidSums(data::TEstimateData& data, estimates::EstimateItemIndex& index,
                                          RecordId bidId, const MarkupFractions& markup,
                                          const SumStamps& stamps)
{
    FileScope linkScope(data.IProjectTable2);
    dbf::Table& links = linkScope.file();
    const std::unordered_map<std::int64_t, int> linked = LiveLinks(links, bidId);
    std::vector<LiveEstimate> liveEstimates;
    {
        FileScope projects(data.ProjectsTable3);
        liveEstimates = LiveEstimates(projects.file(), linked);
    }

    BidBlocks blocks;
    std::vector<EstimateCosts> costs;
    for (const LiveEstimate& live : liveEstimates)
        costs.push_back(CostEstimate(index, live, blocks));
    WriteSumRows(data, bidId, stamps, blocks);

    for (EstimateCosts& estimate : costs) {
        auto it = linked.find(estimate.pid);
        if (it == linked.end())
            continue;
        links.lockRecord(it->second);
        links.read(it->second);
        links.setNumber("MATCOST", estimate.material);
        links.setNumber("LABORCOST", estimate.labor);
        links.setNumber("MATMRKUP", markup.MaterialMarkupRate);
        links.setNumber("LABORMRKUP", markup.LaborMarkupRate);
        links.write();
        links.unlockRecord(it->second);
        estimate.linkWritten = true;
    }
    Refresh(linkScope);
    return costs;
}

} // namespace costrel::bids
