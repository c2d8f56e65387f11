/*
 * Holds the table of the fourteen colour settings with their defaults, and converts between a
 * QColor and the stored value, in which red is the low byte, green the next and blue the third.
 */
#include "setup/colour_settings.h"

#include <QApplication>
#include <QPalette>

namespace costrel::setup {

const std::array<ColourSetting, 14>& ColourSettings()
{
    static const std::array<ColourSetting, 14> settings{{
        {"CEST1", "ShowEstimate1", "AssignEstimate1", 0xE8F7FF},
        {"CEST2", "ShowEstimate2", "AssignEstimate2", 0xCCFFCC},
        {"CPARTS1", "ShowParts1", "AssignParts1", 0xE8F7FF},
        {"CPARTS2", "ShowParts2", "AssignParts2", 0xCCFFCC},
        {"CLABOR1", "ShowLabor1", "AssignLabor1", 0xE8F7FF},
        {"CLABOR2", "ShowLabor2", "AssignLabor2", 0xFFFF99},
        {"CASSY1", "ShowAssy1", "AssignAssy1", 0xE8F7FF},
        {"CASSY2", "ShowAssy2", "AssignAssy2", 0xD6BDB3},
        {"COTHER1", "ShowOther1", "AssignOther1", 0xE8F7FF},
        {"COTHER2", "ShowOther2", "AssignOther2", 0xCCFFCC},
        {"CBID1", "ShowBids1", "AssignBids1", 0xE8F7FF},
        {"CBID2", "ShowBids2", "AssignBids2", 0xFFFF99},
        {"CBACK1", "ShowMiscColor", "AssignMiscColor", 0xE8F7FF},
        {"CBACK2", "ShowFormColor", "AssignFormColor", ButtonFaceColour},
    }};
    return settings;
}

std::int64_t StoredColourValue(const QColor& colour)
{
    // Red 0x12, green 0x34, blue 0x56 gives 0x563412.
    const std::int64_t value = colour.red() | (colour.green() << 8) | (colour.blue() << 16);
    return value == 0 ? 0x010101 : value;
}

QColor ShownColour(std::int64_t stored)
{
    // Negative values such as ButtonFaceColour, and anything above 24 bits, show as the button
    // face; with no application object a fixed light grey is used.
    if (stored < 0 || stored > 0xFFFFFF)
        return qApp ? QApplication::palette().color(QPalette::Button) : QColor(240, 240, 240);
    return QColor(static_cast<int>(stored & 0xFF), static_cast<int>((stored >> 8) & 0xFF),
                  static_cast<int>((stored >> 16) & 0xFF));
}

} // namespace costrel::setup
