/*
 * These tests check the main window's sizing rules through worked numbers, then drive a real
 * TMainScreen. The MainWindowWithData fixture creates a data database in a temporary folder,
 * attaches TEstimateData to the screen and marks the state as opened and started. Tests then
 * switch tabs, send keys through KeyboardHook and click buttons. The std::function hooks in
 * TabHooks are replaced by recorders (HookLog) or counters, so a test sees exactly which steps run
 * and in what order. Cell painting is compared pixel by pixel with QStyledItemDelegate's own
 * drawing, and help pages are checked against the help folder under COSTREL_TEST_SOURCE_DIR.
 */
#include "core/grid_painting.h"
#include "core/help_topics.h"
#include "core/keyboard_hook.h"
#include "core/main_screen.h"
#include "core/my_company_page.h"
#include "core/tab_switching.h"
#include "core/window_layout.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "platform/dbf/table.h"
#include "platform/os/app_paths.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/radio_group.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <gtest/gtest.h>

namespace costrel::core {
namespace {

using data::MainPage;
using data::RecordKind;

TEST(WindowLayout, MinimumSizeAndPanelRules)
{
    // A 500x400 request is raised to 890x600, while 1000x612 is kept. In both EstimatePanelHeight
    // cases the result is 194 less than the second argument.
    EXPECT_EQ(BoundedWindowSize({500, 400}), QSize(890, 600));
    EXPECT_EQ(BoundedWindowSize({1000, 612}), QSize(1000, 612));
    EXPECT_EQ(EstimatePanelHeight(900, 820), 626);
    EXPECT_EQ(EstimatePanelHeight(899, 800), 606);
    EXPECT_EQ(CatalogPanelWidth(850), 850 - CatalogSideReserve);
    EXPECT_EQ(CatalogPanelWidth(1200), 600);
    EXPECT_EQ(OtherItemsPanelWidth(1200), 490);
    // Passing true makes the grid 32 px shorter than passing false at the same 500 px height.
    EXPECT_EQ(CatalogGridPlacementFor(500, false).top, 16);
    EXPECT_EQ(CatalogGridPlacementFor(500, false).height - CatalogGridPlacementFor(500, true).height, 32);
    EXPECT_EQ(StatusPanelWidth(771), 380);
}

TEST(WindowLayout, CostBasisChoiceColumnsByWidth)
{
    struct Case {
        int width, columns, height;
    } cases[] = {{320, 3, 145}, {321, 4, 120}, {390, 4, 120}, {391, 5, 100}};
    // Each boundary is tested on both sides. A width of 320 gives 3 columns at 145 px, 321 to 390
    // give 4 at 120 px, and 391 gives 5 at 100 px.
    for (const Case& c : cases) {
        EXPECT_EQ(CostBasisShapeFor(c.width).columns, c.columns) << c.width;
        EXPECT_EQ(CostBasisShapeFor(c.width).height, c.height) << c.width;
    }
}

TEST(WindowLayout, FillColumnTakesWhatTheOthersLeave)
{
    // The other columns add up to 47 + 31 + 0 + 60 = 138, so the fill column gets 800 - 138 - 48 =
    // 614 px.
    EXPECT_EQ(FillColumnWidth(800, {47, 31, 0, 60}, 48), 800 - 138 - 48);
    // Widening another column narrows the fill column by the same amount.
    EXPECT_EQ(FillColumnWidth(800, {47, 41, 0, 60}, 48), 800 - 148 - 48);
    // Here 90 + 60 + 35 already exceeds 100, so the result is clamped to MinimumFillWidth instead
    // of going negative.
    EXPECT_EQ(FillColumnWidth(100, {90, 60}, 35), MinimumFillWidth);
}

// The estimate lists keep their design width up to the design page and gain what a wider page
// gains; the customer list takes what its longest name needs of that, at most half.
TEST(WindowLayout, EstimateListsStretchAndTheCustomerListTakesWhatItsNamesNeed)
{
    EXPECT_EQ(StretchedWidth(726, DesignSheetWidth), 726);
    EXPECT_EQ(StretchedWidth(726, 1250), 726 + 390);
    EXPECT_EQ(StretchedWidth(726, 700), 726) << "never narrower than designed";
    const struct {
        const char* name;
        int gained, design, needed, growth;
    } cases[] = {
        {"design size", 0, 140, 300, 0},
        {"names fit already", 390, 250, 240, 0},
        {"grows to the longest name", 390, 140, 290, 150},
        {"at most half of the gain", 390, 140, 500, 195},
        {"no gain on a smaller page", -20, 140, 300, 0},
    };
    // Growth is what the longest name needs beyond the design width, capped at half the gain and
    // never below zero. For example, 290 - 140 = 150 fits under 390 / 2 = 195, while 500 - 140 =
    // 360 is capped at 195.
    for (const auto& c : cases)
        EXPECT_EQ(CustomerListGrowth(c.gained, c.design, c.needed), c.growth) << c.name;
}

// Maximised, the Estimate tab's estimate panel and the Bid contents tab's estimates panel stretch:
// the buttons beside the first keep to its right edge, the display choice of the second to the bids
// panel's.
TEST(MainWindow, EstimateListsStretchWithAWiderWindow)
{
    TMainScreen screen;
    screen.show();
    screen.resize(890, 612);
    QApplication::processEvents();
    auto* panel = screen.findChild<QWidget*>("ProjectPanel");
    auto* panel2 = screen.findChild<QWidget*>("EstimatePanel2");
    auto* estimates = screen.findChild<QWidget*>("ProjectGrid");
    auto* estimates2 = screen.findChild<QWidget*>("ProjectGrid2");
    ASSERT_TRUE(panel && panel2 && estimates && estimates2);
    const int designPanel = panel->width();
    const int designEstimates = estimates->width();
    const int designEstimates2 = estimates2->width();
    // Going from 890 to 1280 px is a gain of 390. The panel takes all of it, and each estimates
    // list takes at least half, 195.
    screen.resize(1280, 770);
    QApplication::processEvents();
    EXPECT_EQ(panel->width(), designPanel + 390);
    EXPECT_GE(estimates->width(), designEstimates + 195);
    EXPECT_GE(estimates2->width(), designEstimates2 + 195);
    auto* find = panel->findChild<QWidget*>("CloneAProject");
    ASSERT_NE(find, nullptr);
    EXPECT_GT(find->x(), estimates->geometry().right());
    auto* display = panel2->findChild<QWidget*>("EstimateSelection");
    ASSERT_NE(display, nullptr);
    // The display choice and the bids grid have different parents, so both right edges are mapped
    // into BidContents before they are compared.
    const QPoint displayRight = display->mapTo(screen.BidContents, QPoint(display->width(), 0));
    EXPECT_EQ(displayRight.x(),
              screen.BidGrid->mapTo(screen.BidContents, QPoint(screen.BidGrid->width(), 0)).x());
}

TEST(MainWindow, AWindowDraggedSmallSpringsBack)
{
    TMainScreen screen;
    screen.show();
    // The request is below the 890x600 minimum, so the window must come back to at least that
    // size.
    screen.resize(500, 400);
    QApplication::processEvents();
    EXPECT_GE(screen.width(), 890);
    EXPECT_GE(screen.height(), 600);
    // The estimate grid's Description fills what the other columns leave.
    int others = 0;
    // The loop assumes the grid has 17 columns, with column 7 as the fill column. The
    // four-argument form passes the column's own minimum, taken from its contents.
    for (int c = 0; c < 17; ++c)
        if (c != 7)
            others += screen.EstimateGrid->columnWidth(c);
    EXPECT_EQ(screen.EstimateGrid->columnWidth(7),
              FillColumnWidth(screen.EstimateGrid->width(), {others}, 48,
                              widgets::MinimumFillColumnWidth(*screen.EstimateGrid, 7)));
}

TEST(SelectionCaption, Texts)
{
    // In estimate mode the caption is the alias, two spaces and the estimate name with "
    // estimate", or "No estimate" when the name is empty. In bid mode the estimate name is
    // ignored, and the caption names the bid, or says there is none, for the customer.
    EXPECT_EQ(SelectionCaption(false, "CWXData", "", "", ""), "CWXData:  No estimate");
    EXPECT_EQ(SelectionCaption(false, "CWXData", "Barn roof", "", ""), "CWXData:  Barn roof estimate");
    EXPECT_EQ(SelectionCaption(true, "CWXData", "Barn roof", "", "Harrow"), "No existing bid for Harrow");
    EXPECT_EQ(SelectionCaption(true, "CWXData", "", "Spring", "Harrow"), "Spring bid for Harrow");
}

TEST(GridPainting, BandsAndBlankLengthCells)
{
    // The band is chosen by y divided by the row height: y 20 is row 1, and y 600 is row 30, an
    // even row, so it takes the first colour.
    EXPECT_EQ(BandColor(0, 20, Qt::red, Qt::blue), QColor(Qt::red)); // first row under the titles
    EXPECT_EQ(BandColor(20, 20, Qt::red, Qt::blue), QColor(Qt::blue));
    EXPECT_EQ(BandColor(600, 20, Qt::red, Qt::blue), QColor(Qt::red)); // the 31st row
    // Type 4 blanks all three length columns, type 5 blanks only column 11, type 3 does not blank
    // column 12, and column 9 is never blank.
    for (int column : {10, 11, 12})
        EXPECT_TRUE(LengthCellBlank(column, 4)) << column;
    EXPECT_FALSE(LengthCellBlank(10, 5));
    EXPECT_TRUE(LengthCellBlank(11, 5));
    EXPECT_FALSE(LengthCellBlank(12, 3));
    EXPECT_FALSE(LengthCellBlank(9, 4));
}

class MainWindowWithData : public ::testing::Test {
protected:
    MainWindowWithData()
    {
        // The database files must exist before the data object points at the folder, and the data
        // must be attached before any tab step runs. The State flags stand in for a finished
        // start-up.
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        screen.AttachData(&data);
        screen.State.DatabaseOpen = true;
        screen.State.StartupDone = true;
        screen.State.DataAliasName = "CWXData";
    }

