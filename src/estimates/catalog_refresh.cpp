/*
 * Brings estimate rows back in line with the parts, labor and rates catalogs. loadKeys maps each
 * catalog's live keys to record numbers, and rebuilds a map only when its file's change counter
 * has moved. refreshPart and refreshLabor copy catalog values into the row in the items buffer and
 * report whether it must be stored. RefreshEstimate and RefreshAssemblyItems handle one estimate
 * group by group with locked writes, while RefreshEstimates rewrites the whole items file in one
 * pass for a set of estimates. In both paths, an assembly header gets PRICE and WEIGHTPER summed
 * again from its members once a row of its group is rewritten.
 */
#include "estimates/catalog_refresh.h"

#include "costing/estimate_sums.h"
#include "costing/rounding.h"
#include "estimates/estimate_item_index.h"
#include "estimates/locked_write.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

#include <QScopedValueRollback>
#include <QString>

#include <algorithm>

namespace costrel::estimates {

namespace {

const QString CostBasisMarker = QStringLiteral("cw");

// Weights from both the catalog and the row are cut to 4 decimals, so digits beyond that never
// count as a change.
double weightTo4(double weight)
{
    return RoundToDecimals(4, weight);
}

// Maps the live records of a catalog file by their key. A key held by a soft-deleted record only
// is left out; the refresh then treats that item as missing.
template <typename KeyMap> void mapKeys(dbf::Table* file, const char* key, KeyMap& map)
{
    // Without an open file the map is emptied, so every lookup misses and no row of that kind is
    // refreshed. The map is also marked unloaded, so the next open file is read afresh.
    if (!file || !file->isOpen()) {
        map.at.clear();
        map.loaded = false;
        return;
    }
    file->refresh();
    // The file is refreshed before the counter check, so an unchanged file since the last load
    // costs no rebuild.
    if (map.loaded && map.counter == file->changeCounter())
        return;
    map.loaded = true;
    map.counter = file->changeCounter();
    auto& at = map.at;
    at.clear();
    const int keyField = file->field(key);
    const int deletedField = file->field("DELETEDX");
    at.reserve(static_cast<std::size_t>(file->recordCount()));
    // In blocks: a record at a time from the map costs a page fault every few records.
    file->forEachRecord(1, file->recordCount(), [&] {
        // emplace keeps the first live record for a key, and a later duplicate key is ignored.
        if (!file->isDeleted() && !file->boolean(deletedField))
            at.emplace(file->integer(keyField), file->recno());
    });
}

// The catalog values a row takes, with the row's own values read beside them.
struct RowValues {
    QString code, vendor, typeStr, section;
    bool s3 = false, s1 = false;
    double type = 0, lenType = 0, weiType = 0, volType = 0, price = 0, weightPer = 0;
    double hours = 0, rate = 0;
};

RowValues readPartValues(const dbf::Table& t, bool fromCatalog)
{
    RowValues v;
    v.code = t.text("CODE");
    v.vendor = t.text("VENDOR");
    v.typeStr = t.text("TYPESTR");
    v.s3 = t.boolean("S3");
    v.s1 = t.boolean(fromCatalog ? "METRIC" : "S1");
    // The catalog side gets the same +2 on TYPE that the add path stores, and its METRIC is
    // compared with the row's S1.
    v.type = t.number("TYPE") + (fromCatalog ? 2 : 0);
    v.lenType = t.number("LENTYPE");
    v.weiType = t.number("WEITYPE");
    v.volType = t.number("VOLTYPE");
    v.price = t.number("PRICE");
    v.weightPer = weightTo4(t.number("WEIGHTPER"));
    return v;
}

// Collects the inputs the assembly sums need, read from the buffer after the refresh has written
// into it.
EstimateItemRow sumRowOf(const dbf::Table& t)
{
    EstimateItemRow row;
    row.pid = t.integer("PID");
    row.assyId = t.integer("ASSYID");
    row.s4 = t.boolean("S4");
    row.s5 = t.boolean("S5");
    row.deleted = t.boolean("DELETEDX");
    LineInputs& l = row.line;
    l.isPart = t.boolean("ISPART");
    l.type = static_cast<int>(t.integer("TYPE"));
    l.hours = t.number("HOURS");
    l.rate = t.number("RATE");
    l.qty = t.number("QTY");
    l.price = t.number("PRICE");
    l.weightPer = weightTo4(t.number("WEIGHTPER"));
    l.lenType = LengthUnitFromField(t.number("LENTYPE"));
    l.tType = static_cast<int>(t.integer("TTYPE"));
    l.inches = t.number("INCHES");
    l.feet = t.number("FEET");
    l.meters = t.number("METERS");
    return row;
}

} // namespace

CatalogRefresher::CatalogRefresher(RefreshFiles files, SectionFillMode& sections,
                                   std::function<UpdateStamp()> stamp)
    : files_(files), sections_(sections), stamp_(std::move(stamp))
{
}

void CatalogRefresher::loadKeys()
{
    mapKeys(files_.parts, "PARTID", partAt_);
    mapKeys(files_.labor, "LABORID", laborAt_);
    mapKeys(files_.rates, "RATEID", rateAt_);
}

dbf::Table* CatalogRefresher::itemsFile() const
{
    if (files_.itemsFile)
        return files_.itemsFile;
    // Falls back to the walker's table when no items file was given.
    return files_.items && files_.items->walker() ? &files_.items->walker()->engineTable() : nullptr;
}

int CatalogRefresher::RefreshEstimate(RecordId pid, bool refreshAll)
{
    if (!files_.items || !files_.items->walker())
        return 0;
    dbf::Table& file = files_.items->walker()->engineTable();
    // Live rows grouped by assembly, groups in the order of their first row, rows in stored order:
    // read once here, so that each assembly's refresh below takes its group without a walk of its own.
    EstimateRows rows{pid, {}, {}};
    // Each record is checked again for deletion and PID before it joins a group.
    for (int recno : files_.items->recordsOf(pid)) {
        file.read(recno);
        if (file.isDeleted() || file.boolean("DELETEDX") || file.integer("PID") != pid)
            continue;
        const std::int64_t assyId = file.integer("ASSYID");
        auto [it, added] = rows.groups.try_emplace(assyId);
        if (added)
            rows.order.push_back(assyId);
        it->second.push_back(recno);
    }
    // grouped_ points at these local rows only for the loop below and is restored on return. A
    // direct call to RefreshAssemblyItems outside this loop walks the file itself.
    const QScopedValueRollback<const EstimateRows*> grouped(grouped_, &rows);
    int rewritten = 0;
    for (std::int64_t assyId : rows.order)
        rewritten += RefreshAssemblyItems(pid, assyId, refreshAll);
    return rewritten;
}

int CatalogRefresher::RefreshAssemblyItems(RecordId pid, RecordId assyId, bool refreshAll)
{
    if (!files_.items || !files_.items->walker())
        return 0;
    loadKeys();
    // Inside RefreshEstimate for the same pid, the group comes from grouped_, and an assembly with
    // no live rows there rewrites nothing.
    if (grouped_ && grouped_->pid == pid) {
        const auto group = grouped_->groups.find(assyId);
        return group == grouped_->groups.end() ? 0 : refreshGroup(group->second, refreshAll);
    }
    dbf::Table& file = files_.items->walker()->engineTable();
    std::vector<int> rows;
    for (int recno : files_.items->recordsOf(pid)) {
        file.read(recno);
        if (!file.isDeleted() && !file.boolean("DELETEDX") && file.integer("PID") == pid &&
            file.integer("ASSYID") == assyId)
            rows.push_back(recno);
    }
    return refreshGroup(rows, refreshAll);
}

int CatalogRefresher::RefreshEstimates(const std::unordered_set<std::int64_t>& pids, bool refreshAll,
                                       const std::function<void(int, int)>& progress)
{
    dbf::Table* items = itemsFile();
    if (!items || pids.empty())
        return 0;
    loadKeys();
    dbf::Table& file = *items;
    file.refresh();
    // Each assembly of each estimate: its header and the members summed after their refresh, in
    // stored order as the per-estimate refresh sums them. Items added singly (ASSYID 0) have no
    // header and need no sums.
    struct Group {
        int header = 0;
        bool rewritten = false;
        std::vector<EstimateItemRow> members;
    };
    struct Key {
        std::int64_t pid, assyId;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            // The pid is scaled before mixing, so that swapped pairs such as (1,2) and (2,1) hash
            // differently.
            return std::hash<std::int64_t>()(k.pid * 1'000'003 ^ k.assyId);
        }
    };
    std::unordered_map<Key, Group, KeyHash> groups;
    const int total = file.recordCount();
    // Progress is reported about once per hundredth of the file: 25,000 records give a step of
    // 250, and a file under 100 records reports every record.
    const int step = std::max(1, total / 100);
    int rewritten = 0;
    // The clock read once per few hundred rows: each reading looks the time zone up again, which cost
    // more than the rest of the row's refresh; the rows are microseconds apart.
    int sinceReading = 0;
    UpdateStamp now = 0;
    auto stampNow = [&] {
        // Call 0 reads the clock, then calls 256, 512 and so on, and the calls between reuse now.
        if (sinceReading++ % 256 == 0)
            now = stamp_();
        return now;
    };
    // The callback's result decides whether the record is stored.
    file.rewriteRecords(1, total, [&] {
        if (progress && file.recno() % step == 0)
            progress(file.recno(), total);
        if (file.isDeleted() || file.boolean("DELETEDX"))
            return false;
        const std::int64_t pid = file.integer("PID");
        if (!pids.count(pid))
            return false;
        const std::int64_t assyId = file.integer("ASSYID");
        const EstimateRowKind kind = RowKindOf(file.boolean("S4"), file.boolean("S5"));
        Group* group = assyId != 0 ? &groups[{pid, assyId}] : nullptr;
        // Headers are only noted in this pass. Their sums wait until the whole file has been read,
        // because members may lie after their header.
        if (kind == EstimateRowKind::AssemblyHeader) {
            if (group)
                group->header = file.recno();
            return false;
        }
        const bool store =
            file.boolean("ISPART") ? refreshPart(file, refreshAll) : refreshLabor(file, refreshAll);
        if (store) {
            file.setNumber("UPDATE", stampNow());
            ++rewritten;
        }
        if (group) {
            // Any rewritten non-header row of the group marks it for new sums, but only member
            // rows are added to the sum inputs.
            group->rewritten = group->rewritten || store;
            if (kind == EstimateRowKind::AssemblyMember)
                group->members.push_back(sumRowOf(file));
        }
        return store;
    });
    // The headers of the assemblies a row of which was rewritten get the new sums.
    std::unordered_map<int, CostAndWeight> headerSums;
    int first = 0, last = 0;
    for (const auto& [key, group] : groups) {
        // A header with no members seen, or with no rewritten row in its group, keeps its stored
        // values.
        if (!group.header || group.members.empty() || !group.rewritten)
            continue;
        headerSums.emplace(group.header, SumAssemblyCostAndWeight(group.members, key.pid, key.assyId));
        // Record numbers start at 1, so 0 here means no header yet; first and last bound the
        // second pass to the span holding the headers to rewrite.
        first = first ? std::min(first, group.header) : group.header;
        last = std::max(last, group.header);
    }
    if (!headerSums.empty())
        file.rewriteRecords(first, last, [&] {
            const auto sums = headerSums.find(file.recno());
            if (sums == headerSums.end())
                return false;
            file.setNumber("PRICE", sums->second.cost);
            file.setNumber("WEIGHTPER", sums->second.weight);
            file.setNumber("UPDATE", stampNow());
            return true;
        });
    // This final call reports completion even when the step never landed on the last record.
    if (progress)
        progress(total, total);
    return rewritten;
}

