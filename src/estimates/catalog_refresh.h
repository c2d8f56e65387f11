#pragma once

// Copies the current catalog values into an estimate's rows again and recomputes the headers of
// the assemblies inserted as single items. Works on the files themselves (no view events): the
// estimate's rows are found through the item index, the catalog items through key maps that a
// refresher keeps while the catalog files stay unchanged, so a refresh of every estimate (or a
// second click) reads the catalog a single time.
#include "costing/section_rule.h"
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace costrel::dbf {
class Table;
}

namespace costrel::estimates {

class EstimateItemIndex;

using data::RecordId;
using data::UpdateStamp;

struct RefreshFiles {
    EstimateItemIndex* items = nullptr; // rows of estimate.dbf by estimate
    dbf::Table* parts = nullptr;
    dbf::Table* labor = nullptr;
    dbf::Table* rates = nullptr;
    // estimate.dbf itself for RefreshEstimates, when it is not the index's file (a handle of the
    // refresh's own, on another thread)
    dbf::Table* itemsFile = nullptr;
};

class CatalogRefresher {
public:
    CatalogRefresher(RefreshFiles files, SectionFillMode& sections, std::function<UpdateStamp()> stamp);

    // Refreshes every live row of one estimate, assembly by assembly in the order of their first
    // row (items added singly are group 0). refreshAll rewrites every row whose catalog item
    // exists, so that sections follow a new section setting. Returns the rows rewritten.
    int RefreshEstimate(RecordId pid, bool refreshAll);
    // The rows of one assembly of the estimate; its header, when it has one, gets the new sums.
    int RefreshAssemblyItems(RecordId pid, RecordId assyId, bool refreshAll);

    // Every live row of the given estimates in one pass over the items file, the changed rows
    // written back in blocks under one lock; the same result as RefreshEstimate on each of them in
    // turn. progress(done, total) is called now and then with the records passed.
    int RefreshEstimates(const std::unordered_set<std::int64_t>& pids, bool refreshAll,
                         const std::function<void(int, int)>& progress = {});

private:
    // The file RefreshEstimates passes over; null when there is none.
    dbf::Table* itemsFile() const;
    int refreshGroup(const std::vector<int>& recnos, bool refreshAll);
    bool refreshPart(dbf::Table& row, bool refreshAll);
    bool refreshLabor(dbf::Table& row, bool refreshAll);
    void loadKeys();

    RefreshFiles files_;
    // The live rows of the estimate RefreshEstimate is refreshing, by assembly; null outside it.
    struct EstimateRows {
        RecordId pid;
        std::vector<std::int64_t> order;
        std::unordered_map<std::int64_t, std::vector<int>> groups;
    };
    const EstimateRows* grouped_ = nullptr;
    SectionFillMode& sections_;
    std::function<UpdateStamp()> stamp_;
    // Live catalog records by key; soft-deleted ones are left out, as missing ones are. Each map is
    // read again when its file changed since (by anyone: the file's change counter moved).
    struct KeyMap {
        std::unordered_map<std::int64_t, int> at;
        std::uint32_t counter = 0;
        bool loaded = false;
    };
    KeyMap partAt_, laborAt_, rateAt_;
};

// The estimate's own flag (`S1` of projects.dbf) asks for a full rewrite at its next update; once
// that update has run, it clears the flag and stamps the estimate, so that an update that fails leaves
// the flag asking. RefreshAllAsked is false when the estimate is not in the file (recno 0).
bool RefreshAllAsked(dbf::Table& projects, int recno);
void ClearRefreshAllFlag(dbf::Table& projects, int recno, UpdateStamp stamp);
// The clearing for many estimates at once, in one pass over projects.dbf.
void ClearRefreshAllFlags(dbf::Table& projects, const std::unordered_set<std::int64_t>& pids,
                          UpdateStamp stamp);
// Record numbers of projects.dbf by PID, read once for a run over many estimates.
std::unordered_map<std::int64_t, int> EstimateRecordsByPid(dbf::Table& projects);

} // namespace costrel::estimates