    // Stores the new row of a list as typing a code into it does.
    static void storeNewRow(widgets::DBGrid* grid, dataset::TableComponent& table, const char* code)
    {
        // Writes the code into the table's current row through the grid's model, exactly as an
        // edit in the CODE column would, then posts. An ASSERT failure here returns only from this
        // helper, not from the test.
        const auto& columns = grid->gridModel().columns();
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            if (columns[static_cast<size_t>(c)].field == QLatin1String("CODE")) {
                ASSERT_TRUE(grid->gridModel().setCellText(table.currentRow(), c, QLatin1String(code)));
            }
        table.postChanges();
    }

    // Members are constructed in declaration order and destroyed in reverse, so the temporary
    // folder outlives the tables and the screen that use it.
    test::TempFolder folder;
    data::TEstimateData data;
    TMainScreen screen;
};

TEST_F(MainWindowWithData, SelectingTheActiveTabAgainRunsNothing)
{
    int counted = 0;
    screen.Hooks.CountCustomers = [&](bool) { ++counted; };
    screen.TabControl->setCurrentIndex(0);
    // Selecting tab 0 runs CountCustomers once. Choosing the same index again emits no change
    // signal, so the count stays at 1.
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(screen.State.CustomersTabActive);
    EXPECT_EQ(screen.State.ActivePage, MainPage::Customers);
    screen.TabControl->setCurrentIndex(0);
    EXPECT_EQ(counted, 1);
    // Index 6 is the My company tab, as the flags checked below show.
    screen.TabControl->setCurrentIndex(6);
    EXPECT_FALSE(screen.State.CustomersTabActive);
    EXPECT_TRUE(screen.State.MyCompanyTabActive);
}

TEST_F(MainWindowWithData, InsertAddsOnePartInThePartsGridAndNothingInASearchBox)
{
    data.PartsTable.open();
    data.PartsTable3.open();
    screen.TabControl->setCurrentWidget(screen.Materials);
    KeyboardHook hook(screen);
    hook.install();
    // A search box named PartCode on the Materials page, which receives the second Insert.
    auto* search = new QLineEdit(screen.Materials);
    search->setObjectName("PartCode");
    screen.show();
    QApplication::processEvents();

    screen.PartsGrid->setFocus();
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(screen.PartsGrid, &insert);
    // The row exists in the table but is not yet a record, so recordCount would still be 0 here.
    EXPECT_EQ(data.PartsTable.rowCount(), 1);
    EXPECT_FALSE(screen.State.BusyGuard);
    storeNewRow(screen.PartsGrid, data.PartsTable, "P-1");
    EXPECT_EQ(data.PartsTable.recordCount(), 1);
    EXPECT_NE(screen.State.CurrentIds[RecordKind::Parts], 0);

    search->setFocus();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    // A true return means the hook stops the key, so the event sent next must not add a second
    // part.
    EXPECT_TRUE(hook.keyDown(Qt::Key_Insert, search));
    QApplication::sendEvent(search, &again);
    EXPECT_EQ(data.PartsTable.rowCount(), 1);
    EXPECT_EQ(data.PartsTable.recordCount(), 1);
    hook.remove();
}

TEST_F(MainWindowWithData, APerItemEstimateRowPaintsThreeBlankLengthCellsInTheBandColour)
{
    screen.GridColors.Estimate1 = QColor(0xFF, 0xEE, 0xCC);
    data.EstimateTable.open();
    // Each test sets NewRowExpected for the record kind before appending a row of that kind.
    screen.State.NewRowExpected[RecordKind::EstimateItems] = true;
    data.EstimateTable.append();
    data.EstimateTable.setInteger("ESTID", 1);
    data.EstimateTable.setBoolean("ISPART", true);
    data.EstimateTable.setInteger("TYPE", 4);
    data.EstimateTable.setNumber("METERS", 5);
    data.EstimateTable.setNumber("FEET", 6);
    data.EstimateTable.setNumber("INCHES", 7);
    data.EstimateTable.setNumber("QTY", 8);
    data.EstimateTable.post();

    QAbstractItemDelegate* delegate = screen.EstimateGrid->itemDelegate();
    auto paintCell = [&](int column) {
        QImage image(60, 20, QImage::Format_RGB32);
        // The image is filled green first, so any pixel the delegate leaves unpainted fails the
        // colour check.
        image.fill(Qt::green);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(screen.EstimateGrid->viewport());
        option.rect = QRect(0, 0, 60, 20);
        // The cell is painted as selected, to show that the blank length cells keep the band
        // colour even on a selected row.
        option.state |= QStyle::State_Selected;
        delegate->paint(&painter, option, screen.EstimateGrid->model()->index(0, column));
        painter.end();
        return image;
    };
    for (int column : {10, 11, 12}) {
        QImage cell = paintCell(column);
        for (int y = 0; y < cell.height(); ++y)
            for (int x = 0; x < cell.width(); ++x)
                ASSERT_EQ(cell.pixelColor(x, y), screen.GridColors.Estimate1) << column;
    }
    // The quantity cell is drawn as selected: navy.
    EXPECT_EQ(paintCell(9).pixelColor(1, 1), QColor(Qt::darkBlue));
}

TEST_F(MainWindowWithData, ViewingMyCompanyWritesNothingAndTheFirstTypingMakesTheRecord)
{
    data.MyCompanyTable.open();
    screen.State.TrackingOn = true;
    const QString file = dbf::resolveTablePath(folder.path(), "mycomp.dbf");
    // Returns the file's raw bytes, or an empty array when it cannot be opened, so the before and
    // after contents can be compared directly.
    auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    // Each pass enters the tab, runs its exit step and leaves, which repeats everything a viewer
    // does without typing.
    for (int pass = 0; pass < 2; ++pass) { // in and out of the tab, twice
        screen.TabControl->setCurrentWidget(screen.MySelf);
        screen.MySelfExit();
        screen.TabControl->setCurrentWidget(screen.Estimate);
    }
    EXPECT_TRUE(data.MyCompanyTable.isEmpty());
    EXPECT_EQ(screen.State.MyCompanyId, 0);
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(EnsureMyCompanyRecord(data, screen.State)); // nothing begun, nothing made

    screen.TabControl->setCurrentWidget(screen.MySelf);
    auto* name = screen.findChild<QLineEdit*>("DBEdit15");
    auto* state = screen.findChild<QLineEdit*>("DBEdit22");
    ASSERT_TRUE(name && state);
    // insert() edits the text as typing would, so the box's change handling creates the record and
    // gives it its id.
    name->insert("Marlow Electric"); // as typed
    EXPECT_NE(screen.State.MyCompanyId, 0);
    EXPECT_EQ(data.MyCompanyTable.integer("CID"), screen.State.MyCompanyId);
    EXPECT_GT(data.MyCompanyTable.number("UPDATE"), 0.0);
    EXPECT_FALSE(EnsureMyCompanyRecord(data, screen.State)); // once only
    ASSERT_EQ(screen.State.ActivePage, MainPage::MySelf);
    ASSERT_TRUE(screen.Changes);
    // The state box stores its text upper-cased, and the change list for the record kind holds
    // exactly one entry, the record's id.
    state->insert("on");
    EXPECT_EQ(state->text(), "ON");
    EXPECT_EQ(screen.State.ChangeLists[RecordKind::MyCompany], QList<std::int64_t>{screen.State.MyCompanyId});
    screen.MySelfExit();
    EXPECT_EQ(screen.State.OwnCompanyName, "Marlow Electric");
    ASSERT_FALSE(data.MyCompanyTable.isEmpty());
    EXPECT_EQ(data.MyCompanyTable.integer("CID"), screen.State.MyCompanyId);
}

class RecordingHelp : public os::HelpSink {
public:
    // Records the page and ignores the second argument. Returning true reports the page as opened.
    bool open(const QString& page, const QString&) override
    {
        pages << page;
        return true;
    }
    QStringList pages;
};

TEST(HelpTopics, ButtonsOpenTheirPagesAndEveryPageShips)
{
    RecordingHelp help;
    os::installHelpSink(&help);
    TMainScreen screen;
    screen.TabControl->setCurrentWidget(screen.LaborRates);
    screen.AllHelpClick();
    screen.TabControl->setCurrentWidget(screen.Materials);
    screen.AllHelpClick();
    screen.HelpClick();
    screen.TutorialClick();
    // The sink is removed before help goes out of scope, so nothing is left pointing at a
    // destroyed object.
    os::installHelpSink(nullptr);
    EXPECT_EQ(help.pages, QStringList({"Labor_rates_tab.htm", "Parts_and_materials_tab.htm",
                                       "Table_of_contents.htm", "Tutorial.htm"}));

    const QDir folder(QString::fromLocal8Bit(qgetenv("COSTREL_TEST_SOURCE_DIR")) + "/help");
    QStringList pages{ContentsHelpPage, TutorialHelpPage};
    // Every one of the eight tabs must have its page, as well as the contents and the tutorial.
    for (int tab = 0; tab < 8; ++tab)
        pages << TabHelpPage(tab);
    for (const QString& page : pages)
        EXPECT_TRUE(folder.exists(page)) << page.toStdString();
}

} // namespace
} // namespace costrel::core

