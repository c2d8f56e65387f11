/*
 * Checks the main window's fixed setup and its layout rules: the tab order, captions and hints,
 * the hints that change with the help level, the grid and edit colours, and the geometry that
 * FormResize gives to panels, grids and columns. Each test builds its own TMainScreen without a
 * program run. Where a routine looks a control up by object name, the test adds a child widget
 * under that name. The test sets state such as State.HelpLevel or State.VendorFieldName first and
 * then calls the matching routine (ApplyHelpLevel, FormResize), because results are read only
 * after that call.
 */
#include "core/colours.h"
#include "core/main_screen.h"
#include "core/window_layout.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <tuple>

namespace costrel::core {
namespace {

// Each of the eight tabs is checked at its index for the page widget, the caption and the tab
// tooltip.
TEST(MainScreen, ShowsTitleAndEightTabsInOrderWithTheirHints)
{
    TMainScreen screen;
    EXPECT_EQ(screen.windowTitle(), "Costrel Works");
    ASSERT_EQ(screen.tabs()->count(), 8);
    const struct {
        QWidget* sheet;
        const char* caption;
        const char* hint;
    } tabs[] = {
        {screen.Customers, "Customers", "Customer details"},
        {screen.Estimate, "Estimate", "Estimate details"},
        {screen.Materials, "Parts and materials", "Parts and materials list"},
        {screen.LaborRates, "Labor", "Labor items list"},
        {screen.BidContents, "Bid contents", "Add markup, tax, etc."},
        {screen.BidDocument, "Bid document", "Make formal customer estimate document"},
        {screen.MySelf, "My company", "My company information"},
        {screen.Utilities, "Utilities", "Setup, backups and other misc. functions"},
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(screen.tabs()->widget(i), tabs[i].sheet) << i;
        EXPECT_EQ(screen.tabs()->tabText(i), tabs[i].caption) << i;
        EXPECT_EQ(screen.tabs()->tabToolTip(i), tabs[i].hint) << i;
    }
    // A freshly built window shows the Estimate tab, index 1, and not the first tab.
    EXPECT_EQ(screen.tabs()->currentWidget(), screen.Estimate); // until the start-up restores the last tab
}

// Buttons are found by object name across the whole window. DefineEstimateFields must have an
// empty hint, and the two Find buttons share one text.
TEST(MainScreen, ButtonsCarryTheirCaptionsAndHints)
{
    TMainScreen screen;
    const struct {
        const char* name;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {"AdjustColumns", "Refresh", "Refresh database.\n\nAdjust column widths to fit screen size."},
        {"Tutorial", "Tutorial", "Costrel Works tutorial"},
        {"Help", "Contents", "View all help contents"},
        {"AllHelp", "Help", "Help for current tab"},
        {"ReIndexDb", "Pack and re-index", "Regenerate table indices and pack the database"},
        {"DataBaseManagement", "Manage", "Duplicate, create a remote access, or create another database"},
        {"SetupCW", "Setup", "Customize Costrel Works for your business"},
        {"EmptyDatabase", "Empty", "Remove records from the database"},
        {"CallImportWizard", "Import wizard", "Import data from Excel or another application"},
        {"CallImportQBItems", "Import QuickBooks items", "Import items from QuickBooks"},
        {"DefineEstimateFields", "Define fields", ""},
        {"EditNames", "Edit notes", "Edit work note names and content"},
        {"CallFind1", "Find", "Find an assembly or group of assemblies"},
        {"CallFind2", "Find", "Find an assembly or group of assemblies"},
    };
    for (const auto& b : buttons) {
        auto* button = screen.findChild<QPushButton*>(b.name);
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), b.caption) << b.name;
        EXPECT_EQ(button->toolTip(), b.hint) << b.name;
    }
    // The tab control's own tooltip is separate from the hints of its eight tabs.
    EXPECT_EQ(screen.TabControl->toolTip(), "Labor tasks");
}

