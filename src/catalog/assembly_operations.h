#pragma once

// What the assembly panels of the two catalog pages do to assemblies and their lines: a new
// assembly, the upper-case code, Remove with its cascade, Duplicate, adding, editing and removing
// part and labor lines, and F2, which adds the current estimate item to the current assembly.

#include "catalog/assembly_line.h"
#include "data/main_state.h"

#include <QScopedValueRollback>

#include <functional>
#include <optional>

namespace costrel::data {
class TEstimateData;
}

namespace costrel::catalog {

class CatalogViews;

// The line window's entry for an existing line: which line, and its numbers as stored.
struct LineEditRequest {
    LineKind kind = LineKind::Part;
    RecordId assemblyId = 0;
    RecordId itemId = 0;
    LineValues values;
};

class AssemblyOperations {
public:
    AssemblyOperations(data::MainState& state, data::TEstimateData& data, CatalogViews& views);

    // The line window: the numbers of a new line (nullopt: cancelled, or no usable quantity), the
    // edit of an existing line, whether it is open for editing, and closing it.
    std::function<std::optional<LineValues>(LineKind)> AskNewLine;
    std::function<void(const LineEditRequest&)> EditLine;
    std::function<bool()> LineWindowOpen;
    std::function<void()> CloseLineWindow;
    // Notes an assembly as changed for the flush.
    std::function<void(RecordId)> NoteAssemblyChanged;

    // Navigator of either panel.
    void AssyNavigatorBeforeAction(bool insert);
    void AssyNavigatorClick(bool insert);
    void AssyNavigatorFailed() { insertBusy_.reset(); }
    void AssyCodeIndicatorChange();
    // Remove (asks first) and Duplicate of the current assembly; false / 0 when nothing happened.
    bool DeleteAssy1Click();
    RecordId DupAssyClick();

    void AddPartToAssyClick() { addLine(LineKind::Part); }
    void AddLaborToAssyClick() { addLine(LineKind::Labor); }
    void EditPartInAssyClick() { editLine(LineKind::Part); }
    void EditLaborInAssyClick() { editLine(LineKind::Labor); }
    void RemovePartFromThisAssyClick() { removeLine(LineKind::Part); }
    void RemoveLaborFromAssyClick() { removeLine(LineKind::Labor); }
    void AddEstimateItemToAssembly();

    // A cell click in an assembly grid: the line window follows while it is open for editing.
    void AssyGridCellClick(bool partsPage);

private:
    void addLine(LineKind kind);
    void editLine(LineKind kind);
    void removeLine(LineKind kind);
    void status(const QString& text);

    data::MainState& state_;
    data::TEstimateData& data_;
    CatalogViews& views_;
    // Holds BusyGuard from the navigator's "+" until AssyNavigatorClick has filled the new row, or the
    // insert failed (AssyNavigatorFailed).
    std::optional<QScopedValueRollback<bool>> insertBusy_;
};

// "dup " + code, cut to the 20 characters of CODE.
QString DuplicateCode(const QString& code);

} // namespace costrel::catalog