namespace costrel::core {
namespace {

TEST(GridPainting, RowsFarDownAGridKeepAlternating)
{
    // A view hands the delegate its row height less the grid line; the bands must still alternate
    // row by row at the bottom of a tall grid.
    QTableView view;
    QStandardItemModel model(40, 1);
    view.setModel(&model);
    view.verticalHeader()->setDefaultSectionSize(20);
    const QColor first(Qt::red), second(Qt::blue);
    BandedRowDelegate delegate(&first, &second);
    // With 20 px rows and 19 px cells, a band taken from the rectangle would go wrong far down the
    // grid: row 20 sits at y 400, and 400 / 19 gives 21, the wrong band. The row index must
    // decide.
    for (int row : {0, 1, 18, 19, 20, 21, 30, 31, 38, 39}) {
        QImage image(60, 19, QImage::Format_RGB32);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(view.viewport());
        option.widget = &view;
        option.rect = QRect(0, 20 * row, 60, 19);
        // The translation brings the cell at y 20·row to the top of the 19 px image, so pixel (30,
        // 5) lies inside it.
        painter.translate(0, -20 * row);
        delegate.paint(&painter, option, model.index(row, 0));
        painter.end();
        EXPECT_EQ(image.pixelColor(30, 5), row % 2 == 0 ? first : second) << row;
    }
}

// A table view whose cells' style options a test can take, as the view hands them to its delegate.
class OptionView : public QTableView {
public:
    // initViewItemOption is protected in QTableView, so this subclass makes it callable. The
    // rectangle is the cell's visual rectangle, as the view would hand it to the delegate.
    QStyleOptionViewItem cellOption(const QModelIndex& index) const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        return option;
    }
};

// The style's own drawing of a cell, with the colours the grids give it.
void PaintAsTheStyle(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                     const QColor& band)
{
    const bool selected = option.state & QStyle::State_Selected;
    QStyleOptionViewItem cell(option);
    // Selected cells get a dark blue background with white text. Other cells get the band colour
    // with black text.
    const QColor background = selected ? QColor(Qt::darkBlue) : band;
    painter->fillRect(option.rect, background);
    cell.backgroundBrush = background;
    cell.palette.setColor(QPalette::Text, selected ? Qt::white : Qt::black);
    cell.palette.setColor(QPalette::HighlightedText, Qt::white);
    cell.palette.setColor(QPalette::Highlight, Qt::darkBlue);
    // Clearing the focus state keeps the style from drawing a focus frame, which the grids' cells
    // do not show.
    cell.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate().paint(painter, cell, index);
}

TEST(GridPainting, TextCellsLookAsTheStyleDrawsThem)
{
    struct Case {
        const char* text;
        Qt::Alignment alignment;
        int width;
        bool selected;
    } cases[] = {
        {"Copper pipe", Qt::AlignLeft | Qt::AlignVCenter, 120, false},
        {"Copper pipe ½\" type L, 90° elbow", Qt::AlignLeft | Qt::AlignVCenter, 90, false}, // elided
        {"CopperPipeWithoutSpaces", Qt::AlignLeft | Qt::AlignVCenter, 60, false},
        {"1,234.56", Qt::AlignRight | Qt::AlignVCenter, 100, false},
        {"1,234,567.89", Qt::AlignRight | Qt::AlignVCenter, 50, false},
        {"Ω Ø é", Qt::AlignHCenter | Qt::AlignVCenter, 80, true},
        {"Selected row", Qt::AlignLeft | Qt::AlignVCenter, 120, true},
        {"", Qt::AlignLeft | Qt::AlignVCenter, 50, false},
    };
    // The cell is in row 0, so the delegate should use the first colour, and the expected picture
    // is painted with it.
    const QColor first(Qt::white), second(QColor(0xe0, 0xf0, 0xff));
    BandedRowDelegate delegate(&first, &second);
    for (const Case& c : cases) {
        OptionView view;
        QStandardItemModel model(1, 1);
        auto* item = new QStandardItem(QString::fromUtf8(c.text));
        item->setTextAlignment(c.alignment);
        model.setItem(0, 0, item);
        view.setModel(&model);
        // Each row is the font height plus 4, so the text fits in the cell the view hands over.
        view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 4);
        view.setColumnWidth(0, c.width);
        const QModelIndex index = model.index(0, 0);
        QStyleOptionViewItem option = view.cellOption(index);
        if (c.selected)
            option.state |= QStyle::State_Selected;
        QImage shown(option.rect.size(), QImage::Format_RGB32), expected(shown.size(), QImage::Format_RGB32);
        for (QImage* image : {&shown, &expected}) {
            QPainter painter(image);
            // Translating by the cell's top-left draws the cell at the image origin in both
            // pictures.
            painter.translate(-option.rect.topLeft());
            if (image == &shown)
                delegate.paint(&painter, option, index);
            else
                PaintAsTheStyle(&painter, option, index, first);
        }
        EXPECT_EQ(shown, expected) << c.text << ": set COSTREL_SHOTS_DIR to keep both pictures";
        // Pictures of a cell that differs go where COSTREL_SHOTS_DIR says, never elsewhere.
        const QString shots = qEnvironmentVariable("COSTREL_SHOTS_DIR");
        if (shown != expected && !shots.isEmpty()) {
            // &c - cases is the case's index, so each failing case writes its own pair of files,
            // such as cell_shown_1.png.
            shown.save(QDir(shots).filePath(QStringLiteral("cell_shown_%1.png").arg(&c - cases)));
            expected.save(QDir(shots).filePath(QStringLiteral("cell_expected_%1.png").arg(&c - cases)));
        }
    }
}

