#pragma once

#include <QColor>

namespace costrel::data {
struct ProgramOptions;
}

namespace costrel::core {

// The thirteen colours of the main grids and edit boxes: a pair per banded grid and the edit colour.
struct GridColorSet {
    QColor Estimate1{0xFF, 0xFF, 0xE1}, Estimate2{0xF0, 0xF8, 0xFF};
    QColor Parts1{0xFF, 0xFF, 0xFF}, Parts2{0xEE, 0xF5, 0xE9};
    QColor Assy1{0xFF, 0xFF, 0xFF}, Assy2{0xF3, 0xEE, 0xF8};
    QColor Labor1{0xFF, 0xFF, 0xFF}, Labor2{0xEE, 0xF1, 0xF8};
    QColor Other1{0xFF, 0xFF, 0xFF}, Other2{0xF8, 0xF2, 0xE9};
    QColor Bids1{0xFF, 0xFF, 0xFF}, Bids2{0xEE, 0xF5, 0xF5};
    QColor Edit{0xFF, 0xFF, 0xF0};
};

// A colour as the options table stores it: a Windows colour value, red in the low byte. A value that
// is not a colour (negative, system colours, beyond 24 bits) gives an invalid QColor.
QColor ColorFromStoredValue(double value);

// The colours of the options record (CEST1 … CBACK1); a field holding no valid colour keeps the
// default of GridColorSet.
GridColorSet ColorsFromOptions(const data::ProgramOptions& options);

} // namespace costrel::core
