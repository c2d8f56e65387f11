#include "core/grid_painting.h"
#include "core/help_topics.h"
#include "core/keyboard_hook.h"
#include "core/main_screen.h"
#include "core/my_company_page.h"
#include "core/tab_switching.h"
#include "core/window_layout.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "platform/os/app_paths.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/db_grid.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace costrel::core {
namespace {

using data::MainPage;
using data::RecordKind;

TEST(WindowLayout, MinimumSizeAndPanelRules)
{
    EXPECT_EQ(BoundedWindowSize({500, 400}), QSize(890, 600));
    EXPECT_EQ(BoundedWindowSize({1000, 612}), QSize(1000, 612));
    EXPECT_EQ(EstimatePanelHeight(900, 820), 626);
    EXPECT_EQ(EstimatePanelHeight(899, 800), 606);
    EXPECT_EQ(CatalogPanelWidth(850), 563);
    EXPECT_EQ(CatalogPanelWidth(1200), 600);
    EXPECT_EQ(OtherItemsPanelWidth(1200), 490);
    EXPECT_EQ(CatalogGridPlacementFor(500, false).top, 16);
    EXPECT_EQ(CatalogGridPlacementFor(500, false).height - CatalogGridPlacementFor(500, true).height, 32);
    EXPECT_EQ(StatusPanelWidth(771), 380);
}

TEST(WindowLayout, CostBasisChoiceColumnsByWidth)
{
    struct Case {
        int width, columns, height;
    } cases[] = {{320, 3, 145}, {321, 4, 120}, {390, 4, 120}, {391, 5, 100}};
    for (const Case& c : cases) {
        EXPECT_EQ(CostBasisShapeFor(c.width).columns, c.columns) << c.width;
        EXPECT_EQ(CostBasisShapeFor(c.width).height, c.height) << c.width;
    }
}

TEST(WindowLayout, FillColumnTakesWhatTheOthersLeave)
{
    EXPECT_EQ(FillColumnWidth(800, {47, 31, 0, 60}, 48), 800 - 138 - 48);
    // Widening another column narrows the fill column by the same amount.
    EXPECT_EQ(FillColumnWidth(800, {47, 41, 0, 60}, 48), 800 - 148 - 48);
    EXPECT_EQ(FillColumnWidth(100, {90, 60}, 35), MinimumFillWidth);
}

TEST(MainWindow, AWindowDraggedSmallSpringsBack)
{
    TMainScreen screen;
    screen.show();
    screen.resize(500, 400);
    QApplication::processEvents();
    EXPECT_GE(screen.width(), 890);
    EXPECT_GE(screen.height(), 600);
    // The estimate grid's Description fills what the other columns leave.
    int others = 0;
    for (int c = 0; c < 17; ++c)
        if (c != 7)
            others += screen.EstimateGrid->columnWidth(c);
    EXPECT_EQ(screen.EstimateGrid->columnWidth(7),
              FillColumnWidth(screen.EstimateGrid->width(), {others}, 48));
}

TEST(SelectionCaption, Texts)
{
    EXPECT_EQ(SelectionCaption(false, "CWXData", "", "", ""), "CWXData:  No estimate");
    EXPECT_EQ(SelectionCaption(false, "CWXData", "Barn roof", "", ""), "CWXData:  Barn roof estimate");
    EXPECT_EQ(SelectionCaption(true, "CWXData", "Barn roof", "", "Harrow"), "No existing bid for Harrow");
    EXPECT_EQ(SelectionCaption(true, "CWXData", "", "Spring", "Harrow"), "Spring bid for Harrow");
}

TEST(GridPainting, BandsAndBlankLengthCells)
{
    EXPECT_EQ(BandColor(0, 20, Qt::red, Qt::blue), QColor(Qt::red)); // first row under the titles
    EXPECT_EQ(BandColor(20, 20, Qt::red, Qt::blue), QColor(Qt::blue));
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
        data::createDataDatabase(folder.path());
        data.CostrelDatabase.setFolder(folder.path());
        screen.AttachData(&data);
        screen.State.DatabaseOpen = true;
        screen.State.StartupDone = true;
        screen.State.DataAliasName = "CWXData";
    }

