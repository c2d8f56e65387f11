#pragma once

#include <QString>
#include <array>

namespace costrel::reports {

// The estimate grid as the estimate report and the work order copy it: titles and widths by the
// grid's fixed column positions. An empty title means the field is not in use.
struct EstimateGridColumns {
    enum Column {
        Code = 0,
        Assembly = 2,
        Vendor = 3,
        Section = 4,
        Location = 5,
        Taxable = 6,
        Type = 8,
        Quantity = 9,
        Meters = 10,
        Feet = 11,
        Inches = 12,
        PricePer = 13,
        TotalHours = 14,
        TotalWeight = 15,
        Total = 16,
        Count = 17
    };
    std::array<QString, Count> titles{};
    std::array<int, Count> widths{};
    // Remembered widths of the meters, feet and inches columns (they may be hidden just now).
    std::array<int, 3> lengthWidths{};

    bool titled(int column) const { return !titles[size_t(column)].isEmpty(); }
    int width(int column) const { return widths[size_t(column)]; }
};

} // namespace costrel::reports