int CatalogRefresher::refreshGroup(const std::vector<int>& recnos, bool refreshAll)
{
    dbf::Table& file = files_.items->walker()->engineTable();
    int header = 0;
    int rewritten = 0;
    std::vector<EstimateItemRow> members;
    for (int recno : recnos) {
        file.read(recno);
        // Header rows are only remembered here; every other row is refreshed inside its own
        // WriteLocked call.
        const EstimateRowKind kind = RowKindOf(file.boolean("S4"), file.boolean("S5"));
        if (kind == EstimateRowKind::AssemblyHeader) {
            header = recno;
            continue;
        }
        const bool changed = WriteLocked(file, recno, [&] {
            const bool store =
                file.boolean("ISPART") ? refreshPart(file, refreshAll) : refreshLabor(file, refreshAll);
            if (store)
                file.setNumber("UPDATE", stamp_());
            return store;
        });
        if (changed)
            ++rewritten;
        // The member is read for the sums after its refresh, so the sums use the new catalog
        // values.
        if (kind == EstimateRowKind::AssemblyMember)
            members.push_back(sumRowOf(file));
    }
    if (header && !members.empty() && rewritten > 0) {
        const EstimateItemRow& first = members.front();
        // Every row in recnos shares the pid and assyId, so the first member supplies them.
        const CostAndWeight sums = SumAssemblyCostAndWeight(members, first.pid, first.assyId);
        WriteLocked(file, header, [&] {
            file.setNumber("PRICE", sums.cost);
            file.setNumber("WEIGHTPER", sums.weight);
            file.setNumber("UPDATE", stamp_());
            return true;
        });
    }
    return rewritten;
}