// Covers the grid tooltips, the four panel titles and the bid grid's column headers.
TEST(MainScreen, GridsAndPanelsCarryTheirHintsAndTitles)
{
    TMainScreen screen;
    const struct {
        QWidget* grid;
        const char* hint;
    } grids[] = {
        {screen.EstimateGrid,
         "Add a estimate item by double clicking on a part or labor item.\n\nAdd a estimate "
         "to an assembly by left clicking it and pressing the F2 key."},
        {screen.PartsGrid, "Double-click to put this item into the estimate"},
        {screen.LaborItemGrid, "Double-click to put labor item into the estimate"},
        {screen.AssyGrid1, "Select an assembly and double-click it to put all items into the estimate"},
        {screen.AssyGrid2, "Select an assembly and double-click it to put all items into the estimate"},
        {screen.LaborRateGrid,
         "Select a hourly rate, change it and all corresponding labor items rate will change"},
        {screen.BidGrid, "Select a bid and select Restrict to selected bid to show bid contents.\n\nYou must "
                         "create a bid to make a customer bid document."},
    };
    for (const auto& g : grids)
        EXPECT_EQ(g.grid->toolTip(), g.hint) << g.grid->objectName().toStdString();
    EXPECT_EQ(screen.RatesPanel->title(), "Labor rates");
    EXPECT_EQ(screen.SelectOtherPanel->title(), "Select other items to be included in bid");
    EXPECT_EQ(screen.AssyPanel->title(), "Assemblies");
    EXPECT_EQ(screen.EstimatePanel->title(), "Estimate items");
    // The bid grid: Description, Date, No., Approved; the fitting counts the last three.
    const QStringList bidTitles{"Description", "Date", "No.", "Approved"};
    // Asserted first so the header loop never asks for a column the model lacks.
    ASSERT_EQ(screen.BidGrid->model()->columnCount(), bidTitles.size());
    for (int c = 0; c < bidTitles.size(); ++c)
        EXPECT_EQ(screen.BidGrid->model()->headerData(c, Qt::Horizontal).toString(), bidTitles[c]);
}

// A stand-in for the display choices that the catalog and bid pages put on the window.
widgets::RadioGroup* displayChoice(QWidget* sheet, const char* name)
{
    // The group is titled "Display" and gets the object name that ApplyHelpLevel looks for; its
    // parent sheet owns it, so it is destroyed with the screen.
    auto* group = new widgets::RadioGroup("Display", sheet);
    group->setObjectName(name);
    return group;
}

TEST(HelpLevel, ExpertHidesTheListedHintsAndTheOthersReturnWithTheirTexts)
{
    TMainScreen screen;
    // An edit outside the switched set: its "Street" hint must survive every level.
    auto* address = new widgets::DBEdit(screen.Customers); // not among the switched controls
    address->setObjectName("DBEdit1");
    address->setToolTip("Street");
    QWidget* switched[] = {screen.AdjustColumns,
                           screen.EstimateGrid,
                           screen.PartsGrid,
                           screen.findChild<QWidget*>("CallFind2"),
                           screen.findChild<QWidget*>("SetupCW"),
                           screen.TabControl};
    // Keeps the hints the window was built with, to compare once level 1 is applied again.
    QStringList before;
    for (QWidget* w : switched)
        before << w->toolTip();

    // Level 2 is the expert level and empties each listed hint and every tab hint.
    screen.State.HelpLevel = 2;
    screen.ApplyHelpLevel();
    for (QWidget* w : switched)
        EXPECT_TRUE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(screen.TabControl->tabToolTip(i).isEmpty()) << i;
    EXPECT_EQ(address->toolTip(), "Street");

    // Applying level 2 a second time must not overwrite the kept texts with empty ones, or level 1
    // could not bring them back.
    screen.State.HelpLevel = 2; // again: idempotent, nothing is lost
    screen.ApplyHelpLevel();
    screen.State.HelpLevel = 1;
    screen.ApplyHelpLevel();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(switched[i]->toolTip(), before[i]) << switched[i]->objectName().toStdString();
    // Tab 3 (Labor) gets its hint back along with the controls.
    EXPECT_EQ(screen.TabControl->tabToolTip(3), "Labor items list");
}

