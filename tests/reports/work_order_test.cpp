/*
 * Checks the work-order print dialog TPrintPreviewWO against estimates built by ReportsFixture.
 * Items and section or location notes go into the fixture's tables, prepare takes the names the
 * grid gives sections and locations, and RunWorkOrders lays out the work orders and returns how
 * many it made. The dialog fills the copy table through EstimateCopy and lays pages out with
 * TWorkOrderReport, which reads the grid columns through a callback, so a test can swap columns or
 * options before each run. Previews land in output.previews and messages in boxes; the checks
 * cover captions, page ejects, notes, totals, page breaks, crowded layouts, print size and where
 * the dialog opens.
 */
#include "platform/widgets/screen_fit.h"
#include "printed_over.h"
#include "reports/estimate_copy.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"
#include "reports/print_preview_wo.h"
#include "reports/work_order_report.h"
#include "reports_fixture.h"
#include "support/shots_folder.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace costrel::reports::test {
namespace {

// Default grid columns with the section renamed Room at width 50 and the location renamed Floor;
// prepare gets the same two names.
EstimateGridColumns roomColumns()
{
    EstimateGridColumns c = defaultColumns();
    c.titles[EstimateGridColumns::Section] = "Room";
    c.widths[EstimateGridColumns::Section] = 50;
    c.titles[EstimateGridColumns::Location] = "Floor";
    return c;
}

class WorkOrderTest : public ReportsFixture {
protected:
    // Members are built in declaration order, so columns exists before the report's callback can
    // read it and the dialog comes after everything it is handed.
    WorkOrderTest()
        : copy(state, data), report(state, data, [this] { return columns; }),
          dialog(state, data, copy, report, pageFormat)
    {
        // Both callbacks return columns by value at each call, so a test that assigns columns
        // before a run gets the new layout.
        dialog.setColumns([this] { return columns; });
        // SMT and SLT back the ShowMaterialsTotal and ShowLaborTotal boxes, as later tests show,
        // and WOTITLE heads the page, as in "Job ...".
        state.WorkOrderOptions.SMT = true;
        state.WorkOrderOptions.SLT = true;
        state.WorkOrderOptions.SSN = true;
        state.WorkOrderOptions.SLN = true;
        state.WorkOrderOptions.WOTITLE = "Job";
    }

    // A note row for estimate 100 with the next id from the fixture's counter; field is SECTION or
    // LOCATION, and lines is stored as NLINES, where 0 keeps the note from printing.
    void addNote(dataset::TableComponent& table, const QString& field, const QString& name,
                 const QString& text, int lines)
    {
        add(table, [&](dataset::TableComponent& t) {
            t.setInteger("WID", ++lastItemId);
            t.setInteger("PID", 100);
            t.setText(field, name);
            t.setText("NOTES", text);
            t.setInteger("NLINES", lines);
        });
    }

    // Every item of this helper costs 2 and lies on the Ground location, so totals and location
    // notes follow from the count alone.
    Item sectionItem(const QString& code, const QString& section)
    {
        Item item;
        item.code = code;
        item.desc = code; // the work order has no code column
        item.section = section;
        item.location = "Ground";
        item.price = 2;
        return item;
    }