// Writes the part's values into the row in the buffer; true when the row is to be stored. The
// caller stores the buffer only then.
bool CatalogRefresher::refreshPart(dbf::Table& row, bool refreshAll)
{
    // A row whose part is missing from the catalog or soft-deleted there is left as it is and not
    // stored.
    const auto found = partAt_.at.find(row.integer("PARTID"));
    if (found == partAt_.at.end())
        return false;
    const RowValues own = readPartValues(row, false);
    dbf::Table& parts = *files_.parts;
    parts.read(found->second);
    RowValues part = readPartValues(parts, true);
    // Upper-casing the catalog code means a row code that differs only in case is rewritten and
    // counts as changed.
    part.code = part.code.toUpper();
    // With refreshAll, every row whose part is found is stored and gets its section worked out
    // again.
    bool changed = refreshAll;
    // TYPESTR is replaced only when the row carries the cost-basis marker and the catalog has a
    // non-empty type other than the marker.
    if (own.typeStr == CostBasisMarker && part.typeStr != CostBasisMarker && !part.typeStr.isEmpty()) {
        row.setText("TYPESTR", part.typeStr);
        changed = true;
    }
    // A number counts as changed only when it differs as the row's field stores it (its width and
    // decimals), not by the digits a double holds beyond them.
    const auto take = [&](const char* field, const auto& ownValue, const auto& partValue) {
        using Value = std::decay_t<decltype(partValue)>;
        if constexpr (std::is_same_v<Value, QString>)
            row.setText(field, partValue);
        else if constexpr (std::is_same_v<Value, bool>)
            row.setBoolean(field, partValue);
        else
            row.setNumber(field, partValue);
        // A double is written first and then read back through the field, so a catalog price of
        // 1.2500001 in a field with 2 decimals reads back 1.25 and matches a stored 1.25.
        if constexpr (std::is_same_v<Value, double>)
            changed = changed || row.number(field) != ownValue;
        else
            changed = changed || ownValue != partValue;
    };
    take("CODE", own.code, part.code);
    take("VENDOR", own.vendor, part.vendor);
    take("S3", own.s3, part.s3);
    take("S1", own.s1, part.s1);
    take("TYPE", own.type, part.type);
    take("LENTYPE", own.lenType, part.lenType);
    take("WEITYPE", own.weiType, part.weiType);
    take("VOLTYPE", own.volType, part.volType);
    take("PRICE", own.price, part.price);
    // WEIGHTPER is compared as rounded doubles rather than read back, and is written only when it
    // differs or refreshAll is set.
    if (own.weightPer != part.weightPer || refreshAll) {
        row.setNumber("WEIGHTPER", part.weightPer);
        changed = changed || own.weightPer != part.weightPer;
    }
    // A changed row gets its SECTION recomputed from the catalog code under the current section
    // fill mode.
    if (changed)
        row.setText("SECTION", DefaultSectionFor(sections_, row.text("SECTION"), part.code));
    return changed;
}

