/*
 * Builds and drives a banded work-order report. build() makes the bands once: page header, a
 * one-row detail band, the item band fed from CestTable with its totals footer, two note bands fed
 * from WorkOrder1Table and WorkOrder2Table, and the page footer. PrepareWorkOrder must run before
 * each print; it takes the columns, lays out the header and item columns from measured texts, and
 * sets the page limit and item count. While printing, the band callbacks fill each item row and
 * add its money and hours into MaterialsTotal, LaborTotal and TotalHours, which the footer band
 * prints. ItemsPrinted and PageCounter drive the page headings and page numbers.
 */
#include "reports/work_order_report.h"

#include "data/estimate_data.h"
#include "estimates/note_rules.h"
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

constexpr double ItemRowHeight = 45;    // an item row of one or two lines
constexpr double TotalsBandHeight = 58; // the totals; more when the grand total needs a line of its own
constexpr double FooterHeight = 40;     // a page footer with a one-line company text

// The column headings of the page header, switched on or off together by QuickRepStartPage.
const char* const headingNames[] = {"AssyLabel",    "VendorLabel",    "SectionLabel",   "LocationLabel",
                                    "TaxableLabel", "DescLabel",      "TypeLabel",      "QtyLabel",
                                    "LengthLabel1", "PricePerLabel1", "PricePerLabel2", "HoursLabel1",
                                    "HoursLabel2",  "WeightLabel1",   "WeightLabel2",   "TotalLabel"};

// Trims each part, drops blank ones and joins the rest with single spaces: "  Main St", "",
// "Springfield" gives "Main St Springfield".
QString joined(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty())
            kept << part.trimmed();
    }
    return kept.join(QLatin1Char(' '));
}

// The name of a live item of the estimate that files under the note's name, or a null text when
// none does. Notes are filed under the first 20 characters of the name, so a longer section or
// location still finds its note.
QString itemNameFiledUnder(dataset::TableComponent& items, std::int64_t estimateId, const QString& field,
                           const QString& noteName)
{
    const QString keys = QStringLiteral("PID;") + field + QStringLiteral(";DELETEDX");
    const QVariant id = QVariant::fromValue<qint64>(estimateId);
    // First an exact match on the estimate, the note's name and DELETEDX false.
    if (items.locate(keys, {id, noteName, false}))
        return items.text(field).trimmed();
    // Failing that, a second locate with other options finds a candidate, which counts only if its
    // note key equals the note's name.
    if (!items.locate(keys, {id, noteName, false}, {true, false}))
        return QString();
    if (estimates::NoteNameKey(items.text(field)) == noteName)
        return items.text(field).trimmed();
    // The first longer name differs after the note's name ("Wall" of "Walls"); look at every one.
    for (items.first(); !items.eof(); items.next())
        if (items.integer(QStringLiteral("PID")) == estimateId &&
            !items.boolean(QStringLiteral("DELETEDX")) &&
            estimates::NoteNameKey(items.text(field)) == noteName)
            return items.text(field).trimmed();
    return QString();
}

} // namespace

// The bands are built once here; PrepareWorkOrder lays them out again for each run.
TWorkOrderReport::TWorkOrderReport(data::MainState& state, data::TEstimateData& data, ColumnSource columns)
    : state_(state), data_(data), columnSource_(std::move(columns))
{
    build();
}

TWorkOrderReport::~TWorkOrderReport() = default;