    EstimateGridColumns columns = roomColumns();
    EstimateCopy copy;
    TWorkOrderReport report;
    TPageFormat pageFormat;
    TPrintPreviewWO dialog;
};

TEST_F(WorkOrderTest, CaptionsFollowTheFieldNames)
{
    // prepare puts the two names into every caption that speaks of a section or location.
    dialog.prepare("Room", "Floor");
    EXPECT_EQ(dialog.ShowSectionNote->text(), "Show Room note");
    EXPECT_EQ(dialog.PageEject->text(), "Page eject on each Room");
    EXPECT_EQ(dialog.RestrictSection->text(), "Restrict to Room");
    EXPECT_EQ(dialog.ShowLocationNote->text(), "Show Floor note");
    EXPECT_EQ(dialog.SectionPanel->title(), "Room list");
    EXPECT_EQ(dialog.LocationPanel->title(), "Floor list");

    // Restricting drops the page eject at once.
    dialog.RestrictSection->setChecked(true);
    // Page eject cannot be turned on again while the restriction stays checked.
    dialog.PageEject->setChecked(true);
    EXPECT_FALSE(dialog.PageEject->isChecked());
}

TEST_F(WorkOrderTest, PageEjectGivesOneWorkOrderPerSectionEachNumberedFromOne)
{
    // Sections come out in the order they first appear: Kitchen, Bath, Hall.
    addItem(sectionItem("K1", "Kitchen"));
    addItem(sectionItem("B1", "Bath"));
    addItem(sectionItem("K2", "Kitchen"));
    addItem(sectionItem("H1", "Hall"));
    // A deleted item and one with s4 cleared are left out: Garage gets no list entry and M1 prints
    // nowhere.
    Item gone = sectionItem("G1", "Garage");
    gone.deleted = true;
    addItem(gone);
    Item member = sectionItem("M1", "Kitchen");
    member.s4 = false;
    addItem(member);
    addNote(data.WorkOrder1Table, "SECTION", "Bath", "Tile the floor", 1);
    // PE turns page eject on, giving one work order per section.
    state.WorkOrderOptions.PE = true;
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.SectionList->count(), 3);
    EXPECT_EQ(dialog.PreviewWorkOrder->text(), "Preview");
    // One preview per section, each a single page numbered "Page 1" of 1, with the Bath note only
    // in the Bath one.
    EXPECT_EQ(dialog.RunWorkOrders(false), 3);
    ASSERT_EQ(output.previews.size(), 3u);
    const QStringList expected[] = {{"K1", "K2"}, {"B1"}, {"H1"}};
    const QString all[] = {"K1", "K2", "B1", "H1", "M1", "G1"};
    for (size_t run = 0; run < 3; ++run) {
        const report::ReportDocument& document = output.previews[run];
        ASSERT_EQ(document.pageCount(), 1);
        const QStringList texts = document.pages[0].texts();
        SCOPED_TRACE(texts.join('|').toStdString());
        EXPECT_TRUE(texts.contains("Page 1"));
        EXPECT_TRUE(texts.contains("of  1"));
        for (const QString& code : all)
            EXPECT_EQ(texts.contains(code), expected[run].contains(code)) << run << code.toStdString();
        EXPECT_EQ(texts.contains("Bath note"), run == 1);
    }
    EXPECT_TRUE(output.previews[1].pages[0].texts().contains("Tile the floor"));
    // The document title is the fixture's company and project followed by "Work order"; on the
    // page the WOTITLE text "Job" comes before them.
    EXPECT_EQ(output.previews[0].title, "Acme Builders:  Warehouse Work order");
    EXPECT_TRUE(output.previews[0].pages[0].texts().contains("Job Acme Builders:  Warehouse"));
}

