#include "reports/report_columns.h"

#include "platform/dataset/table_component.h"
#include "platform/report/text_measure.h"
#include "reports/copy_row.h"

namespace costrel::reports {

using report::Band;
using report::Label;
using Col = EstimateGridColumns;

namespace {

struct LeftColumn {
    const char* heading;
    const char* cell;
    int column;
};
const LeftColumn leftColumns[] = {{"AssyLabel", "Assy", Col::Assembly},
                                  {"VendorLabel", "Vendor", Col::Vendor},
                                  {"SectionLabel", "Section", Col::Section},
                                  {"LocationLabel", "Location", Col::Location},
                                  {"TaxableLabel", "Taxable", Col::Taxable}};

const char* const rightCells[] = {"Type", "Qty", "Length", "PricePer", "Hours", "Weight", "Total"};

constexpr double CellPadding = 6;                    // room beside a cell's text, so neighbours never touch
constexpr double DescriptionRoom = 150;              // what the names leave the description at least
const QString LongestWord = QStringLiteral("/word"); // a wrapped cell's longest word, in CellWidths

QFont bold()
{
    return report::reportFont(QStringLiteral("Arial"), 10, true, false);
}

void place(report::Element* element, double left, double width)
{
    if (!element)
        return;
    element->geometry.moveLeft(left);
    element->geometry.setWidth(std::max(0.0, width));
}

void placeHeading(Band& header, const char* name, double left, double width, double top, const QString& text)
{
    Label* label = header.label(QLatin1String(name));
    if (!label)
        return;
    label->geometry = QRectF(left, top, std::max(0.0, width), 17);
    label->setCaption(text);
}

// A column's width: as wide as its longest value and its heading when the values are known, else
// base (the grid column's width).
double fitted(double base, const ItemColumnChoices& choices, const QString& cell, const QString& heading = {})
{
    if (!choices.widest)
        return base;
    double width = 0;
    if (auto it = choices.widest->find(cell); it != choices.widest->end())
        width = it->second;
    for (const QString& line : heading.split(QLatin1Char('\n')))
        width = std::max(width, report::textWidth(bold(), line));
    return width + CellPadding;
}

} // namespace

CellWidths widestCells(Band& cells, report::RowSource& rows, const std::function<bool()>& fill)
{
    CellWidths widest;
    for (bool more = rows.first(); more; more = rows.next()) {
        if (!fill())
            continue;
        for (const auto& element : cells.elements()) {
            const auto* label = dynamic_cast<const Label*>(element.get());
            if (!label || label->caption().isEmpty())
                continue;
            double& width = widest[label->name];
            width = std::max(width, report::textWidth(label->font(), label->caption()));
            if (label->wordWrap) {
                double& word = widest[label->name + LongestWord];
                for (const QString& w : label->caption().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    word = std::max(word, report::textWidth(label->font(), w));
            }
        }
    }
    return widest;
}

void fitWrappedCells(Band& cells, double minHeight)
{
    double bottom = 0;
    for (const auto& element : cells.elements()) {
        auto* label = dynamic_cast<Label*>(element.get());
        if (!label || !label->wordWrap)
            continue;
        const qsizetype lines = std::max<qsizetype>(
            1, report::wrapText(label->font(), label->caption(), label->geometry.width()).size());
        label->geometry.setHeight(std::max(35.0, double(lines) * report::lineHeight(label->font()) + 2));
        bottom = std::max(bottom, label->geometry.bottom());
    }
    cells.height = std::max(minHeight, bottom + 8);
}

void addItemColumns(Band& header, ItemColumnStyle style)
{
    QStringList names;
    if (style == ItemColumnStyle::WithCode)
        names << "CodeLabel";
    for (const LeftColumn& c : leftColumns)
        names << QLatin1String(c.heading);
    names << "DescLabel"
          << "TypeLabel"
          << "QtyLabel"
          << "LengthLabel1"
          << "PricePerLabel1"
          << "PricePerLabel2"
          << "HoursLabel1"
          << "HoursLabel2"
          << "WeightLabel1"
          << "WeightLabel2"
          << "TotalLabel";
    for (const QString& name : names) {
        Label& label = header.addLabel(name, QRectF(0, 36, 0, 17));
        label.setFont(bold());
        if (name != "DescLabel" && name != "CodeLabel" && !name.startsWith("Assy") &&
            !name.startsWith("Vendor") && !name.startsWith("Section") && !name.startsWith("Location") &&
            !name.startsWith("Taxable"))
            label.alignment = Qt::AlignRight;
    }
}

void addItemCells(Band& band, ItemColumnStyle style)
{
    QStringList wrapped;
    if (style == ItemColumnStyle::WithCode)
        wrapped << "Code";
    for (const LeftColumn& c : leftColumns)
        wrapped << QLatin1String(c.cell);
    wrapped << "Desc";
    for (const QString& name : wrapped) {
        Label& label = band.addLabel(name, QRectF(0, 2, 0, 35));
        label.wordWrap = true;
    }
    for (const char* name : rightCells)
        band.addLabel(QLatin1String(name), QRectF(0, 2, 0, 17)).alignment = Qt::AlignRight;
}

namespace {

// Left edges of the total heading and of the total cell, by paper and orientation.
std::pair<double, double> totalEdges(const report::PageSetup& setup)
{
    const bool landscape = setup.orientation == report::Orientation::Landscape;
    switch (setup.paper) {
    case report::PaperSize::Legal:
        return landscape ? std::pair{1173.0, 1173.0} : std::pair{655.0, 650.0};
    case report::PaperSize::A4:
        return landscape ? std::pair{959.0, 955.0} : std::pair{631.0, 625.0};
    case report::PaperSize::Letter:
        break;
    }
    return landscape ? std::pair{895.0, 885.0} : std::pair{655.0, 650.0};
}

} // namespace

double totalAnchor(const report::PageSetup& setup)
{
    return totalEdges(setup).first;
}

bool layOutItemColumns(report::Report& report, Band& cells, const EstimateGridColumns& columns,
                       ItemColumnStyle style, const ItemColumnChoices& choices)
{
    Band& header = *report.pageHeader;
    const double bandWidth = report.bandWidth();
    const double top = choices.headingTop;
    const double upper = choices.upperHeadingTop;
    double room = bandWidth;

    // Right-hand columns, leftwards from the anchor. Both total texts end at the band's right edge.
    // A total wider than the room right of the anchor moves the anchor left.
    const double totalWidth =
        choices.totalShown ? fitted(columns.width(Col::Total) + 10, choices, "Total") : 0;
    const auto [headingEdge, cellEdge] = totalEdges(report.setup);
    const double shift = std::max(0.0, cellEdge + totalWidth - bandWidth);
    const double anchor = headingEdge - shift;
    room -= totalWidth;
    placeHeading(header, "TotalLabel", anchor, bandWidth - anchor, top,
                 choices.totalShown ? QStringLiteral("Total") : QString());
    const double cellLeft = cellEdge - shift;
    place(cells.find(QStringLiteral("Total")), cellLeft, bandWidth - cellLeft);

    struct Right {
        const char* cell;
        const char* upperName;
        const char* lowerName;
        const char* upperText;
        const char* lowerText;
        bool shown;
        double base;
    };
    const bool lengthShown =
        columns.titled(Col::Meters) || columns.titled(Col::Feet) || columns.titled(Col::Inches);
    double lengthBase = 0;
    for (int i = 0; i < 3; ++i) {
        if (columns.titled(Col::Meters + i))
            lengthBase = std::max<double>(lengthBase, columns.lengthWidths[size_t(i)]);
    }
    const bool pricePerShown = columns.titled(Col::PricePer) && choices.pricePerShown;
    const Right right[] = {
        {"Weight", "WeightLabel1", "WeightLabel2", "Total", "weight", columns.titled(Col::TotalWeight),
         double(columns.width(Col::TotalWeight))},
        {"Hours", "HoursLabel1", "HoursLabel2", "Total", "hours", columns.titled(Col::TotalHours),
         double(columns.width(Col::TotalHours))},
        {"PricePer", "PricePerLabel1", "PricePerLabel2", "Price", "Per", pricePerShown,
         pricePerShown ? double(columns.width(Col::PricePer)) : 0},
        {"Length", "LengthLabel1", nullptr, "Length", nullptr, lengthShown, lengthBase},
    };
    double edge = anchor; // the left edge of the column placed last
    for (const Right& r : right) {
        const double width = r.shown ? fitted(r.base + 10, choices, QLatin1String(r.cell),
                                              QLatin1String(r.upperText) + QLatin1Char('\n') +
                                                  QLatin1String(r.lowerText ? r.lowerText : ""))
                                     : 0;
        const double gap = r.shown ? 5 : 0;
        const double left = edge - gap - width;
        room -= width;
        const bool twoLines = r.lowerName != nullptr;
        placeHeading(header, r.upperName, left, width, twoLines ? upper : top,
                     r.shown ? QLatin1String(r.upperText) : QString());
        if (twoLines)
            placeHeading(header, r.lowerName, left, width, top,
                         r.shown ? QLatin1String(r.lowerText) : QString());
        place(cells.find(QLatin1String(r.cell)), left, width);
        edge = left;
    }
    const double qtyWidth = fitted(columns.width(Col::Quantity) + 10, choices, "Qty", QStringLiteral("Qty"));
    const double qtyLeft = edge - 5 - qtyWidth;
    placeHeading(header, "QtyLabel", qtyLeft, qtyWidth, top, QStringLiteral("Qty"));
    place(cells.find(QStringLiteral("Qty")), qtyLeft, qtyWidth);
    const double typeWidth = fitted(columns.width(Col::Type) + 35, choices, "Type", QStringLiteral("Type"));
    const double typeLeft = qtyLeft - 5 - typeWidth;
    placeHeading(header, "TypeLabel", typeLeft, typeWidth, top, QStringLiteral("Type"));
    place(cells.find(QStringLiteral("Type")), typeLeft, typeWidth);
    room -= qtyWidth + typeWidth;

    // Left-hand columns, rightwards from 0.
    double next = 0;
    if (style == ItemColumnStyle::WithCode) {
        const double width = fitted(columns.width(Col::Code) + 10, choices, "Code", QStringLiteral("Code"));
        placeHeading(header, "CodeLabel", 0, width, top, QStringLiteral("Code"));
        place(cells.find(QStringLiteral("Code")), 0, width);
        room -= width;
        next = width + 5;
    }
    // Names (assembly, vendor, section, location) take their longest value while the description
    // keeps room; otherwise they narrow to their longest word and wrap at word boundaries.
    double leftWidths[std::size(leftColumns)] = {};
    double wanted = 0;
    for (size_t i = 0; i < std::size(leftColumns); ++i) {
        const LeftColumn& c = leftColumns[i];
        if (!columns.titled(c.column))
            continue;
        leftWidths[i] = fitted(columns.width(c.column) + 10, choices, QLatin1String(c.cell),
                               columns.titles[size_t(c.column)]);
        wanted += leftWidths[i] + 5;
    }
    if (typeLeft - 5 - next - wanted < DescriptionRoom)
        for (size_t i = 0; i < std::size(leftColumns); ++i) {
            const LeftColumn& c = leftColumns[i];
            if (columns.titled(c.column))
                leftWidths[i] = fitted(columns.width(c.column) + 10, choices,
                                       QLatin1String(c.cell) + LongestWord, columns.titles[size_t(c.column)]);
        }
    for (size_t i = 0; i < std::size(leftColumns); ++i) {
        const LeftColumn& c = leftColumns[i];
        const bool shown = columns.titled(c.column);
        const double width = leftWidths[i];
        placeHeading(header, c.heading, next, width, top, columns.titles[size_t(c.column)]);
        place(cells.find(QLatin1String(c.cell)), next, width);
        room -= width;
        next += width + ((shown || style == ItemColumnStyle::WithCode) ? 5 : 0);
    }
    // The description ends before the type column, whatever widths the columns took.
    room = std::min(room, typeLeft - 5 - next + 20);
    const bool fits = room > 40;
    const double descWidth = fits ? room - 20 : 0;
    placeHeading(header, "DescLabel", next, descWidth, top, QStringLiteral("Desc"));
    place(cells.find(QStringLiteral("Desc")), next, descWidth);

    // Lines and full-width texts follow the page width.
    for (Band* band : {report.pageHeader, report.pageFooter}) {
        for (const auto& element : band->elements()) {
            if (element->name.endsWith(QLatin1String("Line1")) ||
                element->name == QLatin1String("BottomLine") ||
                element->name == QLatin1String("ProjectDesc") ||
                element->name.startsWith(QLatin1String("Address")) ||
                element->name.startsWith(QLatin1String("SubTitle")))
                element->geometry.setWidth(bandWidth);
        }
    }
    return fits;
}

void fillLeftCells(Band& band, const EstimateGridColumns& columns, const CopyRow& row)
{
    const QString values[] = {row.assembly, row.vendor, row.section, row.location,
                              row.taxable ? QStringLiteral("True") : QStringLiteral("False")};
    for (size_t i = 0; i < std::size(leftColumns); ++i) {
        band.label(QLatin1String(leftColumns[i].cell))
            ->setCaption(columns.titled(leftColumns[i].column) ? values[i] : QString());
    }
    band.label(QStringLiteral("Desc"))->setCaption(row.desc);
}

void addPageFooter(Band& footer, double width)
{
    footer.addShape(QStringLiteral("BottomLine"), report::Shape::Kind::HorizontalLine,
                    QRectF(0, 1, width, 1));
    const QFont boldItalic = report::reportFont(QStringLiteral("Arial"), 10, true, true);
    Label& company = footer.addLabel(QStringLiteral("MyCompany"), QRectF(0, 8, 10, 17));
    company.setFont(boldItalic);
    company.setAutoSize(true);
    footer.addLabel(QStringLiteral("PageNumber"), QRectF(0, 8, 10, 17)).setAutoSize(true);
    Label& of = footer.addLabel(QStringLiteral("PageOf"), QRectF(0, 8, width, 17));
    of.alignment = Qt::AlignRight;
    of.setAutoSize(true);
}

void setFooterTexts(report::Report& report, const QString& ownCompany, const QString& estimatorName,
                    const QString& date, int pageCount)
{
    Band& footer = *report.pageFooter;
    footer.label(QStringLiteral("MyCompany"))
        ->setCaption(ownCompany.trimmed() + QStringLiteral("    Estimator:  ") + estimatorName.trimmed() +
                     QStringLiteral("       ") + date.trimmed());
    Label* of = footer.label(QStringLiteral("PageOf"));
    of->geometry.moveRight(report.bandWidth());
    of->setCaption(QStringLiteral("of  %1").arg(pageCount));
}

void placePageNumber(Band& footer, int pageCounter)
{
    Label* number = footer.label(QStringLiteral("PageNumber"));
    number->setCaption(QStringLiteral("Page %1").arg(pageCounter));
    number->geometry.moveLeft(footer.label(QStringLiteral("PageOf"))->geometry.left() -
                              number->geometry.width() - 5);
}

std::unique_ptr<report::RowSource> tableRows(dataset::TableComponent& table)
{
    return std::make_unique<report::FunctionRows>(
        [&table] {
            if (!table.isOpen())
                return false;
            table.first();
            return !table.eof();
        },
        [&table] {
            table.next();
            return !table.eof();
        });
}

} // namespace costrel::reports