void TWorkOrderReport::build()
{
    const double width = report_.bandWidth();
    const QFont boldItalic = report::reportFont(QStringLiteral("Arial"), 10, true, true);
    const QFont bold = report::reportFont(QStringLiteral("Arial"), 10, true, false);

    // The header starts at HeaderHeight's default; layOutHeader sets its real height later.
    Band& header = report_.createBand(QStringLiteral("PageHeaderBand"), BandKind::PageHeader, HeaderHeight);
    Label& desc = header.addLabel(QStringLiteral("ProjectDesc"), QRectF(0, 0, width, 17));
    desc.alignment = Qt::AlignHCenter;
    desc.setFont(boldItalic);
    header.addLabel(QStringLiteral("Address1"), QRectF(0, 16, width, 17)).alignment = Qt::AlignHCenter;
    header.addLabel(QStringLiteral("Address2"), QRectF(0, 34, width, 17)).alignment = Qt::AlignHCenter;
    header.addLabel(QStringLiteral("SubTitle1"), QRectF(0, 56, width, 17)).setFont(bold);
    header.addLabel(QStringLiteral("SubTitle2"), QRectF(0, 82, width, 17)).setFont(bold);
    addItemColumns(header, ItemColumnStyle::WorkOrder);
    header.addShape(QStringLiteral("TopLine1"), report::Shape::Kind::HorizontalLine, QRectF(0, 134, width, 2))
        .penWidth = 2;

    // A one-unit detail band driven by a one-row source, so the item and note sub-details run
    // exactly once per print.
    Band& blank = report_.createBand(QStringLiteral("BlankBand"), BandKind::Detail, 1);

    Band& items = report_.createBand(QStringLiteral("EstimateDataBand"), BandKind::SubDetail, ItemRowHeight);
    addItemCells(items, ItemColumnStyle::WorkOrder);
    // A false return skips the row; ItemsPrinted counts each row after it prints, which
    // QuickRepStartPage compares with ItemCount.
    items.beforePrint = [this](Band&, PrintContext&) { return EstimateDataBandBeforePrint(); };
    items.afterPrint = [this](Band&, PrintContext&) { ++ItemsPrinted; };

    Band& totals =
        report_.createBand(QStringLiteral("EstimateDataFooterBand"), BandKind::GroupFooter, TotalsBandHeight);
    // Material and labor totals share the top line and hours sit 20 below it, each label sizing
    // itself to its text.
    for (auto [name, top] : {std::pair{"MaterialLaborTotals", 0}, {"HoursTotal", 20}}) {
        Label& label = totals.addLabel(QLatin1String(name), QRectF(0, top, 10, 17));
        label.setFont(boldItalic);
        label.setAutoSize(true);
    }
    Label& grand = totals.addLabel(QStringLiteral("GrandTotal"), QRectF(0, 2, 216, 17));
    grand.alignment = Qt::AlignRight;
    grand.setFont(boldItalic);
    totals.beforePrint = [this](Band&, PrintContext&) {
        EstimateDataFooterBandBeforePrint();
        return true;
    };

    // Both note bands share one layout: a bold heading and a text block indented 48 under it; the
    // flag tells NotesBeforePrint which table and name field to read.
    auto notesBand = [&](const char* name, const char* header, const char* memo, bool sections) -> Band& {
        Band& band = report_.createBand(QLatin1String(name), BandKind::SubDetail, 51);
        band.addLabel(QLatin1String(header), QRectF(0, 0, width, 17)).setFont(bold);
        band.addTextBlock(QLatin1String(memo), QRectF(48, 25, width - 48, 17));
        band.beforePrint = [this, sections](Band& b, PrintContext& context) {
            return NotesBeforePrint(b, context, sections);
        };
        return band;
    };
    Band& sectionNotes = notesBand("SectionNotes", "Memo1Header", "Memo1", true);
    Band& locationNotes = notesBand("LocationNotes", "Memo2Header", "Memo2", false);

    Band& footer = report_.createBand(QStringLiteral("PageFooterBand"), BandKind::PageFooter, FooterHeight);
    addPageFooter(footer, width);
    footer.beforePrint = [this](Band& band, PrintContext&) {
        placePageNumber(band, PageCounter);
        return true;
    };

    // sources_ owns every row source while the report keeps raw pointers to them, so the sources
    // must live as long as the report.
    sources_.push_back(std::make_unique<report::CountedRows>(1));
    report_.detail = &blank;
    report_.detailRows = sources_.back().get();
    sources_.push_back(tableRows(data_.CestTable));
    itemRows_ = sources_.back().get();
    // Items come first with the totals band as their footer, then section notes, then location
    // notes.
    report_.subDetails.push_back({nullptr, &items, itemRows_, &totals});
    sources_.push_back(tableRows(data_.WorkOrder1Table));
    report_.subDetails.push_back({nullptr, &sectionNotes, sources_.back().get(), nullptr});
    sources_.push_back(tableRows(data_.WorkOrder2Table));
    report_.subDetails.push_back({nullptr, &locationNotes, sources_.back().get(), nullptr});
    report_.pageHeader = &header;
    report_.pageFooter = &footer;
    // Each print pass starts from zero totals, no items printed and page 1.
    report_.onBeforePrint = [this](PrintContext&) {
        MaterialsTotal = LaborTotal = 0;
        TotalHours = {};
        ItemsPrinted = 0;
        PageCounter = 1;
    };
    report_.onStartPage = [this](PrintContext&) { QuickRepStartPage(); };
    // The page number advances at each page end; the footer reads it for the next page.
    report_.onEndPage = [this](PrintContext&) { ++PageCounter; };
}