// Records the hooks the tab steps and buttons call, in order.
struct HookLog {
    // Each hook call, in order, is recorded with the name of the hook.
    QStringList calls;
    bool busyDuringBackupFolder = false;
    QString driveSpacePath;

    void attach(TMainScreen& screen)
    {
        TabHooks& h = screen.Hooks;
        // note(name) builds a callable that appends that name. The names are string literals, so
        // the pointers stay valid.
        auto note = [this](const char* name) { return [this, name] { calls << name; }; };
        h.EstimateSelectionClick = note("EstimateSelectionClick");
        h.CountCustomers = [this](bool counting) {
            calls << (counting ? "CountCustomers(on)" : "CountCustomers");
        };
        h.ShowEstimateCounts = note("ShowEstimateCounts");
        h.QuickTotalClick = note("QuickTotalClick");
        h.AssySelection1Click = note("AssySelection1Click");
        h.AssySelection2Click = note("AssySelection2Click");
        h.VendorFilterPanel1Click = note("VendorFilterPanel1Click");
        h.VendorFilterPanel2Click = note("VendorFilterPanel2Click");
        h.PartsSelectionClick = note("PartsSelectionClick");
        h.LaborItemSelectionClick = note("LaborItemSelectionClick");
        h.LabelOtherItemColumns = note("LabelOtherItemColumns");
        h.ShowBidCountStatus = note("ShowBidCountStatus");
        // The number is formatted with %1, so a bid number of 0 is logged as "ShowBidNumber(0)".
        h.ShowBidNumber = [this](float number) { calls << QString("ShowBidNumber(%1)").arg(number); };
        // This records BusyGuard at the moment the hook runs, so a test can check the guard was
        // held during it. The screen is captured by reference and must outlive the hook.
        h.ShowBackupFolder = [this, &screen] {
            calls << "ShowBackupFolder";
            busyDuringBackupFolder = screen.State.BusyGuard;
        };
        h.ShowDriveSpace = [this](const QString& path) {
            calls << "ShowDriveSpace";
            driveSpacePath = path;
        };
        // Assigns a name-logging callable to each parameterless hook through a pointer to member.
        for (auto [hook, name] :
             std::initializer_list<std::pair<std::function<void()> TabHooks::*, const char*>>{
                 {&TabHooks::PackAndReindexAll, "PackAndReindexAll"},
                 {&TabHooks::ShowDatabaseSelection, "ShowDatabaseSelection"},
                 {&TabHooks::ShowSetup, "ShowSetup"},
                 {&TabHooks::ShowEstimateFieldsSetup, "ShowEstimateFieldsSetup"},
                 {&TabHooks::ShowEmptyDatabase, "ShowEmptyDatabase"},
                 {&TabHooks::ShowImportWizard, "ShowImportWizard"},
                 {&TabHooks::ShowImportQBItems, "ShowImportQBItems"},
                 {&TabHooks::ShowSectionLocationNames, "ShowSectionLocationNames"},
                 {&TabHooks::ShowFindAssembly, "ShowFindAssembly"},
                 {&TabHooks::SaveWindowSettings, "SaveWindowSettings"},
                 {&TabHooks::ApplyCustomerFilters, "ApplyCustomerFilters"},
                 {&TabHooks::LoadCostBasisNames, "LoadCostBasisNames"},
                 {&TabHooks::ApplyEstimateFields, "ApplyEstimateFields"}})
            h.*hook = note(name);
    }
};