bool CatalogRefresher::refreshLabor(dbf::Table& row, bool refreshAll)
{
    const auto found = laborAt_.at.find(row.integer("LABORID"));
    if (found == laborAt_.at.end())
        return false;
    dbf::Table& labor = *files_.labor;
    labor.read(found->second);
    const QString code = labor.text("CODE").toUpper();
    const QString vendor = labor.text("SUBC");
    const double hours = labor.number("HOURS");
    // The row keeps its own RATE when the labor item's rate is missing from rates or soft-deleted.
    double rate = row.number("RATE");
    if (const auto r = rateAt_.at.find(labor.integer("RATEID")); r != rateAt_.at.end()) {
        files_.rates->read(r->second);
        rate = files_.rates->number("RATE");
    }
    const QString ownCode = row.text("CODE");
    const QString ownVendor = row.text("VENDOR");
    const double ownHours = row.number("HOURS");
    const double ownRate = row.number("RATE");
    // The numbers are compared as the row's fields store them.
    row.setText("CODE", code);
    row.setText("VENDOR", vendor);
    row.setNumber("HOURS", hours);
    row.setNumber("RATE", rate);
    // Like parts, the numbers count as changed only when they differ as the fields store them, so
    // HOURS and RATE are read back after setNumber.
    const bool changed = refreshAll || ownCode != code || ownVendor != vendor ||
                         row.number("HOURS") != ownHours || row.number("RATE") != ownRate;
    if (changed)
        row.setText("SECTION", DefaultSectionFor(sections_, row.text("SECTION"), code));
    return changed;
}