bool TWorkOrderReport::PrepareWorkOrder(int pageFormat, const QString& ownCompany, int pageCount,
                                        std::int64_t estimateId, const QString& estimateDesc,
                                        const QString& customerName, const QString& estimatorName)
{
    // With no column source the default columns are used.
    columns_ = columnSource_ ? columnSource_() : EstimateGridColumns{};
    report::applyPageFormatCode(pageFormat, report_.setup);
    HoursColumnShown = columns_.titled(EstimateGridColumns::TotalHours);
    const data::WorkOrderChoices& c = Run.choices;
    // extra is the height a wrapped title adds; the heading tops add it so the column headings
    // move down with the header. Without address lines the headings sit 40 higher (76 instead of
    // 116).
    const double extra = layOutHeader(customerName, estimateDesc);
    ItemColumnChoices choices;
    choices.pricePerShown = c.SPPM || c.SPPL;
    choices.totalShown = c.SMT || c.SLT;
    choices.headingTop = (c.SCA ? 116 : 76) + extra;
    choices.upperHeadingTop = (c.SCA ? 100 : 60) + extra;
    Band& items = *report_.band(QStringLiteral("EstimateDataBand"));
    // The columns take the widths of the texts they will print.
    const CellTexts texts = measureCells(items, *itemRows_, [this] { return EstimateDataBandBeforePrint(); });
    choices.texts = &texts;
    const bool fits = layOutItemColumns(report_, items, columns_, ItemColumnStyle::WorkOrder, choices);
    dataset::TableComponent& estimate = data_.ProjectsTable;
    const QString date = report::shortDateText(
        estimate.isOpen() && !estimate.isEmpty() ? estimate.date(QStringLiteral("DATE")) : QDate());
    setFooterTexts(report_, ownCompany, estimatorName, date, pageCount, FooterHeight);
    // A note band that would end below this limit starts a new page.
    PageBottomLimit = report_.setup.printableSize().height() - report_.pageFooter->height;
    WorkOrderEstimateId = estimateId;
    // Measuring ran the row callback over the items, which added into the totals, so they are
    // zeroed again here.
    MaterialsTotal = LaborTotal = 0;
    TotalHours = {};
    // ItemCount is 0 when CestTable is closed.
    ItemCount = data_.CestTable.isOpen() ? data_.CestTable.recordCount() : 0;
    ItemsPrinted = 0;
    return fits;
}

double TWorkOrderReport::layOutHeader(const QString& customerName, const QString& estimateDesc)
{
    const data::WorkOrderChoices& c = Run.choices;
    Band& header = *report_.pageHeader;
    Label* title = header.label(QStringLiteral("ProjectDesc"));
    title->setCaption(c.WOTITLE.trimmed() + QLatin1Char(' ') + customerName.trimmed() +
                      QStringLiteral(":  ") + estimateDesc.trimmed());
    // A title too long for one line takes more, and everything under it moves down.
    const double extra = wrapTitle(*title, report_.bandWidth());
    report_.title = customerName.trimmed() + QStringLiteral(":  ") + estimateDesc.trimmed() +
                    QStringLiteral(" Work order");

    QString first, second;
    dataset::TableComponent& customer = data_.CompanyTable;
    if (c.SCA && customer.isOpen() && !customer.isEmpty()) {
        // USEALT picks the alternate address set (ADDR3, ADDR4, CITY2, STATE2, POSTAL2).
        const bool alt = customer.boolean(QStringLiteral("USEALT"));
        auto field = [&](const char* main, const char* other) {
            return customer.text(QLatin1String(alt ? other : main)).trimmed();
        };
        const QString line1 = field("ADDR1", "ADDR3");
        const QString line2 = field("ADDR2", "ADDR4");
        const QString place =
            joined({field("CITY", "CITY2"), field("STATE", "STATE2"), field("POSTAL", "POSTAL2")});
        if (line1.isEmpty() || line2.isEmpty()) {
            second = joined({line1.isEmpty() ? line2 : line1, place});
        } else {
            first = line1;
            second = joined({line2, place});
        }
    }
    Label* address1 = header.label(QStringLiteral("Address1"));
    Label* address2 = header.label(QStringLiteral("Address2"));
    address1->enabled = address2->enabled = c.SCA;
    address1->setCaption(first);
    address2->setCaption(second);
    address1->geometry.moveTop(16 + extra);
    address2->geometry.moveTop(34 + extra);
    // Without addresses everything below moves up by 40: subtitles 56 to 16 and 82 to 42, the rule
    // 134 to 94, the height 145 to 105.
    header.label(QStringLiteral("SubTitle1"))->geometry.moveTop((c.SCA ? 56 : 16) + extra);
    header.label(QStringLiteral("SubTitle1"))->setCaption(c.SUBTITLE1.trimmed());
    header.label(QStringLiteral("SubTitle2"))->geometry.moveTop((c.SCA ? 82 : 42) + extra);
    header.label(QStringLiteral("SubTitle2"))->setCaption(c.SUBTITLE2.trimmed());
    header.find(QStringLiteral("TopLine1"))->geometry.moveTop((c.SCA ? 134 : 94) + extra);
    HeaderHeight = int((c.SCA ? 145 : 105) + extra);
    header.height = HeaderHeight;
    return extra;
}