TEST_F(MainWindowWithData, EachTabRunsItsEnteringStepsAndClearsTheScrollFlagsOfWhatItEdits)
{
    HookLog log;
    log.attach(screen);
    screen.State.BackupFolder = "/srv/backup";
    using K = RecordKind;
    const struct {
        QWidget* sheet;
        QStringList calls;
        std::vector<K> cleared;
    } tabs[] = {
        {screen.Customers, {"EstimateSelectionClick", "CountCustomers(on)"}, {K::Customers}},
        {screen.Estimate,
         {"EstimateSelectionClick", "ShowEstimateCounts", "QuickTotalClick"},
         {K::EstimateItems, K::Estimates}},
        {screen.Materials,
         {"EstimateSelectionClick", "AssySelection1Click", "VendorFilterPanel1Click", "PartsSelectionClick",
          "ShowEstimateCounts"},
         {K::Assemblies, K::Parts}},
        {screen.LaborRates,
         {"EstimateSelectionClick", "AssySelection2Click", "VendorFilterPanel2Click",
          "LaborItemSelectionClick", "ShowEstimateCounts"},
         {K::Assemblies, K::LaborItems, K::LaborRates}},
        {screen.BidContents,
         {"EstimateSelectionClick", "LabelOtherItemColumns", "ShowBidCountStatus"},
         {K::OtherItems, K::Bids}},
        {screen.BidDocument, {"EstimateSelectionClick", "ShowBidNumber(0)"}, {K::Bids}},
        {screen.MySelf, {"EstimateSelectionClick"}, {K::Estimators}},
        {screen.Utilities, {"EstimateSelectionClick", "ShowBackupFolder", "ShowDriveSpace"}, {}},
    };
    for (const auto& tab : tabs) {
        // Selecting the current tab again runs nothing, so the test first moves to another tab
        // (Estimate when the target is Customers, otherwise Customers).
        if (screen.TabControl->currentWidget() == tab.sheet)
            screen.TabControl->setCurrentWidget(screen.Customers == tab.sheet ? screen.Estimate
                                                                              : screen.Customers);
        log.calls.clear();
        // Every scroll flag is set to true first, so the kinds the tab clears show up as false and
        // every other kind must stay true.
        screen.State.ScrollingFlags.fill(true);
        screen.TabControl->setCurrentWidget(tab.sheet);
        const std::string name = tab.sheet->objectName().toStdString();
        EXPECT_EQ(log.calls, tab.calls) << name;
        for (int k = 0; k < data::RecordKindCount; ++k) {
            const K kind = static_cast<K>(k);
            const bool cleared = std::find(tab.cleared.begin(), tab.cleared.end(), kind) != tab.cleared.end();
            EXPECT_EQ(screen.State.ScrollingFlags[kind], !cleared) << name << " kind " << k;
        }
        EXPECT_EQ(screen.State.CustomersTabActive, tab.sheet == screen.Customers) << name;
        EXPECT_EQ(screen.State.MyCompanyTabActive, tab.sheet == screen.MySelf) << name;
    }
    // The guard was held while the backup folder was shown and released afterwards, and the
    // drive-space step was given the backup folder path.
    EXPECT_TRUE(log.busyDuringBackupFolder);
    EXPECT_FALSE(screen.State.BusyGuard);
    EXPECT_EQ(log.driveSpacePath, "/srv/backup");

    // Before the database is open a change only clears the two tab flags.
    screen.State.DatabaseOpen = false;
    log.calls.clear();
    screen.TabControl->setCurrentWidget(screen.Customers);
    EXPECT_TRUE(log.calls.isEmpty());
    EXPECT_FALSE(screen.State.CustomersTabActive);
}

