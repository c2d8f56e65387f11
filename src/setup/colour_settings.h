#pragma once

// The fourteen colour settings of the options record, stored as Windows colour values (red in the
// low byte); a system colour is stored as its negative value.

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>

namespace costrel::setup {

struct ColourSetting {
    const char* field;  // in params.dbf
    const char* sample; // the sample edit's name
    const char* button; // the Assign button's name
    std::int64_t defaultValue;
};

// The system colour of button faces as a stored value.
constexpr std::int64_t ButtonFaceColour = static_cast<std::int32_t>(0x8000000F);

// In the order of the Colors tab: estimate, parts, labor, assembly, other items and bids (main then
// alternate), the edit colour (CBACK1), the overall background (CBACK2).
const std::array<ColourSetting, 14>& ColourSettings();

// Index of CBACK1 in ColourSettings(); 0 there means that no colours were ever saved.
constexpr int EditColourIndex = 12;

// The stored value of a colour chosen in the picker. Pure black is stored as 0x010101, which looks
// the same, so that a saved black edit colour is not taken for "no colours stored".
std::int64_t StoredColourValue(const QColor& colour);

// The colour a stored value shows; a system colour shows as the platform's button face.
QColor ShownColour(std::int64_t stored);

} // namespace costrel::setup