void TWorkOrderReport::QuickRepStartPage()
{
    // Pages after the last item row carry no column headings.
    const bool headings = ItemsPrinted != ItemCount;
    Band& header = *report_.pageHeader;
    for (const char* name : headingNames)
        header.find(QLatin1String(name))->enabled = headings;
    header.find(QStringLiteral("TopLine1"))->enabled = headings;
    // Without the headings the header is 21 shorter.
    header.height = headings ? HeaderHeight : HeaderHeight - 21;
}

bool TWorkOrderReport::EstimateDataBandBeforePrint()
{
    Band& band = *report_.band(QStringLiteral("EstimateDataBand"));
    // An empty copy table prints no item row.
    if (data_.CestTable.isEmpty())
        return false;
    const data::WorkOrderChoices& c = Run.choices;
    const CopyRow row = readCopyRow(data_.CestTable);
    fillLeftCells(band, columns_, row);
    band.label(QStringLiteral("Type"))->setCaption(typeText(row, state_.CostBasisNames));
    // A per-foot row kept in miles or yards prints its price per foot, as its length is in feet.
    const RowFigures figures = computeRowFigures(row, true);
    // Every figure prints as stored, with every decimal it has, so that the line multiplies out.
    const PrintedRow printed = printedRowOf(row, figures, figures.type == 6 ? 3 : 2);
    band.label(QStringLiteral("Qty"))->setCaption(printed.qty);
    QString pricePer, length, weight, hours, total;
    const bool weightShown = columns_.titled(EstimateGridColumns::TotalWeight);
    // Part rows add to materials and may show length and weight; every other row adds its printed
    // hours to TotalHours whether or not the hours column shows.
    if (row.isPart) {
        if (c.SPPM)
            pricePer = printed.price;
        // A length prints only when its unit family has a titled column: types 2 and 3 need Feet,
        // types 5 and 6 need Meters, any other type prints none.
        const bool imperial = figures.type == 2 || figures.type == 3;
        const bool metric = figures.type == 5 || figures.type == 6;
        if ((imperial && columns_.titled(EstimateGridColumns::Feet)) ||
            (metric && columns_.titled(EstimateGridColumns::Meters)))
            length = printed.length;
        if (weightShown)
            weight = printed.weight;
        if (c.SMT) {
            // The amount counts toward the materials total only when it prints in the total
            // column, so the footer sums what the page shows.
            MaterialsTotal = money::AddShown(MaterialsTotal, figures.amount);
            total = report::moneyText(figures.amount);
        }
    } else {
        if (c.SPPL)
            pricePer = printed.price;
        TotalHours += printed.hoursValue;
        if (HoursColumnShown)
            hours = printed.hours;
        if (c.SLT) {
            LaborTotal = money::AddShown(LaborTotal, figures.amount);
            total = report::moneyText(figures.amount);
        }
    }
    // Every cell is set on each row, blank where nothing prints, so no text is left over from the
    // previous row.
    band.label(QStringLiteral("PricePer"))->setCaption(pricePer);
    band.label(QStringLiteral("Length"))->setCaption(length);
    band.label(QStringLiteral("Weight"))->setCaption(weight);
    band.label(QStringLiteral("Hours"))->setCaption(hours);
    band.label(QStringLiteral("Total"))->setCaption(total);
    fitWrappedCells(band, ItemRowHeight);
    return true;
}

