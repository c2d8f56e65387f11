/*
 * Lays out a bid summary report as bands of labels and fills their captions from the bid's stored
 * rows while the report engine prints it. The constructor builds every band, gives each sub-detail
 * a counted row source and registers rows of figures whose geometry can be recorded, restored and
 * fitted. PrepareReport must run before printing: it applies the page format, moves right-edge and
 * dependent labels to the new band width, records that layout and sets the title.
 * QuickRepBeforePrint then reads the rows and sets each source's count. Each band's handler
 * restores its row, writes captions for the current record and fits it. Section rows and other
 * items also feed collector_, whose totals the summary band prints, stores back into the data and
 * compacts.
 */
#include "reports/bid_summary_report.h"

#include "bids/table_file_scope.h"
#include "data/estimate_data.h"
#include "platform/money/cents.h"
#include "platform/report/number_text.h"
#include "platform/report/page_setup.h"
#include "platform/report/text_measure.h"
#include "reports/report_columns.h"

#include <array>
#include <optional>
#include <stdexcept>

namespace costrel::reports {

using report::Band;
using report::BandKind;
using report::Label;
using report::PrintContext;

namespace {

// Column edges of the amounts, in report units of a 720-unit band.
constexpr double LaborColumn = 184;
constexpr double MaterialColumn = 321;
constexpr double TaxableColumn = 458;
// Height of a one-line detail row; rows with wrapping cells grow from this height when their text
// takes more lines.
constexpr double RowHeight = 18;
// The other items' quantity and type columns.
constexpr double OtherQtyLeft = 16;
// The type column's left edge as designed; fitOtherQuantityColumn moves it right when a quantity
// is wider than the room before it.
constexpr double OtherTypeLeft = 88;
// The type column's right edge stays fixed, so moving its left edge narrows it and its text wraps
// instead of reaching the description.
constexpr double OtherTypeRight = 276;
constexpr double OtherColumnGap = 6;

QFont plain()
{
    return report::reportFont();
}
QFont bold()
{
    return report::reportFont(QStringLiteral("Arial"), 10, true);
}
QFont heading()
{
    return report::reportFont(QStringLiteral("Arial"), 11, true, true);
}

// A label that takes the width of its text; right-aligned ones keep their right edge.
Label& text(Band& band, const char* name, double left, double top, const QFont& font,
            const QString& caption = {}, bool right = false)
{
    // The 10 by 17 rectangle is only a starting size; auto-size then sets the width from the
    // caption.
    Label& label = band.addLabel(QLatin1String(name), QRectF(left, top, 10, 17));
    label.setFont(font);
    if (right) {
        // For right-aligned labels the left argument becomes the right edge, so amounts passed
        // through amountRight end under the end of their heading.
        label.alignment = Qt::AlignRight;
        label.geometry.moveRight(left);
    }
    label.setAutoSize(true);
    label.setCaption(caption);
    return label;
}

// The right edge of an amount under a column heading at left.
double amountRight(double left, const QString& headingText)
{
    // A figure right-aligned at this edge ends where its bold heading's text ends: a heading
    // starting at 184 that is 90 units wide gives a right edge of 274.
    return left + report::textWidth(bold(), headingText);
}

QString money(double amount)
{
    return report::moneyText(amount);
}

// Names of the bands and labels of one sum block, in the order the builders and handlers read
// them; a null name means the block has no such label, and every use checks for it.
struct BlockNames {
    const char *header, *row, *footer, *title, *totalLabel;
    const char *name, *labor, *material, *taxable, *total;
    const char *laborSub, *materialSub, *taxableSub, *totalSub;
};

const BlockNames SectionNames{
    "MatsDetailHeader",       "MatsDetail",     "SectionFooter",        "QRLabel3",
    "SectionTotalLabel",      "SectionLabel",   "SectionLaborTotal",    "SectionMaterialsTotal",
    "SectionTaxableSubTotal", "SectionTotal",   "SectionLaborSubTotal", "SectionMaterialsSubTotal",
    "SectionTaxableTotal",    "SectionSubTotal"};
// The location block has no taxable column, so its taxable and taxable-subtotal names are null.
const BlockNames LocationNames{"LocsDetailHeader",
                               "LocsDetail",
                               "LocationFooter",
                               "QRLabel5",
                               "LocationTotalLabel",
                               "LocationLabel",
                               "LocationLaborTotal",
                               "LocationMaterialsTotal",
                               nullptr,
                               "LocationTotal",
                               "LocationLaborSubTotal",
                               "LocationMaterialsSubTotal",
                               nullptr,
                               "LocationSubTotal"};

// These headings also set where the amounts under them end, so changing their text moves the
// figures too.
const QString LaborHeading = QStringLiteral("Labor subtotal");
const QString MaterialHeading = QStringLiteral("Materials subtotal");
const QString TaxableHeading = QStringLiteral("Taxable");

// The bid's number and date as stored.
std::pair<bids::BidNumber, QDate> ReadBidNumberAndDate(data::TEstimateData& data, bids::RecordId bidId)
{
    // A bid with no matching record yields number 0 and an invalid date.
    std::pair<bids::BidNumber, QDate> found{0.0, QDate()};
    bids::FileScope scope(data.BidTable2);
    // Only the first record with this bid id is taken; later records with the same id are ignored.
    bool seen = false;
    // The values arrive in the order of the column names: v[0] is the id, v[1] the number and v[2]
    // the date.
    bids::ForEachRecord(scope.file(), {"BIDID", "BIDNO", "DATE"}, [&](int, const auto& v) {
        if (seen || v[0].integer != bidId)
            return;
        seen = true;
        found = {v[1].number, v[2].date};
    });
    return found;
}

} // namespace

// The layout is complete once construction ends, but PrepareReport must still place it for the
// page format before printing.
TBidSummaryReport::TBidSummaryReport(data::TEstimateData& data, CaptionSource captions)
    : data_(data), captions_(std::move(captions))
{
    build();
}

TBidSummaryReport::~TBidSummaryReport() = default;

// Registers the label so that PrepareReport can move its right edge to the band width once the
// page format is known.
Label& TBidSummaryReport::atRight(Band& band, const char* name, double top, const QFont& font,
                                  const QString& caption)
{
    Label& label = text(band, name, report_.bandWidth(), top, font, caption, true);
    atRightEdge_.push_back(&label);
    return label;
}

void TBidSummaryReport::build()
{
    const double width = report_.bandWidth();
    // Each sub-detail gets its own counted source starting at zero, owned by sources_; its count
    // is set only in QuickRepBeforePrint. The raw pointer stays valid after later push_backs
    // because the object lives on the heap.
    auto rows = [this] {
        sources_.push_back(std::make_unique<report::CountedRows>(0));
        return sources_.back().get();
    };

    Band& header = report_.createBand(QStringLiteral("PageHeaderBand"), BandKind::PageHeader, 30);
    Label& desc = header.addLabel(QStringLiteral("BidDesc"), QRectF(0, 0, width, 20));
    desc.alignment = Qt::AlignHCenter;
    desc.setFont(report::reportFont(QStringLiteral("Arial"), 10, true, true));
    header.addShape(QStringLiteral("TopLine1"), report::Shape::Kind::HorizontalLine, QRectF(0, 22, width, 2))
        .penWidth = 2;
    report_.pageHeader = &header;

    Band& title = report_.createBand(QStringLiteral("TitleBand"), BandKind::Title, 48);
    text(title, "Estimates", 0, 4, heading(), QStringLiteral("Estimates in this bid:"));
    atRight(title, "BidNumber", 4, bold());
    text(title, "QRLabel2", LaborColumn, 28, bold(), LaborHeading);
    text(title, "QRLabel9", MaterialColumn, 28, bold(), MaterialHeading);
    text(title, "QRLabel1", TaxableColumn, 28, bold(), TaxableHeading);
    atRight(title, "QRLabel10", 28, bold(), QStringLiteral("Estimate total"));
    // The title band always prints; its handler only writes the bid number.
    title.beforePrint = [this](Band& band, PrintContext&) {
        TitleBandBeforePrint(band);
        return true;
    };
    report_.titleBand = &title;

    Band& estimates = report_.createBand(QStringLiteral("EstimatesBand"), BandKind::SubDetail, 38);
    text(estimates, "EstimateName", 0, 2, bold());
    text(estimates, "TotalEstLabor", amountRight(LaborColumn, LaborHeading), 19, plain(), {}, true);
    text(estimates, "TotalEstMats", amountRight(MaterialColumn, MaterialHeading), 19, plain(), {}, true);
    atRight(estimates, "EstTotal", 19, bold());
    // Registering the three figures lets EstimatesBandBeforePrint restore their recorded geometry
    // before fitting each new record's captions.
    addFigureRow(estimates, {"TotalEstLabor", "TotalEstMats", "EstTotal"});
    estimates.beforePrint = [this](Band& band, PrintContext&) { return EstimatesBandBeforePrint(band); };
    estimateRows_ = rows();
    // A sub-detail entry is header, detail band, row source and footer; the estimates list has
    // neither header nor footer.
    report_.subDetails.push_back({nullptr, &estimates, estimateRows_, nullptr});

    // Each row source must exist before its block is built, because buildSumBlock puts
    // sectionRows_ or locationRows_ into the sub-detail entry.
    sectionRows_ = rows();
    buildSumBlock(true);
    locationRows_ = rows();
    buildSumBlock(false);

    Band& hoursHeader = report_.createBand(QStringLiteral("HoursBandHeader"), BandKind::GroupHeader, 28);
    text(hoursHeader, "QRLabel8", 0, 8, heading(), QStringLiteral("Hours summary:"));
    Band& hours = report_.createBand(QStringLiteral("HoursBand"), BandKind::SubDetail, RowHeight);
    atRight(hours, "RateTotal", 1, plain());
    hours.beforePrint = [this](Band& band, PrintContext&) { return HoursBandBeforePrint(band); };
    rateRows_ = rows();
    report_.subDetails.push_back({&hoursHeader, &hours, rateRows_, nullptr});

    otherRows_ = rows();
    buildOtherBands();
    buildSummaryBand();
    buildPageFooter();

    report_.onBeforePrint = [this](PrintContext&) { QuickRepBeforePrint(); };
    // The page counter advances after each page; QuickRepBeforePrint sets it back to 1 for every
    // print run.
    report_.onEndPage = [this](PrintContext&) { ++PageCounter; };
}

void TBidSummaryReport::buildSumBlock(bool sections)
{
    // Section and location blocks share one layout and differ only in their names and in the
    // location block lacking taxable labels.
    const BlockNames& n = sections ? SectionNames : LocationNames;
    Band& header = report_.createBand(QLatin1String(n.header), BandKind::GroupHeader, 28);
    text(header, n.title, 0, 8, heading());
    atRight(header, n.totalLabel, 8, bold());
    header.beforePrint = [this, sections](Band& band, PrintContext&) {
        return SumHeaderBeforePrint(band, sections);
    };

    Band& row = report_.createBand(QLatin1String(n.row), BandKind::SubDetail, RowHeight);
    // The name cell has a fixed width that ends 12 units short of the labor column and wraps, so
    // long names add lines instead of running into the labor figure.
    Label& name = row.addLabel(QLatin1String(n.name), QRectF(0, 1, LaborColumn - 12, 17));
    name.setFont(plain());
    name.wordWrap = true;
    text(row, n.labor, amountRight(LaborColumn, LaborHeading), 1, plain(), {}, true);
    text(row, n.material, amountRight(MaterialColumn, MaterialHeading), 1, plain(), {}, true);
    if (n.taxable)
        text(row, n.taxable, amountRight(TaxableColumn, TaxableHeading), 1, plain(), {}, true);
    atRight(row, n.total, 1, plain());
    // The null taxable name of the location block is skipped by addFigureRow.
    addFigureRow(row, {n.name, n.labor, n.material, n.taxable, n.total});
    row.beforePrint = [this, sections](Band& band, PrintContext&) {
        return SumRowBeforePrint(band, sections);
    };

    Band& footer = report_.createBand(QLatin1String(n.footer), BandKind::GroupFooter, 24);
    text(footer, n.laborSub, amountRight(LaborColumn, LaborHeading), 4, bold(), {}, true);
    text(footer, n.materialSub, amountRight(MaterialColumn, MaterialHeading), 4, bold(), {}, true);
    if (n.taxableSub)
        text(footer, n.taxableSub, amountRight(TaxableColumn, TaxableHeading), 4, bold(), {}, true);
    atRight(footer, n.totalSub, 4, bold());
    addFigureRow(footer, {n.laborSub, n.materialSub, n.taxableSub, n.totalSub});
    footer.beforePrint = [this, sections](Band& band, PrintContext&) {
        return SumFooterBeforePrint(band, sections);
    };

    report_.subDetails.push_back({&header, &row, sections ? sectionRows_ : locationRows_, &footer});
}

void TBidSummaryReport::buildOtherBands()
{
    Band& header = report_.createBand(QStringLiteral("OtherHeaderBand"), BandKind::GroupHeader, 46);
    text(header, "OtherLabel", 0, 8, heading(), QStringLiteral("Other items:"));
    text(header, "QtyLabel", OtherQtyLeft, 28, bold(), QStringLiteral("Qty"));
    text(header, "TypeLabel", OtherTypeLeft, 28, bold(), QStringLiteral("Type"));
    text(header, "DescLabel", 280, 28, bold(), QStringLiteral("Description"));
    Label& total = atRight(header, "OtherTotalLabel", 28, bold(), QStringLiteral("Total"));
    const QString priceHeading = QStringLiteral("Price each");
    // The price heading starts 100 units left of the total heading; PrepareReport repeats this
    // after the page width changes.
    const double priceLeft = total.geometry.left() - 100;
    text(header, "PricePerLabel", priceLeft, 28, bold(), priceHeading);
    header.beforePrint = [this](Band&, PrintContext&) { return OtherHeaderBandBeforePrint(); };

    Band& band = report_.createBand(QStringLiteral("OtherBand"), BandKind::SubDetail, RowHeight);
    text(band, "Qty", OtherQtyLeft, 1, plain());
    // Types and descriptions wrap at their blanks; the row grows with their lines.
    Label& type =
        band.addLabel(QStringLiteral("Type"), QRectF(OtherTypeLeft, 1, OtherTypeRight - OtherTypeLeft, 17));
    type.setFont(plain());
    type.wordWrap = true;
    // The description spans from 280 to 10 units before the price heading.
    Label& desc = band.addLabel(QStringLiteral("Desc"), QRectF(280, 1, priceLeft - 290, 17));
    desc.setFont(plain());
    desc.wordWrap = true;
    text(band, "PricePer", amountRight(priceLeft, priceHeading), 1, plain(), {}, true);
    atRight(band, "OtherTotal", 1, plain());
    addFigureRow(band, {"Qty", "Type", "Desc", "PricePer", "OtherTotal"});
    band.beforePrint = [this](Band& b, PrintContext&) { return OtherBandBeforePrint(b); };
    report_.subDetails.push_back({&header, &band, otherRows_, nullptr});
}

void TBidSummaryReport::buildSummaryBand()
{
    const double width = report_.bandWidth();
    // A third of the width, rounded down to a whole unit by integer division: a width of 725.5
    // gives 725 / 3 = 241.
    const double middle = double(int(width) / 3);
    // The 250-unit height is only the design height; compactSummary sets the real height from the
    // rows that have text.
    Band& s = report_.createBand(QStringLiteral("SummaryBand"), BandKind::Summary, 250);
    s.addShape(QStringLiteral("SummaryLine"), report::Shape::Kind::HorizontalLine, QRectF(0, 4, width, 1));
    text(s, "LaborCostTotal", 0, 10, bold());
    atRight(s, "MaterialCostTotal", 10, bold());
    // Each row: its caption at the left, then the three columns (1 left, 2 middle, 3 right).
    auto columns = [&](const char* one, const char* two, const char* three, double top, const QFont& font) {
        text(s, one, 16, top, font);
        text(s, two, middle, top, font);
        atRight(s, three, top, font);
    };
    text(s, "MarkupAmt", 0, 34, bold());
    columns("Mrkup1", "Mrkup2", "Mrkup3", 52, plain());
    columns("Profit1", "Profit2", "Profit3", 70, plain());
    text(s, "Commission", 0, 94, bold());
    columns("Comm1", "Comm2", "Comm3", 112, plain());
    text(s, "TotalBeforeTaxesLabel", 0, 136, bold(), QStringLiteral("Total before taxes:"));
    atRight(s, "TotalBeforeTaxes", 136, bold());
    text(s, "Taxable_amts", 0, 160, bold());
    columns("Ta1", "Ta2", "Ta3", 178, plain());
    columns("Tax1", "Tax2", "Tax3", 196, plain());
    atRight(s, "GrandTotal", 224, report::reportFont(QStringLiteral("Arial"), 11, true));
    s.beforePrint = [this](Band& band, PrintContext&) {
        SummaryBandBeforePrint(band);
        return true;
    };
    report_.summary = &s;
}

void TBidSummaryReport::buildPageFooter()
{
    const double width = report_.bandWidth();
    Band& footer = report_.createBand(QStringLiteral("PageFooterBand"), BandKind::PageFooter, 30);
    footer.addShape(QStringLiteral("BottomLine"), report::Shape::Kind::HorizontalLine,
                    QRectF(0, 1, width, 1));
    text(footer, "MyCompany", 0, 6, report::reportFont(QStringLiteral("Arial"), 12, false, true));
    text(footer, "DateLabel", width / 2, 8, plain());
    text(footer, "PageNumber", 0, 8, plain());
    atRight(footer, "PageOf", 8, plain());
    footer.beforePrint = [this](Band& band, PrintContext&) {
        PageFooterBandBeforePrint(band);
        return true;
    };
    report_.pageFooter = &footer;
}

// Names that are null are skipped; every other name must be a label of this band. The band's
// address is the key that figureRow searches for.
void TBidSummaryReport::addFigureRow(Band& band, std::initializer_list<const char*> names)
{
    std::vector<Label*> labels;
    for (const char* name : names)
        if (name)
            labels.push_back(band.label(QLatin1String(name)));
    figureRows_.emplace_back(&band, LabelRow(std::move(labels)));
}

LabelRow& TBidSummaryReport::figureRow(Band& band)
{
    for (auto& [owner, row] : figureRows_)
        if (owner == &band)
            return row;
    // Only bands passed to addFigureRow have a row; a handler that calls figureRow on any other
    // band throws here.
    throw std::logic_error("a band without a row of figures");
}

void TBidSummaryReport::PrepareReport(int otherItemCount, int pageFormat, bids::RecordId bidId,
                                      const QString& myCompany, const QString& customerName,
                                      const QString& bidDesc, int pageCount)
{
    bidId_ = bidId;
    otherItemCount_ = otherItemCount;
    // The page format may change the band width, so everything below is measured after it is
    // applied.
    report::applyPageFormatCode(pageFormat, report_.setup);
    // Every band spans the page less its margins; the right-hand column follows the right edge.
    for (auto& [band, row] : figureRows_)
        row.restore();
    const double width = report_.bandWidth();
    // Each band is searched for all three line names; only the one it holds is found, and the
    // others return null and are skipped.
    for (Band* band : {report_.pageHeader, report_.pageFooter, report_.summary})
        for (const char* line : {"TopLine1", "BottomLine", "SummaryLine"})
            if (report::Element* shape = band->find(QLatin1String(line)))
                shape->geometry.setWidth(width);
    const double middle = double(int(width) / 3);
    // Middle-column labels of the summary move to the new third; compactSummary may move them
    // again once their captions are known.
    for (const char* name : {"Mrkup2", "Profit2", "Comm2", "Tax2", "Ta2"})
        report_.summary->label(QLatin1String(name))->geometry.moveLeft(middle);
    for (Label* label : atRightEdge_)
        label->geometry.moveRight(width);
    // The price heading, price figure and description are placed again against the moved total
    // heading, using the same 100 and 10 unit spacing as buildOtherBands.
    if (Band* other = report_.band(QStringLiteral("OtherHeaderBand"))) {
        Label* total = other->label(QStringLiteral("OtherTotalLabel"));
        Label* price = other->label(QStringLiteral("PricePerLabel"));
        price->geometry.moveLeft(total->geometry.left() - 100);
        Band* band = report_.band(QStringLiteral("OtherBand"));
        band->label(QStringLiteral("PricePer"))->geometry.moveRight(price->geometry.right());
        band->label(QStringLiteral("Desc"))->geometry.setRight(price->geometry.left() - 10);
    }
    // Recording here makes this placed layout the one that every band handler restores before
    // fitting.
    for (auto& [band, row] : figureRows_)
        row.record();

    report_.pageFooter->label(QStringLiteral("MyCompany"))->setCaption(myCompany.trimmed());
    report_.pageFooter->label(QStringLiteral("PageOf"))->setCaption(QStringLiteral("of  %1").arg(pageCount));
    const QString titleText = customerName.trimmed() + QStringLiteral(":  ") + bidDesc.trimmed();
    // A title too long for one line takes more, and the line under it moves down.
    Band& header = *report_.pageHeader;
    Label* title = header.label(QStringLiteral("BidDesc"));
    title->setCaption(QStringLiteral("Bid Summary for ") + titleText);
    // The extra height the wrapped title needs pushes the rule and the band down together: an
    // extra 14 puts the line at 36 and makes the header 44 tall.
    const double extra = wrapTitle(*title, width);
    header.find(QStringLiteral("TopLine1"))->geometry.moveTop(22 + extra);
    header.height = 30 + extra;
    report_.title = titleText;
    // Totals and the collector are reset here and again when printing begins, so every print run
    // starts from zero.
    collector_.begin(Markup, Country);
    totals_ = bids::BidTotals();
}

void TBidSummaryReport::QuickRepBeforePrint()
{
    // Rows are read anew for each print run, so the report shows the data as it stands when
    // printing starts.
    rows_ = bids::ReadBidSummaryRows(data_, bidId_, OtherOrder);
    std::tie(bidNumber_, bidDate_) = ReadBidNumberAndDate(data_, bidId_);
    estimateRows_->setCount(int(rows_.estimates.size()));
    sectionRows_->setCount(int(rows_.sections.size()));
    locationRows_->setCount(int(rows_.locations.size()));
    rateRows_->setCount(int(rows_.rates.size()));
    // When no other items are wanted, their source gets no rows, so OtherBandBeforePrint never
    // runs and no other item reaches the collector.
    otherRows_->setCount(otherItemCount_ > 0 ? int(rows_.others.size()) : 0);
    // This needs the freshly read other items, so it must follow the read above.
    fitOtherQuantityColumn();
    collector_.begin(Markup, Country);
    totals_ = bids::BidTotals();
    PageCounter = 1;
    // The footer layout needs bidDate_, which is read above.
    placeFooterTexts(*report_.pageFooter);
}

// The other items' quantities print every decimal they have: the column is as wide as the widest
// of them, and the type column beside it gives up as much of its width (it wraps), so the row
// keeps to the page.
void TBidSummaryReport::fitOtherQuantityColumn()
{
    Band* header = report_.band(QStringLiteral("OtherHeaderBand"));
    Band* band = report_.band(QStringLiteral("OtherBand"));
    if (!header || !band)
        return;
    // Starting from the heading's width keeps the quantity column at least as wide as its "Qty"
    // heading.
    double widest = report::textWidth(bold(), QStringLiteral("Qty"));
    for (const bids::BidOtherItem& item : rows_.others)
        if (item.type <= 1)
            widest = std::max(widest, report::textWidth(plain(), report::figureText(item.quantity, 4)));
    // For example, a widest quantity of 90 gives 16 + 90 + 6 = 112, past the designed 88, so the
    // type column starts at 112 and is 276 - 112 = 164 wide.
    const double typeLeft = std::max(OtherTypeLeft, OtherQtyLeft + widest + OtherColumnGap);
    for (Label* type : {header->label(QStringLiteral("TypeLabel")), band->label(QStringLiteral("Type"))})
        type->geometry.moveLeft(typeLeft);
    Label* type = band->label(QStringLiteral("Type"));
    // The width never goes below zero, even when the quantities reach past the type column's right
    // edge.
    type->geometry.setWidth(std::max(OtherTypeRight - typeLeft, 0.0));
    // Recording keeps the moved type column when each row restores its figures.
    figureRow(*band).record();
}

void TBidSummaryReport::TitleBandBeforePrint(Band& band)
{
    band.label(QStringLiteral("BidNumber"))
        ->setCaption(QStringLiteral("Bid number:  ") + bids::FormatBidNumber(bidNumber_));
}

bool TBidSummaryReport::EstimatesBandBeforePrint(Band& band)
{
    figureRow(band).restore();
    const bids::BidEstimateLine& line = rows_.estimates[size_t(estimateRows_->current())];
    band.label(QStringLiteral("EstimateName"))->setCaption(line.desc);
    band.label(QStringLiteral("TotalEstLabor"))->setCaption(money(line.labor));
    band.label(QStringLiteral("TotalEstMats"))->setCaption(money(line.material));
    // The sum is taken in cents, then converted back, so the estimate total matches the two
    // printed amounts without floating-point drift: 0.10 and 0.20 give 10 + 20 = 30 cents.
    band.label(QStringLiteral("EstTotal"))
        ->setCaption(money(
            money::FromCents(money::AddCents(money::ToCents(line.material), money::ToCents(line.labor)))));
    figureRow(band).fit();
    return true;
}

// Only the section header asks for the captions, from captions_ or the defaults "Section" and
// "Location"; the location block reuses locationCaption_ from it, so it depends on the section
// header having printed first.
bool TBidSummaryReport::SumHeaderBeforePrint(Band& band, bool sections)
{
    const BlockNames& n = sections ? SectionNames : LocationNames;
    if (sections) {
        std::tie(sectionCaption_, locationCaption_) =
            captions_ ? captions_()
                      : std::pair<QString, QString>(QStringLiteral("Section"), QStringLiteral("Location"));
    }
    // Block sums are cleared at each header, so a footer totals only the rows of its own block.
    block_ = BlockSums();
    const QString& caption = sections ? sectionCaption_ : locationCaption_;
    // The location block is hidden when it has no caption.
    if (!sections && caption.isEmpty())
        return false;
    // The section block is hidden when only the location has a caption; when both are empty it
    // still shows, untitled, with a plain "Total" label.
    if (sections && caption.isEmpty() && !locationCaption_.isEmpty())
        return false;
    if (caption.isEmpty()) {
        band.label(QLatin1String(n.title))->setCaption(QString());
        band.label(QLatin1String(n.totalLabel))->setCaption(QStringLiteral("Total"));
    } else {
        band.label(QLatin1String(n.title))
            ->setCaption(QStringLiteral("Costs sorted by ") + caption + QStringLiteral(":"));
        band.label(QLatin1String(n.totalLabel))->setCaption(caption + QStringLiteral(" total"));
    }
    return true;
}

bool TBidSummaryReport::SumRowBeforePrint(Band& band, bool sections)
{
    figureRow(band).restore();
    const BlockNames& n = sections ? SectionNames : LocationNames;
    const bids::BidSumRow& row = sections ? rows_.sections[size_t(sectionRows_->current())]
                                          : rows_.locations[size_t(locationRows_->current())];
    // The section rows carry every estimate item of the bid: the estimates' costs enter the bid
    // totals here, whether the block shows or not.
    if (sections)
        collector_.addSectionRow(row.labor, row.material, row.taxableMaterial, row.taxableLabor);
    using money::AddTo;
    using money::ToCents;
    // Taxable is the sum of taxable material and taxable labor in cents; the row total is labor
    // plus material.
    const money::Cents taxable = money::AddCents(ToCents(row.taxableMaterial), ToCents(row.taxableLabor));
    const money::Cents total = money::AddCents(ToCents(row.labor), ToCents(row.material));
    // Block sums also grow for rows that do not print, in the same cases in which the footer does
    // not print either.
    AddTo(block_.labor, ToCents(row.labor));
    AddTo(block_.material, ToCents(row.material));
    AddTo(block_.taxable, taxable);
    AddTo(block_.total, total);
    const QString& caption = sections ? sectionCaption_ : locationCaption_;
    // Rows of a block without a caption do not print.
    if (caption.isEmpty())
        return false;
    // An empty name prints as "(blank)" so that the row is not left unlabeled.
    band.label(QLatin1String(n.name))->setCaption(row.name.isEmpty() ? QStringLiteral("(blank)") : row.name);
    band.label(QLatin1String(n.labor))->setCaption(money(row.labor));
    band.label(QLatin1String(n.material))->setCaption(money(row.material));
    if (n.taxable)
        band.label(QLatin1String(n.taxable))->setCaption(money(money::FromCents(taxable)));
    band.label(QLatin1String(n.total))->setCaption(money(money::FromCents(total)));
    figureRow(band).fit();
    // The wrapped name can make the row taller than RowHeight.
    fitWrappedCells(band, RowHeight, 0, 0, 1);
    return true;
}

bool TBidSummaryReport::SumFooterBeforePrint(Band& band, bool sections)
{
    figureRow(band).restore();
    const BlockNames& n = sections ? SectionNames : LocationNames;
    const QString& caption = sections ? sectionCaption_ : locationCaption_;
    const bool rows = sections ? !rows_.sections.empty() : !rows_.locations.empty();
    // The footer is hidden when its block has no rows, and in the same caption cases in which
    // SumHeaderBeforePrint hides the header.
    if (!rows || (!sections && caption.isEmpty()) ||
        (sections && caption.isEmpty() && !locationCaption_.isEmpty()))
        return false;
    band.label(QLatin1String(n.laborSub))->setCaption(money(money::FromCents(block_.labor)));
    band.label(QLatin1String(n.materialSub))->setCaption(money(money::FromCents(block_.material)));
    if (n.taxableSub)
        band.label(QLatin1String(n.taxableSub))->setCaption(money(money::FromCents(block_.taxable)));
    band.label(QLatin1String(n.totalSub))
        ->setCaption(QStringLiteral("Bid total:  ") + money(money::FromCents(block_.total)));
    figureRow(band).fit();
    return true;
}

bool TBidSummaryReport::HoursBandBeforePrint(Band& band)
{
    const bids::BidRateRow& row = rows_.rates[size_t(rateRows_->current())];
    // The rate line joins the rate's description, its rate as a whole amount and its cost into one
    // caption.
    band.label(QStringLiteral("RateTotal"))
        ->setCaption(QStringLiteral("Total ") + row.desc + QStringLiteral(" @ ") +
                     report::moneyTextWhole(row.rate) + QStringLiteral(" per hour:  ") + money(row.cost));
    return true;
}

bool TBidSummaryReport::OtherHeaderBandBeforePrint()
{
    // Exemptions are noted once, before the item rows, because OtherBandBeforePrint reads
    // collector_.exemptGeneral() for each item's type text.
    if (otherItemCount_ > 0)
        collector_.noteExemptions(rows_.others);
    return true;
}

bool TBidSummaryReport::OtherBandBeforePrint(Band& band)
{
    figureRow(band).restore();
    const bids::BidOtherItem& item = rows_.others[size_t(otherRows_->current())];
    // Every item enters the collector before the type check, so hidden taxes, markups and
    // commissions still reach the totals.
    collector_.addOtherItem(item);
    if (item.type > 1)
        return false; // taxes, markups and commissions show in the totals block only
    // Quantity and price with every decimal they have: the line multiplies out as printed.
    band.label(QStringLiteral("Qty"))->setCaption(report::figureText(item.quantity, 4));
    band.label(QStringLiteral("Type"))->setCaption(bids::OtherItemTypeText(item, collector_.exemptGeneral()));
    band.label(QStringLiteral("Desc"))->setCaption(item.desc);
    band.label(QStringLiteral("PricePer"))->setCaption(report::moneyTextWhole(item.price, 5));
    band.label(QStringLiteral("OtherTotal"))
        ->setCaption(money(money::FromCents(money::ProductCents(item.price, item.quantity))));
    figureRow(band).fit();
    fitWrappedCells(band, RowHeight, 0, 0, 1);
    return true;
}

void TBidSummaryReport::SummaryBandBeforePrint(Band& band)
{
    // The totals come from what the collector gathered from section rows and other items during
    // this run, and they are written back to the bid's data each time the summary prints.
    totals_ = collector_.summary();
    bids::StoreBidTotals(data_, bidId_, totals_);
    auto set = [&band](const char* name, const QString& caption) {
        band.label(QLatin1String(name))->setCaption(caption);
    };
    set("MaterialCostTotal", QStringLiteral("Total material cost:  ") + money(totals_.materialTotal));
    set("LaborCostTotal", QStringLiteral("Total labor cost:  ") + money(totals_.laborTotal));
    // All column labels are cleared first, so columns that no totals line fills stay empty and
    // compactSummary gives them no room.
    for (const char* name :
         {"Commission", "Comm1", "Comm2", "Comm3", "MarkupAmt", "Mrkup1", "Mrkup2", "Mrkup3", "Profit1",
          "Profit2", "Profit3", "Taxable_amts", "Tax1", "Tax2", "Tax3", "Ta1", "Ta2", "Ta3"})
        set(name, QString());
    // A stem and a column number make a label name: "Profit" and 2 give "Profit2". The summary
    // band has such labels only for columns 1 to 3.
    auto column = [](const char* stem, int n) { return QByteArray(stem) + QByteArray::number(n); };
    for (const bids::TotalsLine& line : totals_.markups) {
        set(column("Profit", line.column).constData(), line.text);
        set(column("Mrkup", line.column).constData(), money(line.shown));
    }
    set("MarkupAmt", bids::MarkupCaption(totals_));
    for (const bids::TotalsLine& line : totals_.commissions)
        set(column("Comm", line.column).constData(), line.text);
    set("Commission", bids::CommissionCaption(totals_));
    for (const bids::TotalsLine& line : totals_.taxes) {
        set(column("Tax", line.column).constData(), line.text);
        set(column("Ta", line.column).constData(), money(line.shown));
    }
    set("Taxable_amts", bids::TaxableCaption(totals_));
    set("TotalBeforeTaxes", money(totals_.totalBeforeTaxes));
    set("GrandTotal", QStringLiteral("Grand total:  ") + money(totals_.grandTotal));
    compactSummary(band);
}

namespace {

constexpr double ColumnIndent = 16; // column 1's left edge
constexpr double ColumnGap = 12;    // the least room between two columns' texts

// One column of a block: its labels stacked, one per stem (markupable amount over markup line).
struct SummaryColumn {
    std::vector<Label*> labels;
    double width = 0;
    bool shown() const { return width > 0; }
};

// The columns 1 to 3 of a block of the totals; a column whose labels are all empty has no width.
std::vector<SummaryColumn> ColumnsOf(Band& band, std::initializer_list<const char*> stems)
{
    std::vector<SummaryColumn> columns(3);
    for (int n = 1; n <= 3; ++n)
        for (const char* stem : stems) {
            Label* label = band.label(QLatin1String(stem) + QString::number(n));
            columns[size_t(n - 1)].labels.push_back(label);
            if (!label->caption().isEmpty())
                columns[size_t(n - 1)].width =
                    std::max(columns[size_t(n - 1)].width, label->geometry.width());
        }
    return columns;
}

// Lefts of the three columns on one line, or nothing when their texts cannot share it: column 1
// at the indent, 3 against the right edge, 2 at the middle unless that runs into a neighbour, then
// midway between the two.
std::optional<std::array<double, 3>> OneLine(const std::vector<SummaryColumn>& columns, double width,
                                             double middle)
{
    // With widths 100, 80 and 120 on a 720 band, column 1 ends at 16 + 100 + 12 = 128 and column 3
    // starts at 720 - 120 - 12 = 588; 588 is not less than 128 + 80, so the columns share a line.
    const double end1 = columns[0].shown() ? ColumnIndent + columns[0].width + ColumnGap : ColumnIndent;
    const double start3 = columns[2].shown() ? width - columns[2].width - ColumnGap : width;
    if (start3 < end1 + columns[1].width)
        return std::nullopt;
    double left2 = middle;
    // Continuing that example, 240 lies after 128 and 240 + 80 ends before 588, so column 2 stays
    // at 240. A column 1 of width 250 ends at 278, which passes 240, so column 2 moves to 278 +
    // (588 - 278 - 80) / 2 = 393.
    if (left2 < end1 || left2 + columns[1].width > start3)
        left2 = end1 + (start3 - end1 - columns[1].width) / 2;
    // Column 3 starts at its width short of the band edge, so its widest text ends at the right
    // edge.
    return std::array<double, 3>{ColumnIndent, left2, width - columns[2].width};
}

} // namespace

double TBidSummaryReport::placeColumns(Band& band, std::initializer_list<const char*> stems, double top)
{
    const double width = report_.bandWidth();
    const std::vector<SummaryColumn> columns = ColumnsOf(band, stems);
    // A column's labels one under another; a right-aligned figure keeps to the column's right edge.
    const auto place = [](const SummaryColumn& column, double left, double top, bool allRight = false) {
        double y = top;
        for (Label* label : column.labels) {
            label->geometry.moveTop(y);
            if (allRight || (label->alignment & Qt::AlignRight))
                label->geometry.moveRight(left + column.width);
            else
                label->geometry.moveLeft(left);
            y += label->geometry.height() + 1;
        }
        return y;
    };
    // The middle uses the same rounded third as buildSummaryBand and PrepareReport.
    if (const auto lefts = OneLine(columns, width, double(int(width) / 3))) {
        // On a shared line the block ends below its tallest column.
        double bottom = top;
        for (size_t c = 0; c < 3; ++c)
            bottom = std::max(bottom, place(columns[c], (*lefts)[c], top));
        return bottom;
    }
    // Too wide to share a line: each column on lines of its own, right against the edge as
    // column 3 is, the first markup or tax printed first.
    double y = top;
    // Counting c down with c-- > 0 visits 2, 1 and 0 without the unsigned index wrapping past
    // zero.
    for (size_t c = 3; c-- > 0;)
        if (columns[c].shown())
            y = place(columns[c], width - columns[c].width, y, true);
    return y;
}

void TBidSummaryReport::compactSummary(Band& band)
{
    // The rows of the totals block from the top; a row whose labels are all empty takes no room.
    // A block of columns lays its three columns out on one line or, too wide, one under another.
    struct Row {
        double gap; // space above the row when it shows
        std::initializer_list<const char*> names;
        bool columns = false; // names are the stems of a block of columns
    };
    // Gaps apply only to rows that show, so hidden rows leave no blank space.
    static const Row rows[] = {{0, {"LaborCostTotal", "MaterialCostTotal"}},
                               {6, {"MarkupAmt"}},
                               {0, {"Mrkup", "Profit"}, true},
                               {6, {"Commission"}},
                               {0, {"Comm"}, true},
                               {6, {"TotalBeforeTaxesLabel", "TotalBeforeTaxes"}},
                               {6, {"Taxable_amts"}},
                               {0, {"Ta", "Tax"}, true},
                               {10, {"GrandTotal"}}};
    // Rows start at 10, below the summary line drawn at 4.
    double top = 10;
    for (const Row& row : rows) {
        bool shown = false;
        for (const char* name : row.names)
            for (int n = row.columns ? 1 : 0; n <= (row.columns ? 3 : 0); ++n)
                shown = shown || !band.label(QLatin1String(name) + (n ? QString::number(n) : QString()))
                                      ->caption()
                                      .isEmpty();
        if (!shown)
            continue;
        top += row.gap;
        if (row.columns) {
            top = placeColumns(band, row.names, top);
            continue;
        }
        // Two texts of a row that would print over each other (a caption and a figure of twelve
        // digits) go on lines of their own.
        double height = 0;
        const Label* previous = nullptr;
        for (const char* name : row.names) {
            Label* label = band.label(QLatin1String(name));
            // A label that starts less than 12 units after the previous non-empty label's right
            // edge moves down a line. For example, a caption ending at 300 and a figure starting
            // at 350 share a line, but one starting at 305 does not.
            if (previous && !previous->caption().isEmpty() &&
                label->geometry.left() < previous->geometry.right() + ColumnGap) {
                top += height + 1;
                height = 0;
            }
            label->geometry.moveTop(top);
            height = std::max(height, label->geometry.height());
            previous = label;
        }
        top += height + 1;
    }
    // The band ends 8 units below the last row, replacing the 250-unit design height.
    band.height = top + 8;
}

void TBidSummaryReport::placeFooterTexts(Band& footer)
{
    // The date stands in the middle of the line unless the company's name reaches it; then it
    // follows the name. A name too long for both to share the line before the page numbers (room
    // for four digits each, so every page lays out alike) wraps in the room left of the date.
    constexpr double Gap = 12;
    constexpr double DesignHeight = 30;
    Label* company = footer.label(QStringLiteral("MyCompany"));
    Label* date = footer.label(QStringLiteral("DateLabel"));
    date->setCaption(report::shortDateText(bidDate_));
    const double width = report_.bandWidth();
    // The room kept for the page numbers is measured for four-digit numbers, so the date's place
    // does not change from page to page.
    const double numbers = report::textWidth(plain(), QStringLiteral("Page 9999")) + 5 +
                           report::textWidth(plain(), QStringLiteral("of  9999")) + Gap;
    const double dateWidth = date->geometry.width();
    // The latest the date can start without reaching the page numbers; it is zero when the line is
    // too narrow for both.
    const double latest = std::max(0.0, width - numbers - dateWidth);
    const double name =
        company->caption().isEmpty() ? 0 : report::textWidth(company->font(), company->caption());
    // On a 720 band with a 60-wide date and 150 units kept for numbers, latest is 510 and the
    // centre is 330. A 200-wide name leaves the date at 330, a 400-wide name moves it to 412, and
    // a 600-wide name stops it at 510.
    const double dateLeft = std::min(latest, std::max((width - dateWidth) / 2, name > 0 ? name + Gap : 0.0));
    date->geometry.moveLeft(dateLeft);
    const double room = std::max(0.0, dateLeft - Gap);
    // In the 600-wide case the room is 498, so the name wraps.
    const bool wraps = name > room;
    company->wordWrap = wraps;
    // Auto-size is turned off while wrapping so that the width set below holds.
    company->setAutoSize(!wraps);
    // The height is reset on each run, so a footer enlarged by an earlier long name shrinks back.
    footer.height = DesignHeight;
    if (!wraps)
        return;
    const qsizetype lines =
        std::max<qsizetype>(1, report::wrapText(company->font(), company->caption(), room).size());
    company->geometry.setWidth(room);
    company->geometry.setHeight(double(lines) * report::lineHeight(company->font()));
    // The footer grows only when the wrapped name reaches within 3 units of its design height.
    footer.height = std::max(DesignHeight, company->geometry.bottom() + 3);
}

void TBidSummaryReport::PageFooterBandBeforePrint(Band& band)
{
    // PageCounter starts at 1 for each run and is advanced after each page, so it holds the number
    // of the page being printed.
    placePageNumber(band, PageCounter);
}

} // namespace costrel::reports
