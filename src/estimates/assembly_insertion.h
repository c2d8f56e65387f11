#pragma once

// An assembly put into an estimate: as separate free rows tagged with the assembly, or as one
// header row standing for hidden member rows.
#include "estimates/catalog_item_values.h"
#include "estimates/key_record_index.h"

#include <vector>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::estimates {

class EstimateItemIndex;
class EstimateItemWriter;

// The in-memory indexes an insertion finds the assembly's lines and items through; kept across
// insertions by the page that inserts.
struct AssemblyRecordIndexes {
    KeyRecordIndex partLines{"ASSYID"};
    KeyRecordIndex laborLines{"ASSYID"};
    KeyRecordIndex parts{"PARTID"};
    KeyRecordIndex labor{"LABORID"};
};

struct AssemblyInsertion {
    AssemblyRef assembly;
    double quantity = 1;
    // Rows the estimate grid shows at the moment of insertion: the header's ORDER.
    std::int64_t shownRows = 0;
};

struct AssemblyInsertResult {
    bool refused = false;        // the assembly is in the estimate already; nothing written
    bool tooLarge = false;       // a member's quantity or the amount would not fit; nothing written
    bool laborShortfall = false; // a labor item without a rate: it and the labor items after it left out
    int partMembers = 0;
    int laborMembers = 0;
    bool headerWritten = false;
    RecordId lastEstId = 0; // the last row written
};

// True when every member's quantity, and the amount of them all, fit an estimate's number field.
bool MembersFitTheirFields(const std::vector<EstimateItemValues>& members);

// True when a live row of the estimate carries the assembly, whichever way it was inserted.
bool AssemblyInEstimate(EstimateItemIndex& index, RecordId pid, RecordId assyId);

// Writes the assembly's live parts (in the order of the parts file), then its live labor items,
// each with the quantity of its live line times the assembly quantity; a single item ends with the
// header, whose PRICE and WEIGHTPER sum the members as they were stored (so a later refresh, which
// reads them back, finds the same sums). The header is written also when labor items were left out.
// Without indexes, the line and item files are read whole.
AssemblyInsertResult AddAssemblyToEstimate(data::TEstimateData& data, EstimateItemIndex& index,
                                           EstimateItemWriter& writer, const AssemblyInsertion& insertion,
                                           AssemblyRecordIndexes* indexes = nullptr);

} // namespace costrel::estimates