TEST(HelpLevel, TheThreeDisplayChoicesGetTheHintsOfTheLevel)
{
    TMainScreen screen;
    QWidget* parts = displayChoice(screen.Materials, "PartsSelection");
    QWidget* labor = displayChoice(screen.LaborRates, "LaborItemSelection");
    QWidget* estimates = displayChoice(screen.BidContents, "EstimateSelection");
    // Level 0 gives these long texts, and level 1 gives the short ones in intermediate.
    const QString beginner[] = {
        "Select All to display complete part / materials list or to add part / material items to an "
        "assembly.\n\nSelect Assembly to display just the parts in a particular assembly or to edit an "
        "assembly.",
        "Select All to display complete labor item list or to add labor items to an assembly.\n\nSelect "
        "Assembly to display just the labor items in a particular assembly or to edit an assembly.",
        "Select Show all to display complete Other items and estimates list or to add Other items and "
        "estimates to a bid.\n\nSelect Restrict to selected bid to display just Other items and estimates in "
        "a particular bid or to remove Other items and estimates from a bid."};
    const QString intermediate[] = {"Change how parts and materials are displayed",
                                    "Change how labor items are displayed",
                                    "Change how Other items and estimates are displayed"};
    auto hints = [&] { return QStringList{parts->toolTip(), labor->toolTip(), estimates->toolTip()}; };
    const struct {
        int level;
        QStringList expected;
    } steps[] = {
        {0, {beginner[0], beginner[1], beginner[2]}},
        {2, {"", "", ""}},
        {1, {intermediate[0], intermediate[1], intermediate[2]}},
        {7, {intermediate[0], intermediate[1], intermediate[2]}}, // not a level: nothing changes
        {2, {"", "", ""}},
        {0, {beginner[0], beginner[1], beginner[2]}},
    };
    // The steps run in order, and each starts from the previous one's state. Level 7 therefore
    // shows that an unknown level leaves the level-1 texts in place instead of clearing or
    // replacing them.
    for (const auto& step : steps) {
        screen.State.HelpLevel = step.level;
        screen.ApplyHelpLevel();
        EXPECT_EQ(hints(), step.expected) << "level " << step.level;
    }
}