TEST_F(WorkOrderTest, RestrictingWithoutASelectionAsksForOne)
{
    addItem(sectionItem("K1", "Kitchen"));
    // RTS starts the dialog restricted, with no section selected.
    state.WorkOrderOptions.RTS = true;
    dialog.prepare("Room", "Floor");
    EXPECT_EQ(dialog.RunWorkOrders(false), 0);
    EXPECT_EQ(boxes.texts(), QStringList{"Please select a section"});
    EXPECT_EQ(boxes.shown().first().icon, widgets::MessageIcon::Warning);
    EXPECT_TRUE(output.previews.empty());
    // The copy table is closed again after the refusal.
    EXPECT_FALSE(data.CestTable.isOpen());

    boxes.clear();
    // Selecting the first section gives one work order without a message.
    dialog.SectionList->setCurrentRow(0);
    EXPECT_EQ(dialog.RunWorkOrders(false), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(WorkOrderTest, AnEstimateWithNoItemsSaysSo)
{
    dialog.prepare("Room", "Floor");
    EXPECT_EQ(dialog.RunWorkOrders(false), 0);
    // With no items the run stops with a single message.
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().first().contains("no items"));
}

TEST_F(WorkOrderTest, NotesWithNoLinesOrNoItemNeverPrint)
{
    addItem(sectionItem("K1", "Kitchen"));
    // A note of zero lines prints neither its text nor its heading; a note whose section no item
    // has prints nowhere; the location note prints under "Ground note".
    addNote(data.WorkOrder1Table, "SECTION", "Kitchen", "Hidden text", 0);
    addNote(data.WorkOrder1Table, "SECTION", "Attic", "No item there", 2);
    addNote(data.WorkOrder2Table, "LOCATION", "Ground", "Ground floor access", 1);
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    const QStringList texts = output.previews[0].pages[0].texts();
    EXPECT_FALSE(texts.contains("Hidden text"));
    EXPECT_FALSE(texts.contains("Kitchen note"));
    EXPECT_FALSE(texts.contains("No item there"));
    EXPECT_TRUE(texts.contains("Ground note"));
    EXPECT_TRUE(texts.contains("Ground floor access"));
}

TEST_F(WorkOrderTest, NotesOfLongNamesPrintUnderTheirFirstTwentyCharacters)
{
    // "Basement north walls" is a name of its own; the longer one is filed under
    // "Basement north wall" (its first 20 characters, the blank dropped).
    addItem(sectionItem("W1", "Basement north walls"));
    // The first 20 characters of "Ground floor east side 2" are "Ground floor east si", the name
    // its note is filed under; the heading still prints the whole name.
    Item longer = sectionItem("W2", "Basement north wall 25 cm");
    longer.location = "Ground floor east side 2";
    addItem(longer);
    addNote(data.WorkOrder1Table, "SECTION", "Basement north wall", "Insulate first", 1);
    addNote(data.WorkOrder2Table, "LOCATION", "Ground floor east si", "Use the side door", 1);
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    const QStringList texts = output.previews[0].pages[0].texts();
    SCOPED_TRACE(texts.join('|').toStdString());
    EXPECT_TRUE(texts.contains("Basement north wall 25 cm note"));
    EXPECT_TRUE(texts.contains("Insulate first"));
    EXPECT_FALSE(texts.contains("Basement north walls note"));
    EXPECT_TRUE(texts.contains("Ground floor east side 2 note"));
    EXPECT_TRUE(texts.contains("Use the side door"));
}

TEST_F(WorkOrderTest, ANoteThatWouldPassTheBottomStartsANewPage)
{
    // Seventeen items, all in Kitchen, so one work order.
    for (int i = 0; i < 17; ++i)
        addItem(sectionItem(QStringLiteral("C%1").arg(i), "Kitchen"));
    QStringList lines;
    for (int i = 1; i <= 6; ++i)
        lines << QStringLiteral("Note line %1").arg(i);
    // NLINES says six, so the note needs room for six lines.
    addNote(data.WorkOrder1Table, "SECTION", "Kitchen", lines.join('\n'), 6);
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    const report::ReportDocument& document = output.previews[0];
    // 105 + 17 x 45 + 58 = 928 of 920: the totals already go to page 2, and the note follows them.
    ASSERT_EQ(document.pageCount(), 2);
    const QStringList second = document.pages[1].texts();
    EXPECT_TRUE(second.contains("Kitchen note"));
    EXPECT_TRUE(second.contains("Note line 6"));
    EXPECT_TRUE(second.contains("Page 2"));
    EXPECT_TRUE(second.contains("of  2"));
    // Pages after the last item row carry no column headings.
    EXPECT_FALSE(second.contains("Qty"));
    EXPECT_TRUE(document.pages[0].texts().contains("Qty"));

    // With fewer items the note fits only after a page break of its own.
    output.previews.clear();
    // Deleting the last two items leaves 15 rows: 105 + 15 x 45 + 58 = 838 fits, so the totals
    // stay on page 1 and the six-line note alone moves to page 2.
    for (int i = 0; i < 2; ++i) {
        data.EstimateTable.last();
        data.EstimateTable.deleteRecord();
    }
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    const report::ReportDocument& again = output.previews[0];
    ASSERT_EQ(again.pageCount(), 2);
    // Fifteen items at 2 each make the $30.00 grand total, still on page 1.
    EXPECT_TRUE(again.pages[0].texts().join('|').contains("Grand total:  $30.00"));
    EXPECT_TRUE(again.pages[1].texts().contains("Kitchen note"));
}

TEST_F(WorkOrderTest, TheFillLeavesNoReusableEstimateCopy)
{
    addItem(sectionItem("K1", "Kitchen"));
    // Even a copy marked current is marked stale once the work order has filled it.
    state.EstimateCopyCurrent = true;
    dialog.prepare("Room", "Floor");
    dialog.RunWorkOrders(false);
    EXPECT_FALSE(state.EstimateCopyCurrent);
}

TEST_F(WorkOrderTest, TotalsFollowTheChosenBoxes)
{
    // 3 x 2 makes the part's $6.00; weightPer and tType do not change it.
    Item part = sectionItem("P", "Kitchen");
    part.qty = 3;
    part.price = 2;
    part.weightPer = 10;
    part.tType = 5;
    // 2 x 1 hour x 25 makes the labor's $50.00.
    Item labor = sectionItem("L", "Kitchen");
    labor.isPart = false;
    labor.type = 1;
    labor.qty = 2;
    labor.hours = 1;
    labor.rate = 25;
    addItem(part);
    addItem(labor);
    // With the materials box off, neither the part's $6.00 nor a grand total appears, only the
    // labor total.
    state.WorkOrderOptions.SMT = false;
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    QStringList texts = output.previews[0].pages[0].texts();
    EXPECT_TRUE(texts.contains("Labor Total:  $50.00"));
    EXPECT_FALSE(texts.join('|').contains("Grand total"));
    EXPECT_FALSE(texts.contains("$6.00"));

    // The box is read again at the next run without a new prepare; the grand total becomes 6 + 50
    // = 56.
    dialog.ShowMaterialsTotal->setChecked(true);
    output.previews.clear();
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    texts = output.previews[0].pages[0].texts();
    // A per-item row priced by weight still costs qty x price.
    EXPECT_TRUE(lineOf(output.previews[0].pages[0], "P").contains("$6.00"))
        << lineOf(output.previews[0].pages[0], "P").join('|').toStdString();
    EXPECT_TRUE(texts.contains("Parts and Material total:  $6.00    Labor Total:  $50.00"));
    EXPECT_TRUE(texts.contains("Grand total:  $56.00"));
}

TEST_F(WorkOrderTest, CustomerAddressLines)
{
    addItem(sectionItem("K1", "Kitchen"));
    // SCA adds the fixture customer's address line; with the subtitle as well the header grows to
    // 145.
    state.WorkOrderOptions.SCA = true;
    state.WorkOrderOptions.SUBTITLE1 = "First floor";
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    const QStringList texts = output.previews[0].pages[0].texts();
    EXPECT_TRUE(texts.contains("12 Main St Springfield IL 62701"));
    EXPECT_TRUE(texts.contains("First floor"));
    EXPECT_EQ(report.HeaderHeight, 145);
}

TEST_F(WorkOrderTest, NoRoomForTheDescription)
{
    // Every field in use leaves the description no room on a portrait page: the fields' own widths
    // do not fit, whatever the values.
    Item item = sectionItem("K1", "KITCHENANDPANTRYWING");
    item.assy = "PREFABRICATEDPANELS1";
    item.location = "BASEMENTMECHANICALRM";
    addItem(item);
    columns = allColumns();
    state.WorkOrderOptions.SPPM = true;
    dialog.prepare("Room", "Floor");
    // The refusal leaves no work order, closes the copy table again and ends the report's counting
    // pass.
    EXPECT_EQ(dialog.RunWorkOrders(false), 0);
    EXPECT_EQ(boxes.texts(), QStringList{"Insufficient page width- try a landscape printer setup"});
    EXPECT_FALSE(data.CestTable.isOpen());
    EXPECT_FALSE(report.CountingPass);
}

TEST_F(WorkOrderTest, ClosingCopiesTheChoicesBack)
{
    dialog.prepare("Room", "Floor");
    // FormDestroy copies the boxes and the title field back into the options and marks the dialog
    // as not shown.
    dialog.ShowLaborTotal->setChecked(false);
    dialog.Title1->setText("Crew sheet");
    dialog.FormDestroy();
    EXPECT_FALSE(state.WorkOrderOptions.SLT);
    EXPECT_EQ(state.WorkOrderOptions.WOTITLE, "Crew sheet");
    EXPECT_FALSE(dialog.DialogShown);
}

TEST_F(WorkOrderTest, WritesPdfForALook)
{
    // Twenty items, twelve in Kitchen and eight in Bath, every fourth with an assembly, written as
    // a PDF to look at rather than checked.
    const QString shots = costrel::test::shotsFolder();
    for (int i = 0; i < 20; ++i) {
        Item item = sectionItem(QStringLiteral("WO-%1").arg(i), i < 12 ? "Kitchen" : "Bath");
        item.desc = QStringLiteral("Copper pipe, half inch, with fittings %1").arg(i);
        item.assy = i % 4 ? "" : "ASM-2";
        item.qty = i + 1;
        addItem(item);
    }
    addNote(data.WorkOrder1Table, "SECTION", "Kitchen",
            "Shut off the water main first.\nCheck the old valves.", 2);
    state.WorkOrderOptions.SCA = true;
    state.WorkOrderOptions.SUBTITLE1 = "Plumbing";
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1);
    ASSERT_TRUE(report::writePdf(output.previews[0], shots + "/work_order.pdf"));
}