    test::TempFolder folder;
    data::TEstimateData data;
    TMainScreen screen;
};

TEST_F(MainWindowWithData, SelectingTheActiveTabAgainRunsNothing)
{
    int counted = 0;
    screen.Hooks.CountCustomers = [&](bool) { ++counted; };
    screen.TabControl->setCurrentIndex(0);
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(screen.State.CustomersTabActive);
    EXPECT_EQ(screen.State.ActivePage, MainPage::Customers);
    screen.TabControl->setCurrentIndex(0);
    EXPECT_EQ(counted, 1);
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
    auto* search = new QLineEdit(screen.Materials);
    search->setObjectName("PartCode");
    screen.show();
    QApplication::processEvents();

    screen.PartsGrid->setFocus();
    QKeyEvent insert(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    QApplication::sendEvent(screen.PartsGrid, &insert);
    EXPECT_EQ(data.PartsTable.recordCount(), 1);
    EXPECT_NE(screen.State.CurrentIds[RecordKind::Parts], 0);
    EXPECT_FALSE(screen.State.BusyGuard);

    search->setFocus();
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Insert, Qt::NoModifier);
    EXPECT_TRUE(hook.keyDown(Qt::Key_Insert, search));
    QApplication::sendEvent(search, &again);
    EXPECT_EQ(data.PartsTable.recordCount(), 1);
    hook.remove();
}

TEST_F(MainWindowWithData, APerItemEstimateRowPaintsThreeBlankLengthCellsInTheBandColour)
{
    screen.GridColors.Estimate1 = QColor(0xFF, 0xEE, 0xCC);
    data.EstimateTable.open();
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
        image.fill(Qt::green);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(screen.EstimateGrid->viewport());
        option.rect = QRect(0, 0, 60, 20);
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

TEST_F(MainWindowWithData, MyCompanyGetsItsSingleRecordAndTheTabNotesEdits)
{
    data.MyCompanyTable.open();
    screen.State.TrackingOn = true;
    screen.TabControl->setCurrentWidget(screen.MySelf);
    ASSERT_FALSE(data.MyCompanyTable.isEmpty());
    EXPECT_NE(screen.State.MyCompanyId, 0);
    EXPECT_EQ(data.MyCompanyTable.integer("CID"), screen.State.MyCompanyId);
    EXPECT_FALSE(EnsureMyCompanyRecord(data, screen.State));

    auto* name = screen.findChild<QLineEdit*>("DBEdit15");
    auto* state = screen.findChild<QLineEdit*>("DBEdit22");
    ASSERT_TRUE(name && state);
    name->insert("Marlow Electric"); // as typed
    ASSERT_EQ(screen.State.ActivePage, MainPage::MySelf);
    ASSERT_TRUE(screen.Changes);
    state->insert("on");
    EXPECT_EQ(state->text(), "ON");
    EXPECT_EQ(screen.State.ChangeLists[RecordKind::MyCompany], QList<std::int64_t>{screen.State.MyCompanyId});
    screen.MySelfExit();
    EXPECT_EQ(screen.State.OwnCompanyName, "Marlow Electric");
}

class RecordingHelp : public os::HelpSink {
public:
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
    os::installHelpSink(nullptr);
    EXPECT_EQ(help.pages, QStringList({"Labor_rates_tab.htm", "Parts_and_materials_tab.htm",
                                       "Table_of_contents.htm", "Tutorial.htm"}));

    const QDir folder(QString::fromLocal8Bit(qgetenv("COSTREL_TEST_SOURCE_DIR")) + "/help");
    QStringList pages{ContentsHelpPage, TutorialHelpPage};
    for (int tab = 0; tab < 8; ++tab)
        pages << TabHelpPage(tab);
    for (const QString& page : pages)
        EXPECT_TRUE(folder.exists(page)) << page.toStdString();
}

} // namespace
} // namespace costrel::core
