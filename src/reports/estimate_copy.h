#pragma once

#include "data/pack_reindex.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::estimates {
class EstimateItemIndex;
}
namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data

namespace costrel::reports {

// Walks the live items of one estimate: visit runs with the items component on each item in turn.
// The default walks EstimateTable2 in its current order; the estimates layer can supply a walk
// through its in-memory PID index instead.
using EstimateItemWalk = std::function<void(std::int64_t pid, const std::function<void()>& visit)>;
EstimateItemWalk scanEstimateItems(dataset::TableComponent& items);

// The walk through the in-memory PID index: items is filtered to the estimate's live rows, built
// only from the records the index names, and keeps its index order; its own filter is put back.
EstimateItemWalk indexedEstimateItems(dataset::TableComponent& items, estimates::EstimateItemIndex& index);

// The estimate copy table cest.DBF: one estimate's items, physically sorted, for the estimate
// report and the work order.
class EstimateCopy {
public:
    EstimateCopy(data::MainState& state, data::TEstimateData& data);

    // Empties cest.DBF and copies into it the live items of estimate pid that accept (when given)
    // lets through, in the walk's order: each a new CESTID and every field of the item. The rows are
    // written straight to the file and the components see them after; returns how many were copied.
    int CopyItems(std::int64_t pid,
                  const std::function<bool(const dataset::TableComponent& item)>& accept = {});

    // Sorts cest.DBF by the sort order whose identity (ONAME) is given: "Code", "Index", "Assembly",
    // "Vendor", "Section", "Location", "Desc", "Type" or "Quantity". No such sort order: "Internal
    // sort error" and false; a sort that fails is false too.
    bool SortByNamedOrder(const QString& identity);
    // The keys of that sort order: fields of cest.DBF by their 1-based position. No such sort order:
    // "Internal sort error" and nothing.
    std::optional<std::vector<data::SortKeySpec>> NamedOrderKeys(const QString& identity);

    // The sort order identity for an item of the estimate sort choice, from the index tag that item
    // stands for; empty for "Unsorted" and for no choice.
    QString SortIdentityOfChoice(int choice) const;

    // Fills cest.DBF with the live items of estimate pid and sorts it by the sort choice. Skipped while
    // EstimateCopyCurrent says the table holds that copy. The flag is set only when the copy is
    // complete and sorted, so a failed fill is never reused.
    bool FillEstimateCopyTable(std::int64_t pid, int sortChoice);

    void setItemWalk(EstimateItemWalk walk) { walk_ = std::move(walk); }
    const EstimateItemWalk& itemWalk() const { return walk_; }

private:
    data::MainState& state_;
    data::TEstimateData& data_;
    EstimateItemWalk walk_;
};

} // namespace costrel::reports
