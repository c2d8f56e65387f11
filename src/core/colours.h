#pragma once

#include <QColor>

namespace costrel::data {
struct ProgramOptions;
}

namespace costrel::core {

// The thirteen colours of the main grids and edit boxes: a pair per banded grid and the edit colour.
// The defaults are the built-in colours that an options record without colours stands for.
struct GridColorSet {
    QColor Estimate1{255, 247, 232}, Estimate2{204, 255, 204};
    QColor Parts1{255, 247, 232}, Parts2{204, 255, 204};
    QColor Assy1{255, 247, 232}, Assy2{179, 189, 214};
    QColor Labor1{255, 247, 232}, Labor2{153, 255, 255};
    QColor Other1{255, 247, 232}, Other2{204, 255, 204};
    QColor Bids1{255, 247, 232}, Bids2{153, 255, 255};
    QColor Edit{255, 247, 232};
};

// A colour as the options table stores it: a Windows colour value, red in the low byte. A value that
// is not a colour (negative, system colours, beyond 24 bits) gives an invalid QColor.
QColor ColorFromStoredValue(double value);

// The colours of the options record (CEST1 … CBACK1); a field holding no valid colour keeps the
// default of GridColorSet. A record whose CBACK1 is 0 has never had colours saved and gives the
// defaults throughout.
GridColorSet ColorsFromOptions(const data::ProgramOptions& options);

// What the help level changes in the option sets of the estimate, estimate list, parts and labor
// grids: only at the expert level do the estimate list and the parts list keep their editor open.
// Everything else (editing, titles, resizable columns, grid lines, tabbing) is the same at every level.
struct GridOptions {
    bool alwaysShowEditor = false;
    bool columnResizing = true;
};
GridOptions GridOptionsFor(const QString& gridName, int helpLevel);

} // namespace costrel::core