// The work order's columns take their longest texts too: a named basis of sixteen letters prints
// whole, section and location names of twenty wrap at their blanks (never inside a word) and a
// stored price of 1111.94 prints 1111.9400, none over another.
TEST_F(WorkOrderTest, LongNamesAndPricesPrintWhole)
{
    state.CostBasisNames[5] = "OUTLET INSTALLED";
    state.WorkOrderOptions.SPPM = true;
    Item outlet = sectionItem("E1", "ELECTRICAL ROUGH-IN 1");
    outlet.location = "BASEMENT MECHANICAL1";
    outlet.desc = "Duplex outlet installed in the finished basement walls";
    outlet.type = 7;
    outlet.qty = 12;
    // Twelve outlets at 1111.94 make 13,343.28, the figure pdftotext has to find.
    outlet.price = 1111.94;
    addItem(outlet);
    dialog.prepare("Room", "Floor");
    ASSERT_EQ(dialog.RunWorkOrders(false), 1) << boxes.texts().join('|').toStdString();
    const report::ReportDocument& document = output.previews[0];
    // PrintedOver lists texts drawn over others; an empty list on each page passes.
    for (const report::ReportPage& page : document.pages)
        EXPECT_EQ(PrintedOver(page), QStringList());
    const QString pdf = folder.path() + "/work-order.pdf";
    QString error;
    ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
    // pdftotext -layout gives the text as laid out, so a value split across lines would not be
    // found whole.
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    for (const char* whole : {"OUTLET INSTALLED", "ROUGH-IN", "MECHANICAL1", "1111.9400", "$13,343.28"})
        EXPECT_TRUE(text.contains(whole)) << whole << "\n" << text.toStdString();
    // QFile::copy fails when the target exists, so the old copy is removed first.
    if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(shots) + "/work-order-long-names.pdf");
        QFile::copy(pdf, QString::fromLocal8Bit(shots) + "/work-order-long-names.pdf");
    }
}

