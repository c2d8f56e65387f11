#pragma once

#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

namespace costrel::report {

// Report geometry is in units of 1/96 inch; a Letter page is 816 by 1056.
inline constexpr double UnitsPerInch = 96.0;
inline constexpr double MarginMillimetres = 12.7;
inline constexpr double MarginUnits = 48.0; // 12.7 mm

enum class PaperSize { Letter, Legal, A4 };
enum class Orientation { Portrait, Landscape };

struct PageSetup {
    PaperSize paper = PaperSize::Letter;
    Orientation orientation = Orientation::Portrait;

    // The whole sheet, rounded to whole units as the paper's size in points gives it.
    QSizeF paperSize() const;
    // The sheet less the four margins: 720 by 960 for Letter portrait.
    QSizeF printableSize() const;

    QPageSize pageSize() const;
    QPageLayout pageLayout() const; // with the margins
};

bool operator==(const PageSetup& a, const PageSetup& b);

// A stored page format code (paper size times 2, plus 1 for landscape) applied to setup; any
// code outside 0 to 5 leaves it as it was, and the result says whether the code was valid.
bool applyPageFormatCode(int code, PageSetup& setup);

} // namespace costrel::report