void TWorkOrderReport::EstimateDataFooterBandBeforePrint()
{
    Band& band = *report_.band(QStringLiteral("EstimateDataFooterBand"));
    const data::WorkOrderChoices& c = Run.choices;
    band.label(QStringLiteral("HoursTotal"))
        ->setCaption(HoursColumnShown
                         ? QStringLiteral("Total hours:  ") + report::exactFigureText(TotalHours, 2, 12)
                         : QString());
    const QString materials =
        QStringLiteral("Parts and Material total:  ") + report::moneyText(MaterialsTotal);
    const QString labor = QStringLiteral("Labor Total:  ") + report::moneyText(LaborTotal);
    QString line, grandText;
    // A grand total, summed in cents from both totals, shows only when both material and labor
    // totals do.
    if (c.SMT && c.SLT) {
        line = materials + QStringLiteral("    ") + labor;
        grandText = QStringLiteral("Grand total:  ") +
                    report::moneyText(money::FromCents(
                        money::AddCents(money::ToCents(MaterialsTotal), money::ToCents(LaborTotal))));
    } else if (c.SMT) {
        line = materials;
    } else if (c.SLT) {
        line = labor;
    }
    band.label(QStringLiteral("MaterialLaborTotals"))->setCaption(line);
    band.label(QStringLiteral("GrandTotal"))->setCaption(grandText);
    placeGrandTotal(band, totalAnchor(report_.setup) - 125, report_.bandWidth(), 2, TotalsBandHeight);
}

bool TWorkOrderReport::NotesBeforePrint(Band& band, PrintContext& context, bool sections)
{
    dataset::TableComponent& notes = sections ? data_.WorkOrder1Table : data_.WorkOrder2Table;
    const QString field = sections ? QStringLiteral("SECTION") : QStringLiteral("LOCATION");
    const QString name = notes.text(field).trimmed();
    // A note with no name or of another estimate is skipped.
    if (name.isEmpty() || notes.integer(QStringLiteral("PID")) != WorkOrderEstimateId)
        return false;
    const data::WorkOrderChoices& c = Run.choices;
    const bool restricted = c.PE || c.RTS;
    const std::int64_t lines = notes.integer(QStringLiteral("NLINES"));
    if (sections) {
        if (!c.SSN || !Run.sectionNoteEnabled)
            return false;
        // When the run is restricted to one section, only that section's note prints, matched by
        // the section's note key.
        if (restricted && !Run.currentSectionName.isEmpty() &&
            name != estimates::NoteNameKey(Run.currentSectionName))
            return false;
        if (lines == 0)
            return false;
    } else if (!c.SLN || !Run.locationNoteEnabled) {
        return false;
    }
    // Only notes of a section or location that a live item of the estimate carries.
    if (!data_.EstimateTable3.isOpen())
        data_.EstimateTable3.open();
    data_.EstimateTable3.refresh();
    const QString itemName = itemNameFiledUnder(data_.EstimateTable3, WorkOrderEstimateId, field, name);
    if (itemName.isNull())
        return false;
    if (!sections) {
        // Under a restriction a location note prints only when a row of CestTable2 carries that
        // location and the location list is not empty.
        if (restricted) {
            dataset::TableComponent& copy = data_.CestTable2;
            bool carried = false;
            if (copy.isOpen()) {
                copy.refresh();
                for (copy.first(); !copy.eof() && !carried; copy.next())
                    carried = estimates::NoteNameKey(copy.text(QStringLiteral("LOCATION"))) == name;
            }
            if (!carried || Run.locationListCount == 0)
                return false;
        }
        if (lines == 0)
            return false;
    }
    // Band height plus 17 per note line must fit: at position 900 with the 51 band and 4 lines,
    // 900 + 51 + 68 = 1019 starts a new page when the limit is 1000.
    if (context.position() + band.height + double(lines) * 17 > PageBottomLimit)
        context.newPage();
    // The heading uses the item's full name, not the note's shorter key.
    band.label(sections ? QStringLiteral("Memo1Header") : QStringLiteral("Memo2Header"))
        ->setCaption(itemName + QStringLiteral(" note"));
    static_cast<report::TextBlock*>(band.find(sections ? QStringLiteral("Memo1") : QStringLiteral("Memo2")))
        ->text = notes.text(QStringLiteral("NOTES"));
    return true;
}

} // namespace costrel::reports
