#pragma once

#include "data/main_state.h"

#include <QString>

#include <cstdint>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

class TEstimateData;

// The pending change lists: edits typed into the main window's controls are stored without a new
// UPDATE, so the record's id is noted here and the flush stamps it later (before a sync, before a
// backup and at shut-down).
class ChangeTracking {
public:
    ChangeTracking(TEstimateData& data, MainState& state);

    // Notes an id in its kind's list when the user can really be editing that kind: id not 0, database
    // open, tracking on, the kind's table not moving and the page that edits the kind showing.
    // Returns whether the id was added.
    bool Note(RecordKind kind, std::int64_t id);
    bool NoteCustomerChanged(std::int64_t id) { return Note(RecordKind::Customers, id); }
    bool NoteMyCompanyChanged(std::int64_t id) { return Note(RecordKind::MyCompany, id); }
    bool NoteEstimateItemChanged(std::int64_t id) { return Note(RecordKind::EstimateItems, id); }
    bool NoteEstimatorChanged(std::int64_t id) { return Note(RecordKind::Estimators, id); }
    bool NoteProjectChanged(std::int64_t id) { return Note(RecordKind::Estimates, id); }
    bool NotePartChanged(std::int64_t id) { return Note(RecordKind::Parts, id); }
    bool NoteLaborItemChanged(std::int64_t id) { return Note(RecordKind::LaborItems, id); }
    bool NoteAssemblyChanged(std::int64_t id) { return Note(RecordKind::Assemblies, id); }
    bool NoteRateChanged(std::int64_t id) { return Note(RecordKind::LaborRates, id); }
    bool NoteOtherItemChanged(std::int64_t id) { return Note(RecordKind::OtherItems, id); }
    bool NoteBidChanged(std::int64_t id) { return Note(RecordKind::Bids, id); }

    // Stamps every noted record with a new UPDATE, list by list in a fixed order, and empties the
    // lists. An error ends the flush; the list being stamped keeps its ids.
    void FlushChangeLists();

    // One list: the record is looked for in the whole file of work (a private cursor without the
    // filter or range that work may have at the moment), then view and work are refreshed.
    void StampNotedRecords(dataset::TableComponent& view, dataset::TableComponent& work,
                           const QString& keyField, QList<std::int64_t>& list);

private:
    TEstimateData& data_;
    MainState& state_;
};

} // namespace costrel::data