// A crowded work order: no text over another, no figure or title cut, print of 8 points or more,
// and the description keeps a column of its own. Where the page has room, every word of the long
// values contractors type prints whole; where whole words would need finer print but the fields'
// own widths fit, a word longer than its column breaks inside it and nothing of it is lost.
TEST_F(WorkOrderTest, CrowdedPagesBreakOnlyWordsTheirColumnsCannotHold)
{
    const struct {
        const char* name;
        int pageFormat;
        bool everyField;
        bool wholeWords;
    } cases[] = {
        // Whole words would need print finer than 8 points on a portrait page.
        {"portrait, several fields", 0, false, false},
        {"landscape, every field", 1, true, true},
        {"legal landscape, every field", 3, true, true},
    };
    // The long names and the contractors' texts are the values that have to print without loss.
    QStringList values = useLongNames();
    QStringList items = addContractorItems();
    for (int i = 0; i < items.size(); i += 6)
        items[i].clear(); // the work order has no code column
    values += items;
    state.CostBasisNames[2] = "Per item";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        columns = c.everyField ? allColumns() : roomColumns();
        // A Vendor column of width 60 is added in every case.
        columns.titles[EstimateGridColumns::Vendor] = "Vendor";
        columns.widths[EstimateGridColumns::Vendor] = 60;
        // Both price flags, the customer address, a long title and a subtitle crowd the header and
        // the rows.
        state.WorkOrderOptions.SPPM = state.WorkOrderOptions.SPPL = true;
        state.WorkOrderOptions.SCA = true;
        state.WorkOrderOptions.WOTITLE =
            "Work order for the electrical and mechanical crew of the second shift, for";
        state.WorkOrderOptions.SUBTITLE1 = "Deliver to the loading dock before 7 a.m.";
        // PAPERSZ selects the paper of the case, named in its row: 0 letter portrait, 1 landscape,
        // 3 legal landscape.
        writePageFormat(data, "PAPERSZ", c.pageFormat);
        output.previews.clear();
        boxes.clear();
        dialog.prepare("Room", "Floor");
        ASSERT_EQ(dialog.RunWorkOrders(false), 1) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(boxes.texts(), QStringList());
        const report::ReportDocument& document = output.previews[0];
        for (const report::ReportPage& page : document.pages)
            EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
        // LostValues lists values missing from the document; BrokenWords lists words split inside,
        // checked only where the case expects whole words.
        EXPECT_EQ(LostValues(document, values), QStringList());
        if (c.wholeWords) {
            EXPECT_EQ(BrokenWords(document, values), QStringList());
        }
        for (const report::ReportPage& page : document.pages)
            EXPECT_GE(SmallestPoints(page), 8) << page.texts().join('|').toStdString();
        // Two pages at most hold every row, notes and totals.
        EXPECT_LE(document.pageCount(), 2);
        const report::TextItem* desc = document.pages[0].findText("Desc");
        ASSERT_TRUE(desc);
        // A column of its own, not a few letters, beside hours printed with every decimal (166.666625).
        EXPECT_GE(desc->rect.width(), 65);
        if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty())
            report::writePdf(document, QString::fromLocal8Bit(shots) +
                                           QStringLiteral("/work-order-crowded-%1.pdf").arg(c.pageFormat));
    }
}

