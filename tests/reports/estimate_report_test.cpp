/*
 * Drives the estimate report through its print-preview dialog on the data of ReportsFixture and
 * checks the documents it produces. The fixture wires one EstimateCopy, one TEstimateReport that
 * reads the test's column choice through a lambda, a page-format dialog, and the preview dialog
 * that uses all three. Tests add items, then choose columns, sort order and page format and run
 * Preview or Print. They check pages, texts, positions, message boxes and the state flags left
 * behind. Several write PDFs and read them back with pdftotext to prove that codes, figures and
 * words print whole.
 */
#include "estimates/estimate_item_index.h"
#include "printed_over.h"
#include "reports/estimate_copy.h"
#include "reports/estimate_report.h"
#include "reports/page_format.h"
#include "reports/print_preview_estimate.h"
#include "reports_fixture.h"

#include "platform/widgets/radio_group.h"
#include "support/shots_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace costrel::reports::test {
namespace {

// gtest builds a new fixture for each test, so the dialog and its helpers start fresh over new
// fixture data.
class EstimateReportTest : public ReportsFixture {
protected:
    // Members are built in declaration order, so copy, report and pageFormat exist before dialog,
    // which is given all three. The lambdas capture this, so later changes to columns and
    // sortChoice reach the report and the dialog at the next run.
    EstimateReportTest()
        : copy(state, data), report(state, data, [this] { return columns; }),
          dialog(state, data, copy, report, pageFormat)
    {
        dialog.setSortChoice([this] { return sortChoice; });
    }

    // Runs "Preview" and returns the previewed document (empty when none was shown).
    report::ReportDocument preview()
    {
        // Clearing the flag makes the next fill copy the current items again. While the flag is
        // set, FillEstimateCopyTable keeps the rows it already has, as the fill test shows.
        state.EstimateCopyCurrent = false;
        const size_t before = output.previews.size();
        dialog.PreviewEstimateClick();
        // A run that shows a message instead of a preview adds nothing to previews, so comparing
        // the size with its earlier value tells the two outcomes apart.
        return output.previews.size() > before ? output.previews.back() : report::ReportDocument{};
    }

    // PAPERSZ holds the page format code that the report uses and that the page-setup dialog reads
    // and writes.
    void setPageFormat(int code) { writePageFormat(data, "PAPERSZ", code); }