TEST_F(MainWindowWithData, TheCaptionNamesTheBidOnTheBidDocumentTabAndTheEstimateElsewhere)
{
    data.CompanyTable.open();
    data.BidTable.open();
    data.ProjectsTable.open();
    screen.State.NewRowExpected[RecordKind::Customers] = true;
    data.CompanyTable.append();
    data.CompanyTable.setInteger("CID", 5);
    // The name is stored with surrounding spaces. The caption below shows it without them.
    data.CompanyTable.setText("NAME", "  Harrow Farms ");
    data.CompanyTable.post();
    auto* number = screen.BidDocument->findChild<QLabel*>("DBEdit23");
    ASSERT_NE(number, nullptr);
    number->setText("17");

    screen.TabControl->setCurrentWidget(screen.BidDocument);
    EXPECT_EQ(screen.windowTitle(), "No existing bid for Harrow Farms");
    // Entering the Bid document tab resets the bid number label from 17 to 0.
    EXPECT_EQ(number->text(), "0");
    // Only the Bid document steps set the caption; elsewhere it waits for the next update.
    screen.TabControl->setCurrentWidget(screen.Customers);
    EXPECT_EQ(screen.windowTitle(), "No existing bid for Harrow Farms");
    // While start-up is not done the update leaves the caption alone. Once it is done, the caption
    // names the estimate.
    screen.State.StartupDone = false;
    screen.UpdateSelectionCaption();
    EXPECT_EQ(screen.windowTitle(), "No existing bid for Harrow Farms");
    screen.State.StartupDone = true;
    screen.UpdateSelectionCaption();
    EXPECT_EQ(screen.windowTitle(), "CWXData:  No estimate");
}

TEST_F(MainWindowWithData, DoubleClickingACustomerGridOpensTheCustomersTab)
{
    HookLog log;
    log.attach(screen);
    // Each pair is the tab to start from and the double-click handler, called through a pointer to
    // member function.
    for (auto [from, handler] : {std::pair{screen.Estimate, &TMainScreen::CompanyGridDblClick},
                                 std::pair{screen.BidContents, &TMainScreen::CustomerGrid2DblClick}}) {
        screen.TabControl->setCurrentWidget(from);
        log.calls.clear();
        (screen.*handler)();
        EXPECT_EQ(screen.TabControl->currentWidget(), screen.Customers);
        EXPECT_TRUE(log.calls.contains("CountCustomers(on)"));
    }
}

TEST_F(MainWindowWithData, RefreshReopensTheTablesAndReturnsToTheNotedCustomer)
{
    HookLog log;
    log.attach(screen);
    data.CompanyTable.open();
    // Three customers, with the cursor left on the middle one. Closing and reopening the table
    // loses that position, so the refresh must locate id 12 again.
    for (std::int64_t id : {11, 12, 13}) {
        screen.State.NewRowExpected[RecordKind::Customers] = true;
        data.CompanyTable.append();
        data.CompanyTable.setInteger("CID", id);
        data.CompanyTable.setText("NAME", QString("Customer %1").arg(id));
        data.CompanyTable.post();
    }
    ASSERT_TRUE(data.CompanyTable.locate("CID", std::int64_t{12}));
    screen.Hooks.CloseAllTables = [&] {
        log.calls << "CloseAllTables";
        data.CompanyTable.close();
    };
    screen.Hooks.OpenAndValidateDatabase = [&] {
        log.calls << "OpenAndValidateDatabase";
        data.CompanyTable.open();
    };
    // The customers' scroll handler re-applies the customer filters after each move too.
    screen.Hooks.CountCustomers = nullptr;
    log.calls.clear();
    screen.AdjustColumnsClick();
    // Hooks such as filter application can run more than once during a refresh. removeDuplicates
    // keeps each name's first occurrence, so the list checks the order of the first calls only.
    log.calls.removeDuplicates();
    EXPECT_EQ(log.calls, QStringList({"CloseAllTables", "SaveWindowSettings", "OpenAndValidateDatabase",
                                      "ApplyCustomerFilters", "ShowBidCountStatus", "LabelOtherItemColumns",
                                      "LoadCostBasisNames", "ApplyEstimateFields"}));
    EXPECT_EQ(data.CompanyTable.integer("CID"), 12);
}