// Totals of twelve digits: the grand total's caption and figure print whole, inside the margin and
// clear of the totals line beside them, on every paper; rows print at 8 points or more.
TEST_F(WorkOrderTest, TwelveDigitTotalsPrintWholeBesideTheirCaptions)
{
    const struct {
        const char* name;
        int pageFormat;
        bool everyField;
    } cases[] = {{"letter portrait", 0, false},
                 {"letter landscape, every field", 1, true},
                 {"legal portrait", 2, false},
                 {"A4 portrait", 4, false}};
    useLongNames();
    Item part = sectionItem("P", "Main electrical room");
    part.desc = "Switchgear lineup, 4000A main, draw-out breakers & metering";
    part.location = "Basement level B2, east corridor";
    // A part price of 399,999,899,000 at quantity one and labor of 971.82 make the grand total
    // 399,999,899,971.82.
    part.price = 399999899000;
    Item labor = sectionItem("L", "Main electrical room");
    labor.desc = "Journeyman electrician, rough-in of branch circuits & boxes";
    addItem(part);
    addItem(laborItem(labor, 1, 971.82));
    state.WorkOrderOptions.SCA = true;
    state.WorkOrderOptions.SPPM = state.WorkOrderOptions.SPPL = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        columns = c.everyField ? allColumns() : roomColumns();
        writePageFormat(data, "PAPERSZ", c.pageFormat);
        output.previews.clear();
        dialog.prepare("Room", "Floor");
        ASSERT_EQ(dialog.RunWorkOrders(false), 1) << boxes.texts().join('|').toStdString();
        const report::ReportDocument& document = output.previews[0];
        EXPECT_TRUE(document.pages.back().texts().contains(
            "Parts and Material total:  $399,999,899,000.00    Labor Total:  $971.82"));
        // TotalsAndPrintProblems lists each problem it finds with the totals and the print, naming
        // its output by the paper number; an empty list passes.
        EXPECT_EQ(TotalsAndPrintProblems(document, "Grand total:  $399,999,899,971.82",
                                         QStringLiteral("work-order-twelve-digits-%1").arg(c.pageFormat)),
                  QStringList());
    }
}

