/*
 * Maps the report's paper and orientation to Qt page sizes and layouts, and derives the sheet and
 * printable sizes in 1/96-inch units from the paper's size in points; applyPageFormatCode decodes
 * a stored integer into the same two fields.
 */
#include "platform/report/page_setup.h"

#include <QMarginsF>
#include <cmath>

namespace costrel::report {

QPageSize PageSetup::pageSize() const
{
    switch (paper) {
    case PaperSize::Legal:
        return QPageSize(QPageSize::Legal);
    case PaperSize::A4:
        return QPageSize(QPageSize::A4);
    case PaperSize::Letter:
        break;
    }
    return QPageSize(QPageSize::Letter);
}

QSizeF PageSetup::paperSize() const
{
    // Points (1/72 inch) are what the PDF page carries, so the units follow from them.
    const QSize points = pageSize().sizePoints();
    // Letter is 612 by 792 points, giving 816 by 1056 units; A4's 595 by 842 points give 793.33
    // and 1122.67, rounded to 793 and 1123.
    const double width = std::round(points.width() * UnitsPerInch / 72.0);
    const double height = std::round(points.height() * UnitsPerInch / 72.0);
    // Landscape swaps the two sides.
    if (orientation == Orientation::Landscape)
        return QSizeF(height, width);
    return QSizeF(width, height);
}

QSizeF PageSetup::printableSize() const
{
    const QSizeF paper = paperSize();
    return QSizeF(paper.width() - 2 * MarginUnits, paper.height() - 2 * MarginUnits);
}

QPageLayout PageSetup::pageLayout() const
{
    const QMarginsF margins(MarginMillimetres, MarginMillimetres, MarginMillimetres, MarginMillimetres);
    return QPageLayout(pageSize(),
                       orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       margins, QPageLayout::Millimeter);
}

bool operator==(const PageSetup& a, const PageSetup& b)
{
    // Only paper and orientation are compared; the struct holds no other data.
    return a.paper == b.paper && a.orientation == b.orientation;
}

bool applyPageFormatCode(int code, PageSetup& setup)
{
    if (code < 0 || code > 5)
        return false;
    // Code 5 gives papers[2], A4, and 5 % 2 = 1, landscape; code 2 gives Legal portrait.
    static const PaperSize papers[] = {PaperSize::Letter, PaperSize::Legal, PaperSize::A4};
    setup.paper = papers[code / 2];
    setup.orientation = code % 2 ? Orientation::Landscape : Orientation::Portrait;
    return true;
}

} // namespace costrel::report