TEST_F(MainWindowWithData, TheDialogButtonsOpenTheirDialogs)
{
    HookLog log;
    log.attach(screen);
    const struct {
        const char* button;
        QStringList calls;
    } cases[] = {
        {"ReIndexDb", {"PackAndReindexAll"}},
        {"DataBaseManagement", {"ShowDatabaseSelection"}},
        {"SetupCW", {"ShowSetup", "ShowBackupFolder"}}, // the folder again, without the chart
        {"EmptyDatabase", {"ShowEmptyDatabase"}},
        {"CallImportWizard", {"ShowImportWizard"}},
        {"CallImportQBItems", {"ShowImportQBItems"}},
        {"DefineEstimateFields", {"ShowEstimateFieldsSetup"}},
        {"EditNames", {"ShowSectionLocationNames"}},
        {"CallFind1", {"ShowFindAssembly"}},
        {"CallFind2", {"ShowFindAssembly"}},
    };
    // Both sort choices are moved off 0, so the check after the loop can show that the Empty
    // button puts them back.
    screen.PartsSortBy->setItemIndex(2);
    screen.LaborSortBy->setItemIndex(3);
    for (const auto& c : cases) {
        log.calls.clear();
        screen.findChild<QPushButton*>(c.button)->click();
        EXPECT_EQ(log.calls, c.calls) << c.button;
    }
    EXPECT_EQ(screen.PartsSortBy->itemIndex(), 0); // "Empty" puts both sort choices back
    EXPECT_EQ(screen.LaborSortBy->itemIndex(), 0);
    EXPECT_FALSE(screen.State.BusyGuard);
}

TEST_F(MainWindowWithData, LeavingACatalogTabEmptiesTheStatusBar)
{
    for (auto exit : {&TMainScreen::MaterialsExit, &TMainScreen::LaborRatesExit}) {
        screen.setStatusText(0, "12 parts");
        screen.setStatusText(1, "3 shown");
        // With start-up not done, the exit step leaves the status text as it was.
        screen.State.StartupDone = false; // nothing until the start-up is done
        (screen.*exit)();
        EXPECT_EQ(screen.statusText(0), "12 parts");
        screen.State.StartupDone = true;
        (screen.*exit)();
        EXPECT_EQ(screen.statusText(0), "");
        EXPECT_EQ(screen.statusText(1), "");
    }
    QStringList filters;
    screen.Hooks.ApplyPartsFilter = [&](const QString& f) { filters << "parts: " + f; };
    screen.Hooks.ApplyLaborFilter = [&](const QString& f) { filters << "labor: " + f; };
    // Each Enter step passes its filter text to its own hook, parts first and then labor.
    screen.MaterialsEnter();
    screen.LaborRatesEnter();
    EXPECT_EQ(filters, QStringList({"parts: NOT DELETEDX", "labor: NOT DELETEDX"}));
}

TEST_F(MainWindowWithData, TabMovesTheFocusOnlyInTheGridsAndOnTheDataEntryTabs)
{
    KeyboardHook hook(screen);
    // Pointers to the eight bool members, so the loops can clear all of them and set one at a
    // time.
    bool data::MainState::*flags[] = {
        &data::MainState::CustomersTabActive,   &data::MainState::MyCompanyTabActive,
        &data::MainState::BidDocumentTabActive, &data::MainState::EstimateGridFocused,
        &data::MainState::PartsGridFocused,     &data::MainState::LaborGridFocused,
        &data::MainState::AssemblyGridFocused,  &data::MainState::OtherGridFocused};
    auto clearAll = [&] {
        for (auto flag : flags)
            screen.State.*flag = false;
    };
    for (int key : {int(Qt::Key_Tab), int(Qt::Key_Backtab)}) {
        clearAll();
        // With every flag clear, Tab and Backtab are stopped. With any single flag set, they pass
        // on to the receiver.
        EXPECT_TRUE(hook.keyDown(key, screen.Estimate)) << "no flag set: the key is stopped";
        for (auto flag : flags) {
            clearAll();
            screen.State.*flag = true;
            EXPECT_FALSE(hook.keyDown(key, screen.EstimateGrid));
        }
    }
    clearAll();
    // With no flags set, these other keys are never stopped.
    for (int key : {int(Qt::Key_A), int(Qt::Key_Return), int(Qt::Key_Delete)})
        EXPECT_FALSE(hook.keyDown(key, screen.EstimateGrid)) << key;
}

TEST_F(MainWindowWithData, F2PutsTheEstimateItemIntoTheAssemblyOnlyWhileAnAssemblyIsShown)
{
    int added = 0;
    screen.Hooks.AddEstimateItemToAssembly = [&] { ++added; };
    // A two-item display choice named PartsSelection is placed on the Materials page. Index 1 is
    // "Assembly".
    auto* display = new widgets::RadioGroup("Display", screen.Materials);
    display->setObjectName("PartsSelection");
    display->setItems({"All", "Assembly"});
    KeyboardHook hook(screen);
    const struct {
        QWidget* tab;
        bool gridFocused;
        int display;
        int added;
    } cases[] = {
        {screen.Estimate, true, 1, 1},
        {screen.Estimate, true, 0, 0}, // "All": nothing goes into an assembly
        {screen.Estimate, false, 1, 0},
        {screen.Materials, true, 1, 0},
    };
    // Only the first case adds the item: the Estimate tab, with the grid focused and "Assembly"
    // shown. Changing any one of these three gives 0.
    for (const auto& c : cases) {
        added = 0;
        screen.TabControl->setCurrentWidget(c.tab);
        screen.State.EstimateGridFocused = c.gridFocused;
        display->setItemIndex(c.display);
        EXPECT_FALSE(hook.keyDown(Qt::Key_F2, screen.EstimateGrid)); // the grid still gets F2
        EXPECT_EQ(added, c.added) << c.tab->objectName().toStdString() << c.gridFocused << c.display;
    }
}