// "Print" after a message that leaves something to do keeps the dialog open: a page too narrow, a
// section to select, a printer that did not print. A print that went through closes it.
TEST_F(WorkOrderTest, PrintKeepsTheDialogOpenAfterAMessageThatLeavesSomethingToDo)
{
    addItem(sectionItem("K1", "Kitchen"));
    const struct {
        const char* name;
        bool everyField, restrict, printerWorks, staysOpen;
        const char* message;
    } cases[] = {
        {"page too narrow", true, false, true, true,
         "Insufficient page width- try a landscape printer setup"},
        {"no section selected", false, true, true, true, "Please select a section"},
        {"printer fails", false, false, false, true, ""},
        {"printed", false, false, true, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        columns = roomColumns();
        if (c.everyField) { // a room column as wide as a portrait page leaves the description no room
            columns = allColumns();
            columns.widths[EstimateGridColumns::Section] = 600;
        }
        state.WorkOrderOptions.RTS = c.restrict;
        // A printer that fails shows no message but still keeps the dialog open.
        output.printerWorks = c.printerWorks;
        output.prints.clear();
        boxes.clear();
        dialog.prepare("Room", "Floor");
        dialog.show();
        // The click runs the whole print before it returns, so visibility and counts are read at
        // once.
        QTest::mouseClick(dialog.PrintWorkOrder, Qt::LeftButton);
        EXPECT_EQ(dialog.isVisible(), c.staysOpen);
        EXPECT_EQ(boxes.texts(), *c.message ? QStringList{c.message} : QStringList());
        // Only a print that went through reaches output.prints.
        EXPECT_EQ(output.prints.size(), c.staysOpen ? 0u : 1u);
        // Whatever the outcome, the copy table is closed afterwards.
        EXPECT_FALSE(data.CestTable.isOpen());
        dialog.hide();
    }
}

// The first opening centres the dialog on the screen, not over the program's window.
TEST_F(WorkOrderTest, TheDialogFirstOpensCentredOnTheScreen)
{
    addItem(sectionItem("K1", "Kitchen"));
    QWidget owner;
    // The owner sits near the screen's corner, so centring over it and centring on the screen give
    // far-apart points.
    owner.setGeometry(20, 20, 300, 200);
    owner.show();
    TPrintPreviewWO onScreen(state, data, copy, report, pageFormat, &owner);
    onScreen.setColumns([this] { return columns; });
    QPoint centre;
    // A zero-delay timer fires once ShowDialog's event loop runs, records where the dialog stands
    // and rejects it, which lets ShowDialog return.
    QTimer::singleShot(0, &onScreen, [&] {
        centre = onScreen.frameGeometry().center();
        onScreen.reject();
    });
    onScreen.ShowDialog("Room", "Floor");
    const QRect area = widgets::AvailableAreaAt(owner.frameGeometry().center());
    // Within 4 pixels of the centre of the screen area at the owner, counted as horizontal plus
    // vertical distance.
    EXPECT_LE((centre - area.center()).manhattanLength(), 4) << centre.x() << "," << centre.y();
}

} // namespace
} // namespace costrel::reports::test
