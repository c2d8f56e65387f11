/*
 * Builds the estimate report's four bands once, then fills them row by row while a pass prints.
 * The constructor builds the page header, detail, summary and page footer bands and hooks each
 * band's beforePrint to a member. LayOutEstimateReport must run before every pass: it reads the
 * grid columns, wraps the title, sizes the columns from the texts they will print and sets the
 * footer texts. During a pass, DataBandBeforePrint fills one item row and adds it to the shared
 * sums, and SummaryBandBeforePrint prints those sums. The report's onBeforePrint zeroes the sums
 * and PageCounter, and onEndPage advances PageCounter for the footer.
 */
#include "reports/estimate_report.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/money/cents.h"
#include "platform/report/number_text.h"
#include "platform/report/text_measure.h"
#include "reports/copy_row.h"
#include "reports/printed_row.h"
#include "reports/report_columns.h"

namespace costrel::reports {

using report::Band;
using report::BandKind;
using report::Label;
using report::PrintContext;

namespace {
constexpr double RowHeight = 45;          // an item row of one or two lines
constexpr double SummaryBandHeight = 116; // the totals; more when the grand total needs a line of its own
constexpr double FooterHeight = 28;       // a page footer with a one-line company text
} // namespace

// All bands are built here, once; later calls only change captions, geometry and heights.
TEstimateReport::TEstimateReport(data::MainState& state, data::TEstimateData& data, ColumnSource columns)
    : state_(state), data_(data), columnSource_(std::move(columns))
{
    build();
}

TEstimateReport::~TEstimateReport() = default;

// Bands and labels get names because later code looks them up by name ("ProjectDesc", "TopLine1",
// "GrandTotal", "Qty" and so on), so a renamed label breaks those lookups.
void TEstimateReport::build()
{
    report_.title = QStringLiteral("Estimate report");
    const double width = report_.bandWidth();
    // 65 is the header height for a one-line title; LayOutEstimateReport adds the title's extra
    // height to it.
    Band& header = report_.createBand(QStringLiteral("PageHeaderBand"), BandKind::PageHeader, 65);
    Label& desc = header.addLabel(QStringLiteral("ProjectDesc"), QRectF(0, 0, width, 17));
    desc.alignment = Qt::AlignHCenter;
    desc.setFont(report::reportFont(QStringLiteral("Arial"), 10, true, true));
    addItemColumns(header, ItemColumnStyle::WithCode);
    // The line's top of 54 is the base that LayOutEstimateReport moves down by the title's extra
    // height.
    header.addShape(QStringLiteral("TopLine1"), report::Shape::Kind::HorizontalLine, QRectF(0, 54, width, 2))
        .penWidth = 2;

    Band& detail = report_.createBand(QStringLiteral("DataBand"), BandKind::Detail, RowHeight);
    addItemCells(detail, ItemColumnStyle::WithCode);
    // The detail band prints a row only when DataBandBeforePrint returns true.
    detail.beforePrint = [this](Band&, PrintContext&) { return DataBandBeforePrint(); };

    Band& summary = report_.createBand(QStringLiteral("SummaryBand"), BandKind::Summary, SummaryBandHeight);
    const QFont boldItalic = report::reportFont(QStringLiteral("Arial"), 10, true, true);
    // The three total labels sit 18 units apart (tops 2, 20 and 38) and size themselves to their
    // captions, so their starting width of 10 does not limit them.
    for (auto [name, top] : {std::pair{"MaterialLaborTotals", 2}, {"HoursTotal", 20}, {"WeightTotal", 38}}) {
        Label& label = summary.addLabel(QLatin1String(name), QRectF(0, top, 10, 17));
        label.setFont(boldItalic);
        label.setAutoSize(true);
    }
    // GrandTotal shares its top of 2 with MaterialLaborTotals; placeGrandTotal decides its final
    // place when the summary prints.
    Label& grand = summary.addLabel(QStringLiteral("GrandTotal"), QRectF(0, 2, 216, 17));
    grand.alignment = Qt::AlignRight;
    grand.setFont(boldItalic);
    summary.beforePrint = [this](Band&, PrintContext&) {
        SummaryBandBeforePrint();
        return true;
    };

    Band& footer = report_.createBand(QStringLiteral("PageFooterBand"), BandKind::PageFooter, FooterHeight);
    addPageFooter(footer, width);
    footer.beforePrint = [this](Band&, PrintContext&) {
        PageFooterBandBeforePrint();
        return true;
    };

    // The report holds only a raw pointer to the row source; rows_ owns it and lives as long as
    // the report object.
    rows_ = tableRows(data_.CestTable);
    report_.pageHeader = &header;
    report_.detail = &detail;
    report_.detailRows = rows_.get();
    report_.summary = &summary;
    report_.pageFooter = &footer;
    // Zeroed at the start of every pass, so a second pass does not add onto the first; PageCounter
    // starts at 1 and is advanced at each page end.
    report_.onBeforePrint = [this](PrintContext&) {
        MaterialsTotal = LaborTotal = 0;
        WeightSum = {};
        TotalHours = {};
        PageCounter = 1;
    };
    report_.onEndPage = [this](PrintContext&) { ++PageCounter; };
}

// Must run before each pass, because the column choice and title can change between passes.
bool TEstimateReport::LayOutEstimateReport(int pageFormat, const QString& ownCompany, int pageCount,
                                           const QString& estimateDesc, const QString& customerName,
                                           const QString& estimatorName)
{
    // Without a column source the default EstimateGridColumns is used.
    columns_ = columnSource_ ? columnSource_() : EstimateGridColumns{};
    // The date comes from the DATE field of the projects table when it is open and has records;
    // otherwise an invalid QDate is formatted.
    const QString date = report::shortDateText(data_.ProjectsTable.isOpen() && !data_.ProjectsTable.isEmpty()
                                                   ? data_.ProjectsTable.date(QStringLiteral("DATE"))
                                                   : QDate());
    // Cached here for SummaryBandBeforePrint; the weight total instead asks columns_ directly.
    HoursColumnShown = columns_.titled(EstimateGridColumns::TotalHours);
    report::applyPageFormatCode(pageFormat, report_.setup);
    // A title too long for one line takes more, and the headings move down below it.
    Band& header = *report_.pageHeader;
    Label* title = header.label(QStringLiteral("ProjectDesc"));
    title->setCaption(QStringLiteral("Estimate for ") + customerName.trimmed() + QStringLiteral(":  ") +
                      estimateDesc.trimmed());
    // wrapTitle returns the height the title needs beyond one line; with an extra of 17, the line
    // moves to 71 and the header grows to 82.
    const double extra = wrapTitle(*title, report_.bandWidth());
    header.find(QStringLiteral("TopLine1"))->geometry.moveTop(54 + extra);
    header.height = 65 + extra;
    // The columns take the widths of the texts they will print.
    const CellTexts texts = measureCells(*report_.detail, *rows_, [this] { return DataBandBeforePrint(); });
    ItemColumnChoices choices;
    choices.texts = &texts;
    // Both heading rows move down by the same extra height as the title line.
    choices.headingTop = 36 + extra;
    choices.upperHeadingTop = 20 + extra;
    const bool fits =
        layOutItemColumns(report_, *report_.detail, columns_, ItemColumnStyle::WithCode, choices);
    setFooterTexts(report_, ownCompany, estimatorName, date, pageCount, FooterHeight);
    report_.title = customerName.trimmed() + QStringLiteral(":  ") + estimateDesc.trimmed();
    // DataBandBeforePrint adds to these sums whenever it runs, including while the cells are
    // measured, so they are zeroed again before the report prints.
    MaterialsTotal = LaborTotal = 0;
    WeightSum = {};
    TotalHours = {};
    return fits;
}

// Fills the detail band from the current CestTable record and adds it to the sums; a false return
// tells the band to skip the row.
bool TEstimateReport::DataBandBeforePrint()
{
    Band& band = *report_.detail;
    const CopyRow row = readCopyRow(data_.CestTable);
    band.label(QStringLiteral("Code"))->setCaption(row.code);
    // An empty table or a row without s4 sets only Code and Qty, and adds nothing to the sums.
    if (data_.CestTable.isEmpty() || !row.s4) {
        band.label(QStringLiteral("Qty"))->setCaption(report::fixedText(row.qty, 3, 15));
        return false; // assembly member lines are neither printed nor summed
    }
    fillLeftCells(band, columns_, row);
    const RowFigures figures = computeRowFigures(row, true);
    band.label(QStringLiteral("Type"))->setCaption(typeText(row, state_.CostBasisNames));
    // Every figure prints as stored, with every decimal it has, so that the line multiplies out.
    const PrintedRow printed = printedRowOf(row, figures, figures.type == 5 ? 3 : figures.type == 6 ? 4 : 2);
    band.label(QStringLiteral("Qty"))->setCaption(printed.qty);
    band.label(QStringLiteral("PricePer"))->setCaption(printed.price);
    QString length, weight, hours;
    // Parts add to the weight and materials sums; any other row adds to the hours and labor sums.
    if (row.isPart) {
        if (figures.hasLength)
            length = printed.length;
        if (columns_.titled(EstimateGridColumns::TotalWeight))
            weight = printed.weight;
        // The weight is summed even when the weight column is hidden; only its text is left blank.
        WeightSum += printed.weightValue;
        MaterialsTotal = money::AddShown(MaterialsTotal, figures.amount);
    } else {
        // Hours are summed even when the hours column is hidden.
        TotalHours += printed.hoursValue;
        LaborTotal = money::AddShown(LaborTotal, figures.amount);
        if (columns_.titled(EstimateGridColumns::TotalHours))
            hours = printed.hours;
    }
    // Empty strings are set as well, so a previous row's length, weight or hours does not stay on
    // a row that has none.
    band.label(QStringLiteral("Length"))->setCaption(length);
    band.label(QStringLiteral("Weight"))->setCaption(weight);
    band.label(QStringLiteral("Hours"))->setCaption(hours);
    band.label(QStringLiteral("Total"))->setCaption(report::moneyText(figures.amount));
    // Wrapped cells are fitted within the row height of 45.
    fitWrappedCells(band, RowHeight);
    return true;
}

// Prints the totals gathered by DataBandBeforePrint during the pass and places the grand total
// against the header's total column.
void TEstimateReport::SummaryBandBeforePrint()
{
    Band& band = *report_.summary;
    const double anchor = report_.pageHeader->label(QStringLiteral("TotalLabel"))->geometry.left();
    // The grand total adds whole cents: 10.25 and 3.10 become 1025 + 310 = 1335 cents, printed as
    // 13.35.
    band.label(QStringLiteral("GrandTotal"))
        ->setCaption(QStringLiteral("Grand total:  ") +
                     report::moneyText(money::FromCents(
                         money::AddCents(money::ToCents(MaterialsTotal), money::ToCents(LaborTotal)))));
    band.label(QStringLiteral("MaterialLaborTotals"))
        ->setCaption(QStringLiteral("Parts and Material total:  ") + report::moneyText(MaterialsTotal) +
                     QStringLiteral("    Labor Total:  ") + report::moneyText(LaborTotal));
    // Hours show only when the hours column was titled at layout time, and weight only when the
    // weight column is titled; otherwise the label is blanked.
    band.label(QStringLiteral("HoursTotal"))
        ->setCaption(HoursColumnShown
                         ? QStringLiteral("Total hours:  ") + report::exactFigureText(TotalHours, 2, 12)
                         : QString());
    band.label(QStringLiteral("WeightTotal"))
        ->setCaption(columns_.titled(EstimateGridColumns::TotalWeight)
                         ? QStringLiteral("Total weight:  ") + report::exactFigureText(WeightSum, 2, 15)
                         : QString());
    // The grand total's place comes from the left edge of the header's TotalLabel, less 125.
    placeGrandTotal(band, anchor - 125, report_.bandWidth(), 2, SummaryBandHeight);
}

// PageCounter is 1 on the first page and is advanced by onEndPage after each page.
void TEstimateReport::PageFooterBandBeforePrint()
{
    placePageNumber(*report_.pageFooter, PageCounter);
}

} // namespace costrel::reports