// Maps each PID to the record number of its project, skipping records marked deleted; when a PID
// appears twice, its first record is kept.
std::unordered_map<std::int64_t, int> EstimateRecordsByPid(dbf::Table& projects)
{
    std::unordered_map<std::int64_t, int> at;
    projects.refresh();
    const int pidField = projects.field("PID");
    for (int r = 1; r <= projects.recordCount(); ++r) {
        projects.read(r);
        if (!projects.isDeleted())
            at.emplace(projects.integer(pidField), r);
    }
    return at;
}

void ClearRefreshAllFlags(dbf::Table& projects, const std::unordered_set<std::int64_t>& pids,
                          UpdateStamp stamp)
{
    projects.refresh();
    // Every listed project that is not deleted gets S1 cleared and UPDATE set to the one stamp, in
    // a single rewrite pass.
    projects.rewriteRecords(1, projects.recordCount(), [&] {
        if (projects.isDeleted() || !pids.count(projects.integer("PID")))
            return false;
        projects.setBoolean("S1", false);
        projects.setNumber("UPDATE", stamp);
        return true;
    });
}

bool RefreshAllAsked(dbf::Table& projects, int recno)
{
    // A record number of 0 or less stands for no project, so no refresh is asked.
    if (recno <= 0)
        return false;
    projects.refresh();
    // The file is refreshed before the read, so the S1 flag reflects what other writers have
    // stored.
    projects.read(recno);
    return projects.boolean("S1");
}

void ClearRefreshAllFlag(dbf::Table& projects, int recno, UpdateStamp stamp)
{
    if (recno <= 0)
        return;
    WriteLocked(projects, recno, [&] {
        projects.setBoolean("S1", false);
        projects.setNumber("UPDATE", stamp);
        return true;
    });
}

} // namespace costrel::estimates