TEST_F(MainWindowWithData, InsertAddsOnlyFromThePartsAndLaborGridsAndIsAlwaysStopped)
{
    data.PartsTable.open();
    data.PartsTable3.open();
    data.LaborTable.open();
    data.LaborTable3.open();
    // A labor item is priced by the current rate; without one none is added.
    data.RatesTable.open();
    screen.State.NewRowExpected[RecordKind::LaborRates] = true;
    data.RatesTable.append();
    data.RatesTable.setInteger("RATEID", 3);
    data.RatesTable.post();
    KeyboardHook hook(screen);
    const struct {
        QWidget* tab;
        QWidget* receiver;
        int parts, labor;
    } cases[] = {
        {screen.Materials, screen.AssyGrid1, 0, 0},      {screen.Materials, screen.LaborItemGrid, 0, 0},
        {screen.Materials, screen.PartsGrid, 1, 0},      {screen.LaborRates, screen.PartsGrid, 1, 0},
        {screen.LaborRates, screen.LaborItemGrid, 1, 1}, {screen.LaborRates, screen.AssyGrid2, 1, 1},
    };
    // The cases run in order against the same tables, so the expected parts and labor counts are
    // running totals.
    for (const auto& c : cases) {
        screen.TabControl->setCurrentWidget(c.tab);
        // Insert is stopped for every receiver, whether or not it adds a row.
        EXPECT_TRUE(hook.keyDown(Qt::Key_Insert, c.receiver));
        // A new row Insert began is written with the code typed into it.
        if (data.PartsTable.state() == dataset::TableComponent::State::Insert)
            storeNewRow(screen.PartsGrid, data.PartsTable, "P-1");
        if (data.LaborTable.state() == dataset::TableComponent::State::Insert)
            storeNewRow(screen.LaborItemGrid, data.LaborTable, "L-1");
        EXPECT_EQ(data.PartsTable.recordCount(), c.parts) << c.receiver->objectName().toStdString();
        EXPECT_EQ(data.LaborTable.recordCount(), c.labor) << c.receiver->objectName().toStdString();
        EXPECT_FALSE(screen.State.BusyGuard);
    }
    // Adding a labor item also made it the current labor item.
    EXPECT_NE(screen.State.CurrentIds[RecordKind::LaborItems], 0);
}

TEST(KeyboardHookLifetime, TheHookExistsOnlyWhileTheMainWindowIsActive)
{
    TMainScreen screen;
    auto* hook = static_cast<KeyboardHook*>(screen.KeyboardHook);
    // Activation installs the hook and deactivation removes it. Both are checked through the same
    // hook object the screen owns.
    screen.FormActivate();
    EXPECT_TRUE(hook->installed());
    screen.FormDeactivate();
    EXPECT_FALSE(hook->installed());
}

TEST_F(MainWindowWithData, MyCompanyBoxesStoreUpperCaseAndHoldTheFieldSizes)
{
    data.MyCompanyTable.open();
    screen.TabControl->setCurrentWidget(screen.MySelf);
    auto edit = [&](const char* name) { return screen.findChild<QLineEdit*>(name); };
    edit("DBEdit11")->insert("k1a 0b1");
    edit("DBEdit22")->insert("on");
    screen.MySelfExit();
    // The postal and state boxes store their text upper-cased. The fields are read back with
    // trimmed() because stored text may be padded.
    EXPECT_EQ(data.MyCompanyTable.text("MYPOSTAL").trimmed(), "K1A 0B1");
    EXPECT_EQ(data.MyCompanyTable.text("MYSTATE").trimmed(), "ON");
    // Each box's maximum length matches the size of the field it stores.
    EXPECT_EQ(edit("DBEdit15")->maxLength(), 100);
    EXPECT_EQ(edit("DBEdit45")->maxLength(), 20);

    // With no id nothing is noted.
    screen.State.TrackingOn = true;
    // Tracking is on but the id is 0, so typing must not add an entry to the change list.
    screen.State.MyCompanyId = 0;
    edit("DBEdit16")->insert("555-0100");
    EXPECT_TRUE(screen.State.ChangeLists[RecordKind::MyCompany].isEmpty());
}

TEST(HelpTopics, EveryTopicTheProgramOpensShipsAndTheContentsLinkThemAll)
{
    const QDir folder(QString::fromLocal8Bit(qgetenv("COSTREL_TEST_SOURCE_DIR")) + "/help");
    const QStringList topics{"Table_of_contents.htm",
                             "Tutorial.htm",
                             "Customers_tab.htm",
                             "Estimate_tab.htm",
                             "Parts_and_materials_tab.htm",
                             "Labor_rates_tab.htm",
                             "Bid_contents_tab.htm",
                             "Bid_document_tab.htm",
                             "My_company_tab.htm",
                             "Utilities_tab.htm",
                             "Assy_insertion.htm",
                             "Backup_config.htm",
                             "Custom_parts.htm",
                             "Database_management.htm",
                             "Edit_notes.htm",
                             "Email_config.htm",
                             "Empty_database.htm",
                             "Estimate_fields.htm",
                             "Import_from_QB.htm",
                             "Import_from_excel.htm",
                             "Section_field.htm",
                             "Send_bid_by_email.htm",
                             "Setup_bid_document_format.htm",
                             "Setup_general.htm",
                             "Setup_quickbooks.htm",
                             "Sort_orders.htm",
                             "Sync_with_cloud.htm",
                             "Work_orders.htm"};
    QFile contents(folder.filePath("Table_of_contents.htm"));
    ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
    const QString index = QString::fromUtf8(contents.readAll());
    for (const QString& topic : topics) {
        QFile page(folder.filePath(topic));
        // A missing page stops the test here, so later topics are checked only after it exists.
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << topic.toStdString();
        const QString html = QString::fromUtf8(page.readAll());
        EXPECT_TRUE(html.contains("<title>") && html.contains("<h1>")) << topic.toStdString();
        EXPECT_TRUE(html.contains("href=\"Table_of_contents.htm\"")) << topic.toStdString();
        // Every topic except the contents page must be linked from the contents page.
        EXPECT_TRUE(index.contains("href=\"" + topic + "\"") || topic == "Table_of_contents.htm")
            << topic.toStdString();
    }
}

} // namespace
} // namespace costrel::core