TEST(HelpLevel, OnlyTheExpertKeepsTheEditorOpenInTheEstimateListAndThePartsList)
{
    const struct {
        const char* grid;
        int level;
        bool alwaysShowEditor;
    } cases[] = {
        {"ProjectGrid", 2, true},    {"PartsGrid", 2, true},    {"EstimateGrid", 2, false},
        {"LaborItemGrid", 2, false}, {"ProjectGrid", 1, false}, {"PartsGrid", 0, false},
    };
    for (const auto& c : cases) {
        // GridOptionsFor depends only on the grid name and the level. In these cases the editor
        // stays open only for ProjectGrid and PartsGrid at level 2, and column resizing is on in
        // every case.
        const GridOptions options = GridOptionsFor(c.grid, c.level);
        EXPECT_EQ(options.alwaysShowEditor, c.alwaysShowEditor) << c.grid << " " << c.level;
        EXPECT_TRUE(options.columnResizing) << c.grid << " " << c.level;
    }

    TMainScreen screen;
    for (int level : {2, 0}) {
        screen.State.HelpLevel = level;
        screen.ApplyHelpLevel();
        // On the window, keeping the editor open shows up as the CurrentChanged edit trigger.
        // Running level 2 and then level 0 checks that the trigger is also taken away again.
        EXPECT_EQ(screen.PartsGrid->editTriggers().testFlag(QAbstractItemView::CurrentChanged), level == 2);
        EXPECT_FALSE(screen.LaborItemGrid->editTriggers().testFlag(QAbstractItemView::CurrentChanged));
        EXPECT_TRUE(screen.EstimateGrid->tabKeyNavigation());
        EXPECT_EQ(screen.EstimateGrid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    }
}

TEST(Colours, EachGridTakesItsOwnPairAndTheListedEditsTheEditColour)
{
    TMainScreen screen;
    GridColorSet colours;
    colours.Assy1 = QColor(1, 2, 3);
    colours.Labor1 = QColor(4, 5, 6);
    colours.Edit = QColor(7, 8, 9);
    // ApplyColorSettings reads its colours through ColorSamples. The lambda returns the three
    // fixed colours, and it captures them by reference, which is valid while colours lives in this
    // test.
    screen.ColorSamples = [&] { return colours; };
    auto edit = [](QWidget* sheet, const char* name, const char* field) {
        auto* e = new widgets::DBEdit(sheet);
        e->setObjectName(name);
        e->setDataField(field);
        return e;
    };
    QWidget* customerName = edit(screen.Customers, "DBEdit1", "NAME");
    QWidget* secondEmail = edit(screen.Customers, "DBEdit34", "EMAIL2");
    QWidget* customerNotes = edit(screen.Customers, "DBEdit99", "NOTES");
    QWidget* bidTitle = edit(screen.BidDocument, "DBEdit33", "TITLE");
    QWidget* bidAmount = edit(screen.BidContents, "DBEdit50", "DESC"); // Bid contents keeps its colour
    // Read before ApplyColorSettings, so it is the colour the edit had by design.
    const QColor design = customerNotes->palette().color(QPalette::Base);
    screen.ApplyColorSettings();

    auto base = [](QWidget* w) { return w->palette().color(QPalette::Base); };
    // AssyGrid2 sits on the Labor tab but takes the assembly colour, and LaborRateGrid takes the
    // edit colour.
    EXPECT_EQ(base(screen.AssyGrid2), colours.Assy1); // the assembly pair, not the labor pair
    EXPECT_EQ(base(screen.LaborItemGrid), colours.Labor1);
    EXPECT_EQ(base(screen.LaborRateGrid), colours.Edit);
    // DBEdit15 is not created here; it is one of the window's own edits.
    for (QWidget* w : {customerName, secondEmail, bidTitle, screen.findChild<QWidget*>("DBEdit15")})
        EXPECT_EQ(base(w), colours.Edit) << w->objectName().toStdString();
    EXPECT_EQ(base(customerNotes), design);
    // An edit on Bid contents keeps its design colour even though it is bound to DESC.
    EXPECT_EQ(base(bidAmount), design);
}

TEST(WindowLayoutOnTheWindow, PanelsFollowTheWindowByTheLayoutRules)
{
    TMainScreen screen;
    // Creates a named child with set bounds, for a routine that finds it by name and moves it.
    auto child = [](QWidget* parent, const char* name, QRect bounds) {
        auto* w = new QWidget(parent);
        w->setObjectName(name);
        w->setGeometry(bounds);
        return w;
    };
    // The estimate list and the estimators are the estimates subsystem's own.
    auto* projectPanel = screen.Estimate->findChild<QWidget*>("ProjectPanel");
    auto* companyGrid = projectPanel->findChild<QWidget*>("CompanyGrid");
    // So are the Bid contents tab's.
    auto* estimatePanel2 = screen.BidContents->findChild<QWidget*>("EstimatePanel2");
    auto* customerGrid2 = estimatePanel2->findChild<QWidget*>("CustomerGrid2");
    QWidget* bidBody = child(screen.BidDocument, "BidBodyText", {8, 8, 600, 400});
    QWidget* media = child(screen.Utilities, "MediaPanel", {8, 8, 600, 400});
    auto* estimators = screen.MySelf->findChild<QWidget*>("EstimatorPanel");
    auto* estimatorGrid = estimators->findChild<QWidget*>("DBGrid3");
    auto* define = screen.findChild<QPushButton*>("DefineEstimateFields");

    // FormResize is called explicitly after each resize, so the checks do not depend on resize
    // events being delivered.
    auto layOut = [&](int width, int height) {
        screen.resize(width, height);
        screen.FormResize();
    };
    // From 900 high the items panel stays at 626 and the list panel below takes the extra height;
    // below 900 the items panel grows instead.
    layOut(1000, 950);
    EXPECT_EQ(screen.EstimatePanel->height(), 626);
    const int list950 = projectPanel->height();
    layOut(1000, 1000);
    EXPECT_EQ(screen.EstimatePanel->height(), 626);
    EXPECT_EQ(projectPanel->height(), list950 + 50);
    layOut(1000, 800);
    const int items800 = screen.EstimatePanel->height();
    const int list800 = projectPanel->height();
    layOut(1000, 850);
    EXPECT_EQ(screen.EstimatePanel->height(), items800 + 50);
    EXPECT_EQ(projectPanel->height(), list800);

    // bottom() + 1 is the first row below a QRect, so the list starts a 10-pixel gap below the
    // items panel.
    EXPECT_EQ(projectPanel->y(), screen.EstimatePanel->geometry().bottom() + 1 + 10);
    EXPECT_EQ(companyGrid->height(), projectPanel->height() - 60);
    EXPECT_EQ(define->x(), projectPanel->geometry().right() + 1 + 20);
    // The Define fields button sits 20 to the right of the list panel and 23 + 78 = 101 below its
    // top, three 26-pixel rows down.
    EXPECT_EQ(define->y(), projectPanel->y() + 23 + 3 * 26);
    EXPECT_EQ(estimatePanel2->height(), projectPanel->height());
    EXPECT_EQ(estimatePanel2->y(), screen.SelectOtherPanel->geometry().bottom() + 1 + 8);
    // The customer grid on Bid contents is 25 taller than the company grid, which in turn is 60
    // shorter than the list panel.
    EXPECT_EQ(customerGrid2->height(), companyGrid->height() + 25);
    const int TW = screen.TabControl->width();
    // The bid body is 22 narrower than the tab control, and the media panel is 38 narrower.
    EXPECT_EQ(bidBody->width(), TW - 22);
    EXPECT_EQ(media->width(), TW - 38);
    EXPECT_EQ(bidBody->height() - media->height(), 70);    // TH - 80 and TH - 150
    EXPECT_EQ(media->height() - estimators->height(), 90); // TH - (company box 170) - 70
    // The estimator grid leaves 80 pixels of its panel for the rest of the panel's contents.
    EXPECT_EQ(estimatorGrid->height(), estimators->height() - 80);

    // The catalog panels stop at 600 and the other items panel at 490; the panels to their right
    // take the rest.
    layOut(1500, 800);
    EXPECT_EQ(screen.MaterialsPanel->width(), 600);
    EXPECT_EQ(screen.LaborPanel->width(), 600);
    EXPECT_EQ(screen.SelectOtherPanel->width(), 490);
    const int assy1500 = screen.AssyPanel->width();
    const int bids1500 = screen.BidPanel->width();
    layOut(1600, 800);
    EXPECT_EQ(screen.MaterialsPanel->width(), 600);
    EXPECT_EQ(screen.AssyPanel->width(), assy1500 + 100);
    EXPECT_EQ(screen.RatesPanel->width(), assy1500 + 100);
    EXPECT_EQ(screen.BidPanel->width(), bids1500 + 100);
    // The Assemblies panel starts 10 pixels right of the Materials panel.
    EXPECT_EQ(screen.AssyPanel->x(), screen.MaterialsPanel->geometry().right() + 1 + 10);
}

TEST(WindowLayoutOnTheWindow, TheVendorFieldDecidesWhereTheCatalogGridsStart)
{
    TMainScreen screen;
    screen.resize(1000, 700);
    // With "Do not use" both catalog grids start at 16 and are 188 shorter than their panel. With
    // a vendor field named "Vendor" they start at 48 and are 220 shorter, so 32 pixels go to the
    // vendor row.
    for (auto [name, top, lessThanPanel] :
         {std::tuple{"Do not use", 16, 188}, std::tuple{"Vendor", 48, 220}}) {
        screen.State.VendorFieldName = name;
        screen.FormResize();
        for (auto [panel, grid] : {std::pair{screen.MaterialsPanel, screen.PartsGrid},
                                   std::pair{screen.LaborPanel, screen.LaborItemGrid}}) {
            EXPECT_EQ(grid->y(), top) << name;
            EXPECT_EQ(grid->height(), panel->height() - lessThanPanel) << name;
            // The grid width is panel width minus 16 in both cases.
            EXPECT_EQ(grid->width(), panel->width() - 16) << name;
        }
    }
}

TEST(WindowLayoutOnTheWindow, TheFillColumnsTakeWhatTheNamedColumnsLeave)
{
    TMainScreen screen;
    screen.resize(1400, 700); // wide enough for Description to take more than its least width
    screen.FormResize();
    // Column 7 is the fill column of the estimate grid.
    const int description = screen.EstimateGrid->columnWidth(7);
    // Widening Quantity narrows Description by as much at the next resize.
    screen.EstimateGrid->setColumnWidth(9, screen.EstimateGrid->columnWidth(9) + 25);
    screen.FormResize();
    EXPECT_EQ(screen.EstimateGrid->columnWidth(7), description - 25);
    // A hidden column counts 0.
    const int meters = screen.EstimateGrid->columnWidth(10);
    screen.EstimateGrid->setColumnHidden(10, true);
    screen.FormResize();
    EXPECT_EQ(screen.EstimateGrid->columnWidth(7), description - 25 + meters);

    // For each grid, the index of its fill column and the pixels it keeps for margins.
    const struct {
        widgets::DBGrid* grid;
        int fill, margin;
    } grids[] = {{screen.PartsGrid, 4, 41},     {screen.AssyGrid1, 1, 35}, {screen.AssyGrid2, 1, 35},
                 {screen.LaborItemGrid, 3, 38}, {screen.OtherGrid, 4, 38}, {screen.LaborRateGrid, 1, 35},
                 {screen.BidGrid, 0, 36}};
    for (const auto& g : grids) {
        int others = 0;
        for (int c = 0; c < g.grid->model()->columnCount(); ++c)
            if (c != g.fill)
                others += g.grid->columnWidth(c);
        // What the others leave, down to the column's title; twenty characters where that is less.
        const int left = g.grid->width() - others - g.margin;
        const int title = g.grid->horizontalHeader()->sectionSizeHint(g.fill);
        EXPECT_EQ(g.grid->columnWidth(g.fill),
                  left >= title ? left : widgets::MinimumFillColumnWidth(*g.grid, g.fill))
            << g.grid->objectName().toStdString();
    }
}

TEST(MainScreenGrid, ReleasingTheMouseRemembersTheShownLengthColumnWidths)
{
    TMainScreen screen;
    // The remembered width of column 12, which must stay as it is because the column is hidden.
    const int inches = screen.EstimateColumnWidths[12];
    screen.EstimateGrid->setColumnWidth(10, 61);
    screen.EstimateGrid->setColumnWidth(11, 72);
    screen.EstimateGrid->setColumnHidden(12, true); // a hidden column keeps its remembered width
    // Column 9 is set to 99, yet its remembered width stays at the default, because only the
    // length columns 10 to 12 are saved.
    screen.EstimateGrid->setColumnWidth(9, 99);     // not a length column
    screen.EstimateGridMouseUp();
    EXPECT_EQ(screen.EstimateColumnWidths[10], 61);
    EXPECT_EQ(screen.EstimateColumnWidths[11], 72);
    EXPECT_EQ(screen.EstimateColumnWidths[12], inches);
    EXPECT_EQ(screen.EstimateColumnWidths[9], TMainScreen::DefaultEstimateColumnWidths[9]);
}

TEST(WindowLayoutOnTheWindow, TheVendorBoxFollowsTheThirdColumnOfItsGrid)
{
    // Worked numbers: the first two columns give 66 + 31 = 97, so left = 8 + 14 + 97 = 119 and
    // width = 584 − 97 − 18 = 469.
    EXPECT_EQ(VendorBoxFor(8, 584, 66, 31).left, 8 + 14 + 97);
    EXPECT_EQ(VendorBoxFor(8, 584, 66, 31).width, 584 - 97 - 18);

    TMainScreen screen;
    auto* box = new QLineEdit(screen.MaterialsPanel);
    box->setObjectName("VendorText1");
    box->setGeometry(100, 20, 100, 20);
    auto* label = new QLabel("Vendor", screen.MaterialsPanel);
    label->setObjectName("VendorLabel1");
    label->setGeometry(10, 22, 50, 16);
    screen.resize(1000, 700);
    screen.FormResize();
    // The same rule on the window uses the parts grid's own position and its first two column
    // widths.
    const int c0 = screen.PartsGrid->columnWidth(0), c1 = screen.PartsGrid->columnWidth(1);
    EXPECT_EQ(box->x(), screen.PartsGrid->x() + 14 + c0 + c1);
    EXPECT_EQ(box->width(), screen.PartsGrid->width() - c0 - c1 - 18);
    // The box keeps its top at 20, and the label's right edge is moved to 4 pixels left of the
    // box.
    EXPECT_EQ(box->y(), 20);
    EXPECT_EQ(label->geometry().right() + 1, box->x() - 4);
}

} // namespace
} // namespace costrel::core
