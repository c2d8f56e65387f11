#pragma once

// The lines of an assembly (iparts.dbf, ilabor.dbf): look-ups of a live line, new lines and
// soft deletes, shared by the assembly operations, the line window and the views.

#include "data/main_state.h"

#include <QString>

#include <vector>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

using data::RecordId;

enum class LineKind { Part, Labor };

// PARTID or LABORID.
QString ItemField(LineKind kind);
// IPARTID or ILABORID.
QString LineKeyField(LineKind kind);

// The numbers of one line: QTY (or HOURS for labor) and the lengths of a part line.
struct LineValues {
    double qty = 0;
    double feet = 0;
    double inches = 0;
    double meters = 0;
};

// Moves lines (a component over the whole line file) to the live line of the item in the assembly;
// false when there is none.
bool LocateLiveLine(dataset::TableComponent& lines, LineKind kind, RecordId assemblyId, RecordId itemId);

// Appends a live line with a new id that the file does not hold, stamped now; returns the new id.
RecordId AppendLine(data::MainState& state, dataset::TableComponent& lines, LineKind kind,
                    RecordId assemblyId, RecordId itemId, const LineValues& values);

// Soft-deletes the record lines stands on: DELETEDX true and a new UPDATE.
void SoftDeleteCurrent(data::MainState& state, dataset::TableComponent& lines);

// Soft-deletes every live line of the assembly, each with its own UPDATE; returns how many.
int SoftDeleteLinesOf(data::MainState& state, dataset::TableComponent& lines, RecordId assemblyId);

// The item ids of the live lines a line view shows (the current assembly's lines), in its order.
std::vector<RecordId> LiveItemIds(dataset::TableComponent& view, LineKind kind);

} // namespace costrel::catalog