    // The default columns fit Letter portrait; allColumns needs a landscape format.
    EstimateGridColumns columns = defaultColumns();
    // Index of the sort choice that the dialog reads through its lambda; 2 finds no sort order and
    // stops the report.
    int sortChoice = 0;
    EstimateCopy copy;
    TEstimateReport report;
    TPageFormat pageFormat;
    TPrintPreviewEstimate dialog;
};

// With every optional column, format 0 is too narrow: there are no pages, one warning box, the
// copy table is closed again and CountingPass is left off. Format 1 then gives one page with a
// printable size of 960 by 720 units.
TEST_F(EstimateReportTest, AllOptionalColumnsFitLandscapeButNotPortrait)
{
    addItem({});
    columns = allColumns();
    EXPECT_EQ(preview().pageCount(), 0);
    ASSERT_EQ(boxes.texts(),
              QStringList{"Insufficient page width- try a landscape printer setup or remove fields"});
    EXPECT_EQ(boxes.shown().first().icon, widgets::MessageIcon::Warning);
    EXPECT_FALSE(data.CestTable.isOpen());
    EXPECT_FALSE(report.CountingPass);

    boxes.clear();
    setPageFormat(1);
    const report::ReportDocument document = preview();
    EXPECT_EQ(document.pageCount(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
    EXPECT_EQ(document.setup.printableSize(), QSizeF(960, 720));
}

TEST_F(EstimateReportTest, DefaultFieldsFitLetterPortrait)
{
    addItem({});
    EXPECT_EQ(preview().pageCount(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(EstimateReportTest, AYardsRowShowsFeetAndThePricePerFoot)
{
    Item yards;
    yards.type = 2;
    yards.lenType = 1;
    yards.feet = 10;
    yards.qty = 1;
    yards.price = 3;
    addItem(yards);
    const report::ReportPage page = preview().pages.at(0);
    // All on the item's own row.
    const QStringList row = lineOf(page, "P1");
    // The row is checked as a set of cells, so their order within it is not tested.
    for (const char* text : {"10.00", "1.0000", "$10.00", "1.000", "Per foot"})
        EXPECT_TRUE(row.contains(text)) << text << " in " << row.join('|').toStdString();
    EXPECT_TRUE(page.texts().contains("Grand total:  $10.00"));
}

TEST_F(EstimateReportTest, ThreePagesAreNumberedWithTheirCount)
{
    // 45 one-dollar items with codes C00 to C44 fill exactly three pages at the default format;
    // every page repeats the header and footer lines.
    for (int i = 0; i < 45; ++i) {
        Item item;
        item.code = QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0'));
        item.price = 1;
        addItem(item);
    }
    const report::ReportDocument document = preview();
    ASSERT_EQ(document.pageCount(), 3);
    for (int page = 1; page <= 3; ++page) {
        const QStringList texts = document.pages[size_t(page - 1)].texts();
        EXPECT_TRUE(texts.contains(QStringLiteral("Page %1").arg(page))) << page;
        EXPECT_TRUE(texts.contains("of  3")) << page;
        EXPECT_TRUE(texts.contains("Costrel Contracting    Estimator:  Pat       3/5/2026"));
        EXPECT_TRUE(texts.contains("Estimate for Acme Builders:  Warehouse"));
    }
    EXPECT_EQ(document.title, "Acme Builders:  Warehouse");
    // "Page n" ends five units left of "of  3".
    const auto* of = document.pages[0].findText("of  3");
    const auto* number = document.pages[0].findText("Page 1");
    EXPECT_NEAR(number->rect.right(), of->rect.left() - 5, 0.01);
    // The page count ends on the right margin, 720 units right of MarginUnits.
    EXPECT_NEAR(of->rect.right(), report::MarginUnits + 720, 0.01);
}

TEST_F(EstimateReportTest, AssemblyMembersAreNeitherPrintedNorSummed)
{
    Item header;
    header.code = "ASM";
    header.price = 50;
    header.s5 = false;
    Item member;
    member.code = "MEMBER";
    member.price = 7;
    member.s4 = false;
    Item labor;
    labor.code = "LAB";
    labor.isPart = false;
    labor.type = 1;
    labor.qty = 2;
    labor.hours = 1.5;
    labor.rate = 20;
    addItem(header);
    addItem(member);
    addItem(labor);
    const QStringList texts = preview().pages.at(0).texts();
    EXPECT_TRUE(texts.contains("ASM"));
    EXPECT_FALSE(texts.contains("MEMBER"));
    const QStringList laborRow = lineOf(preview().pages.at(0), "LAB");
    EXPECT_TRUE(laborRow.contains("Labor"));
    EXPECT_TRUE(laborRow.contains("3.00")); // hours
    EXPECT_TRUE(laborRow.contains("20.0000"));
    EXPECT_TRUE(texts.contains("Parts and Material total:  $50.00    Labor Total:  $60.00"));
    EXPECT_TRUE(texts.contains("Grand total:  $110.00"));
    EXPECT_TRUE(texts.contains("Total hours:  3.00"));
    EXPECT_FALSE(texts.join('|').contains("Total weight"));
}

// Of five items, OTHER belongs to estimate 200 and GONE is deleted, so three rows are copied. Sort
// 1 gives a, B, M, so the code order ignores case. The member M is copied even though the report
// leaves it unprinted.
TEST_F(EstimateReportTest, TheFillCopiesLiveItemsOfTheEstimateAndSortsByIdentity)
{
    Item b;
    b.code = "B";
    Item a;
    a.code = "a";
    Item other;
    other.code = "OTHER";
    other.pid = 200;
    Item gone;
    gone.code = "GONE";
    gone.deleted = true;
    Item member;
    member.code = "M";
    member.s4 = false;
    for (const Item& item : {b, other, a, gone, member})
        addItem(item);
    data.CestTable.open();
    ASSERT_TRUE(copy.FillEstimateCopyTable(100, 1)); // "Code"
    QStringList codes;
    for (data.CestTable.first(); !data.CestTable.eof(); data.CestTable.next())
        codes << data.CestTable.text("CODE").trimmed();
    EXPECT_EQ(codes, (QStringList{"a", "B", "M"}));
    EXPECT_TRUE(state.EstimateCopyCurrent);
    data.CestTable.first();
    EXPECT_EQ(data.CestTable.integer("ORGID"), 0); // the item's own, copied over
    EXPECT_EQ(data.CestTable.integer("PID"), 100);
    EXPECT_GT(data.CestTable.integer("CESTID"), 0);

    // While the copy is current nothing is copied again.
    addItem(Item{});
    EXPECT_TRUE(copy.FillEstimateCopyTable(100, 1));
    EXPECT_EQ(data.CestTable.recordCount(), 3);

    // A refill replaces the rows: the file does not grow with dead records.
    const QString file = data.ParametersDatabase.folder() + "/cest.DBF";
    state.EstimateCopyCurrent = false;
    ASSERT_TRUE(copy.FillEstimateCopyTable(100, 0));
    // Size after one refill. A second refill must leave the file the same size, and there are now
    // four rows because the item added while the copy was current is included.
    const qint64 size = QFileInfo(file).size();
    state.EstimateCopyCurrent = false;
    ASSERT_TRUE(copy.FillEstimateCopyTable(100, 0));
    EXPECT_EQ(QFileInfo(file).size(), size);
    EXPECT_EQ(data.CestTable.recordCount(), 4);
}

// With a walk built on EstimateItemIndex, the copy keeps the walk's order rather than sorting:
// here Z, A, M as added, with sort 0. It still skips the item of estimate 200 and the deleted one.
TEST_F(EstimateReportTest, TheIndexedWalkCopiesTheLiveItemsInTheGridOrder)
{
    for (const char* code : {"Z", "A", "M"}) {
        Item item;
        item.code = code;
        addItem(item);
    }
    Item other;
    other.pid = 200;
    addItem(other);
    Item gone;
    gone.deleted = true;
    addItem(gone);
    estimates::EstimateItemIndex index;
    index.attach(&data.EstimateTable2);
    copy.setItemWalk(indexedEstimateItems(data.EstimateTable2, index));
    // The filter excludes none of the five items, so the restored record count of 5 shows that the
    // walk left the view as it was.
    data.EstimateTable2.setFilter("CODE <> 'Q'");
    data.EstimateTable2.setFiltered(true);
    data.CestTable.open();
    ASSERT_TRUE(copy.FillEstimateCopyTable(100, 0));
    QStringList codes;
    for (data.CestTable.first(); !data.CestTable.eof(); data.CestTable.next())
        codes << data.CestTable.text("CODE").trimmed();
    EXPECT_EQ(codes, (QStringList{"Z", "A", "M"}));
    // The component's own view is back as it was.
    EXPECT_EQ(data.EstimateTable2.filter(), "CODE <> 'Q'");
    EXPECT_TRUE(data.EstimateTable2.filtered());
    EXPECT_EQ(data.EstimateTable2.recordCount(), 5);
}

// With no matching sort order the report shows "Internal sort error", leaves the copy flag clear
// and the copy table closed, and previews nothing.
TEST_F(EstimateReportTest, AFailedSortStopsTheReport)
{
    addItem({});
    sortChoice = 2; // "Assy": no sort order with that identity
    EXPECT_EQ(preview().pageCount(), 0);
    EXPECT_EQ(boxes.texts(), QStringList{"Internal sort error"});
    EXPECT_FALSE(state.EstimateCopyCurrent);
    EXPECT_FALSE(data.CestTable.isOpen());
    EXPECT_TRUE(output.previews.empty());
}

// Choice 1 still gives a page after the NAME of the first sort order is changed, so the report
// does not look the order up by that text.
TEST_F(EstimateReportTest, ARenamedSortOrderIsStillFound)
{
    data.SortTable.first();
    data.SortTable.edit();
    data.SortTable.setText("NAME", "Item code");
    data.SortTable.post();
    addItem({});
    sortChoice = 1;
    EXPECT_EQ(preview().pageCount(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Print builds the same document as Preview, sends it to the printer output once, and hides the
// dialog.
TEST_F(EstimateReportTest, PrintUsesTheSameReportAndClosesTheDialog)
{
    addItem({});
    dialog.show();
    dialog.PrintEstimateClick();
    ASSERT_EQ(output.prints.size(), 1u);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(output.prints[0].pages[0].texts().contains("of  1"));
}

// The clicks are queued on a zero timer, so they run inside the setup dialog's event loop once it
// is showing. Stored code 3 shows as size item 1, and choosing item 2 with Ok stores 5.
TEST_F(EstimateReportTest, PrintSetupStoresTheChosenFormat)
{
    setPageFormat(3);
    QTimer::singleShot(0, &pageFormat, [this] {
        EXPECT_EQ(pageFormat.SizeGroup->itemIndex(), 1);
        pageFormat.SizeGroup->setItemIndex(2);
        pageFormat.Ok->click();
    });
    dialog.EstimatePageFormatClick();
    EXPECT_EQ(readPageFormat(data, "PAPERSZ"), 5);
    // Closed without "Ok": the code passed in is written back.
    QTimer::singleShot(0, &pageFormat, [this] { pageFormat.close(); });
    dialog.EstimatePageFormatClick();
    EXPECT_EQ(readPageFormat(data, "PAPERSZ"), 5);
}

// Writes 30 items to the shots folder to be looked at by eye. Types cycle from 2 to 6, every third
// item has an assembly, and the descriptions are long enough to wrap.
TEST_F(EstimateReportTest, WritesPdfForALook)
{
    const QString shots = costrel::test::shotsFolder();
    for (int i = 0; i < 30; ++i) {
        Item item;
        item.code = QStringLiteral("PART-%1").arg(i);
        item.desc = QStringLiteral("Galvanised steel conduit, three quarter inch, run %1").arg(i);
        item.type = 2 + i % 5;
        item.qty = 1 + i;
        item.price = 1.25 * (i + 1);
        item.feet = 10;
        item.meters = 3;
        item.weightPer = 0.5;
        item.assy = i % 3 ? "" : "ASM-1";
        item.location = "Floor 1";
        addItem(item);
    }
    const report::ReportDocument document = preview();
    ASSERT_TRUE(report::writePdf(document, shots + "/estimate_report.pdf"));
}

// Twenty-character codes, names and figures: every column is as wide as its longest text within the
// page, a code never wraps, names and descriptions wrap at their blanks, and nothing is cut or printed
// over. A price stored as 1111.94 prints 1111.9400.
TEST_F(EstimateReportTest, LongCodesNamesAndFiguresPrintWhole)
{
    // The two-word cost basis name must come back whole in the pdftotext output below.
    state.CostBasisNames[5] = "OUTLET INSTALLED";
    const struct {
        const char* code;
        const char* assy;
        const char* location;
        const char* desc;
        int type;
        double qty, price;
    } rows[] = {
        {"ELECTRICIAN-ROUGH-IN", "PANEL 200A OUTDOORS1", "BASEMENT MECHANICAL1", "Rough-in", 7, 1, 1111.94},
        {"REBAR10-GRADE60-20FT", "FOUNDATION FOOTINGS1", "NORTH WING LEVEL TWO",
         "Reinforcing bar tied at every crossing in the footing", 4, 12345.678, 98765.43},
        {"P1", "", "", "Short", 4, 1, 0.5},
    };
    for (const auto& r : rows) {
        Item item;
        item.code = r.code;
        item.assy = r.assy;
        item.location = r.location;
        item.desc = r.desc;
        item.type = r.type;
        item.qty = r.qty;
        item.price = r.price;
        addItem(item);
    }
    setPageFormat(1);
    const report::ReportDocument document = preview();
    ASSERT_EQ(document.pageCount(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(PrintedOver(document.pages[0]), QStringList());

    const QString pdf = folder.path() + "/long-codes.pdf";
    QString error;
    ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
    // pdftotext with -layout keeps each printed line together, so a word found whole in its output
    // was not split across lines.
    const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
    // Names wider than their share of the page wrap at their blanks, never inside a word.
    for (const char* whole :
         {"ELECTRICIAN-ROUGH-IN", "REBAR10-GRADE60-20FT", "OUTDOORS1", "FOOTINGS1", "MECHANICAL1",
          "OUTLET INSTALLED", "1111.9400", "$1,111.94", "12345.678", "98765.4300"})
        EXPECT_TRUE(text.contains(whole)) << whole << "\n" << text.toStdString();
    for (const char* word : {"Reinforcing", "crossing", "footing"})
        EXPECT_TRUE(text.contains(word)) << word << "\n" << text.toStdString();
    // The PDF is copied out only when COSTREL_SHOTS_DIR is set. The remove comes first because
    // QFile::copy does not overwrite an existing file.
    if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty()) {
        QFile::remove(QString::fromLocal8Bit(shots) + "/estimate-report-long-codes.pdf");
        QFile::copy(pdf, QString::fromLocal8Bit(shots) + "/estimate-report-long-codes.pdf");
    }
}

// The lines of a cell that read as the code: whole, or broken only after its hyphens.
bool CodeBrokenOnlyAtHyphens(const QStringList& lines, const QString& code)
{
    // Tries each line as the start of the code. Each following line must be a prefix of what is
    // left of the code, and an empty line stops the chain. For example, "LAB-" then
    // "REFRIG-RECOVERY" empties the rest and matches, while "LAB-REF" then "RIGERATION" fails
    // because the first line does not end in a hyphen.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString rest = code;
        for (qsizetype j = i; j < lines.size() && rest.startsWith(lines[j]) && !lines[j].isEmpty(); ++j) {
            rest = rest.mid(lines[j].size());
            if (rest.isEmpty())
                return true;
            // Only a hyphen may end a partial line; otherwise this start fails and the next line
            // is tried.
            if (!lines[j].endsWith('-'))
                break;
        }
    }
    return false;
}

// The default fields with codes of 16 to 20 characters, too long to print whole beside the names on
// a portrait sheet: Letter and Legal portrait, wider than A4, give the code and the description no
// less room than A4 does and take no more pages; a code breaks only after its hyphens and every word
// of the descriptions prints whole (read back with pdftotext).
TEST_F(EstimateReportTest, DefaultFieldsBreakLongCodesOnlyAfterHyphensOnEveryPortraitSheet)
{
    const struct {
        const char* code;
        const char* assy;
        const char* location;
        const char* desc;
    } rows[] = {
        {"LAB-REFRIG-RECOVERY", "ASSY-RTU-CHANGEOUT", "Roof", "Refrigerant recovery and evacuation"},
        {"DUCT-GALV-24GA-RECT", "ASSY-RTU-CHANGEOUT", "Mechanical Room", "Rectangular galvanized duct"},
        {"RTU-ECONOMIZER-KIT", "", "Roof", "Economizer kit, downflow, with barometric relief"},
        {"LAB-00-ELEC-FOREMAN", "", "Basement", "Electrical foreman, overtime schedule"},
        {"PVC-SCH40-CPLG-075", "", "Corridor 2B", "Schedule 40 PVC coupling"},
        {"FIRESTOP-SEAL-10OZ", "", "Corridor 2B", "Firestop sealant, intumescent"},
        {"CU-THHN-12-SOL-500", "", "Electrical Closet", "Copper THHN wire, solid, 500 ft reel"},
        {"PNLBD-225A-42CKT", "", "Electrical Closet", "Panelboard, main lugs only, surface mount"},
        {"HANGER-THREADROD-38", "", "Mechanical Room", "Threaded rod hanger assembly"},
        {"INSUL-DUCTWRAP-2IN", "", "Attic", "Ductwrap insulation with vapour retarder"},
        {"LAB-SHEETMETAL-JRNY", "", "Attic", "Sheet metal journeyman installation"},
        {"THERMOSTAT-PROG-7DAY", "", "Office 101", "Programmable thermostat, seven day schedule"},
        {"CONDENSATE-PUMP-120V", "", "Mechanical Room", "Condensate pump with safety switch"},
    };
    // Collects the descriptions so that BrokenWords can check each of their words across the
    // document.
    QStringList values;
    for (const auto& r : rows) {
        Item item;
        item.code = r.code;
        item.assy = r.assy;
        item.location = r.location;
        item.desc = r.desc;
        item.qty = 2;
        item.price = 123.45;
        addItem(item);
        values << r.desc;
    }
    // For each sheet, records the widths of the Code and Desc headings and the page count, which
    // are compared across sheets after the loop.
    struct Sheet {
        const char* name;
        int format;
        double code = 0, desc = 0;
        int pages = 0;
    };
    // A4 comes first because the Letter and Legal results are compared against it.
    Sheet sheets[] = {{"A4 portrait", 4}, {"Letter portrait", 0}, {"Legal portrait", 2}};
    for (Sheet& sheet : sheets) {
        SCOPED_TRACE(sheet.name);
        setPageFormat(sheet.format);
        const report::ReportDocument document = preview();
        ASSERT_GE(document.pageCount(), 1) << boxes.texts().join('|').toStdString();
        sheet.pages = document.pageCount();
        const report::TextItem* code = document.pages[0].findText("Code");
        const report::TextItem* desc = document.pages[0].findText("Desc");
        ASSERT_TRUE(code && desc);
        sheet.code = code->rect.width();
        sheet.desc = desc->rect.width();
        EXPECT_EQ(BrokenWords(document, values), QStringList());
        for (const report::ReportPage& page : document.pages)
            EXPECT_EQ(CellsCloserThan(page, 4), QStringList());
        QStringList lines;
        for (const report::ReportPage& page : document.pages)
            lines += page.texts();
        for (const auto& r : rows)
            EXPECT_TRUE(CodeBrokenOnlyAtHyphens(lines, r.code)) << r.code << "\n"
                                                                << lines.join('|').toStdString();
        const QString pdf = folder.path() + QString("/portrait-%1.pdf").arg(sheet.format);
        QString error;
        ASSERT_TRUE(report::writePdf(document, pdf, &error)) << error.toStdString();
        const QString text = runTool("pdftotext", {"-layout", pdf, "-"});
        for (const auto& r : rows)
            for (const QString& word : QString(r.desc).split(' '))
                EXPECT_TRUE(text.contains(word)) << word.toStdString() << "\n" << text.toStdString();
    }
    // Letter and Legal portrait must give Code and Desc at least A4's widths and take no more
    // pages than A4.
    for (const Sheet& wider : {sheets[1], sheets[2]}) {
        SCOPED_TRACE(wider.name);
        EXPECT_GE(wider.code, sheets[0].code);
        EXPECT_GE(wider.desc, sheets[0].desc);
        EXPECT_LE(wider.pages, sheets[0].pages);
    }
}

// Every field in use at the grid's default widths, with the long values contractors type: Legal
// landscape prints, codes and figures whole, names and descriptions wrapped at their blanks, no
// text over another, the title whole and no print finer than 8 points. Letter landscape, where
// the fields fit but whole words would need finer print, prints with long words broken inside their
// columns and nothing lost; Letter portrait, where the fields' own widths leave no room for the
// description, shows the width message.
TEST_F(EstimateReportTest, EveryFieldWithLongValuesPrintsOnLegalLandscape)
{
    // values holds the long names and item texts that LostValues and BrokenWords look for in the
    // output.
    const QStringList values = useLongNames() + addContractorItems();
    state.CostBasisNames[2] = "Per item";
    columns = allColumns();
    setPageFormat(0);
    EXPECT_EQ(preview().pageCount(), 0);
    EXPECT_EQ(boxes.texts(),
              QStringList{"Insufficient page width- try a landscape printer setup or remove fields"});
    boxes.clear();
    setPageFormat(1);
    const report::ReportDocument letter = preview();
    ASSERT_GE(letter.pageCount(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_EQ(boxes.texts(), QStringList());
    for (const report::ReportPage& page : letter.pages) {
        EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
        EXPECT_GE(SmallestPoints(page), 8);
    }
    EXPECT_EQ(LostValues(letter, values), QStringList());
    setPageFormat(3);
    const report::ReportDocument document = preview();
    ASSERT_GE(document.pageCount(), 1) << boxes.texts().join('|').toStdString();
    for (const report::ReportPage& page : document.pages)
        EXPECT_EQ(PrintedOver(page), QStringList()) << page.texts().join('|').toStdString();
    EXPECT_EQ(BrokenWords(document, values), QStringList());
    // The footer's company line keeps clear of the page numbers, and the title stays on the page.
    const report::TextItem* number = document.pages[0].findText("Page 1");
    ASSERT_TRUE(number);
    // Every text on the first page must lie between the left margin and 1248 units to the right of
    // it, with 0.01 of slack for rounding; this covers the footer's company line and the title.
    for (const report::PageItem& item : document.pages[0].items)
        if (const auto* text = std::get_if<report::TextItem>(&item)) {
            EXPECT_GE(text->rect.left(), report::MarginUnits - 0.01) << text->text.toStdString();
            EXPECT_LE(text->rect.right(), report::MarginUnits + 1248 + 0.01) << text->text.toStdString();
        }
    for (const report::ReportPage& page : document.pages)
        EXPECT_GE(SmallestPoints(page), 8) << page.texts().join('|').toStdString();
    if (const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR"); !shots.isEmpty())
        report::writePdf(document, QString::fromLocal8Bit(shots) + "/estimate-report-every-field.pdf");
}

// Totals of twelve digits with long names: the grand total's caption and figure print whole, inside
// the margin and clear of the totals line beside them, on every paper; rows print at 8 points or
// more.
TEST_F(EstimateReportTest, TwelveDigitTotalsPrintWholeBesideTheirCaptions)
{
    // One part at 399,999,899,000 and a labor item bringing 971.82 add up to the twelve-digit
    // grand total checked on each paper.
    const struct {
        const char* name;
        int pageFormat;
        bool everyField;
    } cases[] = {
        {"letter portrait", 0, false}, {"letter landscape, every field", 1, true}, {"A4 portrait", 4, false}};
    useLongNames();
    Item part;
    part.price = 399999899000;
    Item labor;
    labor.code = "L1";
    addItem(part);
    addItem(laborItem(labor, 1, 971.82));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        columns = c.everyField ? allColumns() : defaultColumns();
        setPageFormat(c.pageFormat);
        const report::ReportDocument document = preview();
        ASSERT_GE(document.pageCount(), 1) << boxes.texts().join('|').toStdString();
        EXPECT_EQ(
            TotalsAndPrintProblems(document, "Grand total:  $399,999,899,971.82",
                                   QStringLiteral("estimate-report-twelve-digits-%1").arg(c.pageFormat)),
            QStringList());
    }
}

// "Print" keeps the dialog open after the width message or a printer that did not print, for another
// page setup or a preview; a print that went through closes it.
TEST_F(EstimateReportTest, PrintKeepsTheDialogOpenAfterAMessageThatLeavesSomethingToDo)
{
    addItem({});
    const struct {
        const char* name;
        bool everyField, printerWorks, staysOpen;
        const char* message;
    } cases[] = {
        {"page too narrow", true, true, true,
         "Insufficient page width- try a landscape printer setup or remove fields"},
        {"printer fails", false, false, true, ""},
        {"printed", false, true, false, ""},
    };
    // Each case resets the printer behaviour, the recorded prints and the boxes, then clicks
    // Print. The narrow page and the failing printer keep the dialog visible with nothing
    // recorded, and only a print that goes through hides it. The failing printer shows no box, and
    // every run must leave the copy table closed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        columns = c.everyField ? allColumns() : defaultColumns();
        output.printerWorks = c.printerWorks;
        output.prints.clear();
        boxes.clear();
        dialog.show();
        QTest::mouseClick(dialog.PrintEstimate, Qt::LeftButton);
        EXPECT_EQ(dialog.isVisible(), c.staysOpen);
        EXPECT_EQ(boxes.texts(), *c.message ? QStringList{c.message} : QStringList());
        EXPECT_EQ(output.prints.size(), c.staysOpen ? 0u : 1u);
        EXPECT_FALSE(data.CestTable.isOpen());
        // Hidden again so that the next case starts from a closed dialog.
        dialog.hide();
    }
}

} // namespace
} // namespace costrel::reports::test
