// The counts on the status bar and the assembly bars follow every add, duplicate, remove and undo
// done with the tabs' own buttons, on a new database in a started program.
#include "core/main_screen.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "program_fixture.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "window_steps.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace costrel;
using widgets::NavigateButton;

namespace {

using test::settle;
using test::waitFor;

// Notes each focus-in of a control, as a control's own enter step sees it.
class FocusLog : public QObject {
public:
    FocusLog(QWidget* control, QStringList& steps) : control_(control), steps_(steps)
    {
        control->installEventFilter(this);
    }
    ~FocusLog() override { control_->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            steps_ << control_->objectName() + QStringLiteral(" focused");
        return false;
    }

private:
    QWidget* control_;
    QStringList& steps_;
};

// Names every widget painted while it is on, in the order painted.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    bool on = false;
    QStringList painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (on && event->type() == QEvent::Paint)
            painted << (watched->objectName().isEmpty()
                            ? QString::fromLatin1(watched->metaObject()->className())
                            : watched->objectName());
        return false;
    }
};

class StatusCounts : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.resize(890, 612);
        screen.show();
        ASSERT_TRUE(waitFor([&] { return screen.State.TrackingOn; }));
        settle();
    }

    void clickTab(QWidget* page) { test::clickTab(screen, page); }

    template <typename T = QPushButton> T* find(const char* name)
    {
        T* widget = screen.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    void press(const char* name)
    {
        if (QPushButton* button = find(name)) {
            EXPECT_TRUE(button->isEnabled()) << name;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        settle();
    }

    void plus(const char* navigator)
    {
        if (auto* nav = find<widgets::DBNavigator>(navigator))
            QTest::mouseClick(nav->button(NavigateButton::Insert), Qt::LeftButton);
        settle();
    }

    // "+", then the keys into whatever has the focus (the new row's first cell, the name box) and
    // Return, which stores the new record.
    void plusTyped(const char* navigator, const QString& keys)
    {
        plus(navigator);
        for (const QChar ch : keys + QLatin1Char('\r')) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr) << navigator;
            if (ch == u'\r')
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::keyClicks(target, QString(ch));
            settle();
        }
    }

    // Keys one by one to whatever has the focus, as a keyboard delivers them.
    void typeKeys(const QString& keys)
    {
        for (const QChar ch : keys) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            QTest::keyClicks(target, QString(ch));
            settle();
        }
    }

    void type(const char* editName, const QString& text)
    {
        if (auto* edit = find<QLineEdit>(editName)) {
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(edit, text);
        }
        settle();
    }

    std::string status(int panel)
    {
        return find<QLabel>(panel ? "StatusPanel1" : "StatusPanel0")->text().toStdString();
    }
    // A bar's text whole: as shown, or as its hint when the bar is too narrow for it.
    std::string bar(const char* name)
    {
        const QLabel* label = find<QLabel>(name);
        return (label->toolTip().isEmpty() ? label->text() : label->toolTip()).toStdString();
    }

    void countThroughButtons(const struct CatalogList& list);

    test::ScopedHome home;
    test::ProgramRun run;
    core::TMainScreen& screen = run.screen;
    test::MessageRecorder boxes;
};

TEST_F(StatusCounts, LaborRatesAreCountedAfterAddAndRemove)
{
    clickTab(screen.LaborRates);
    plus("RateNavigator"); // a new rate not typed into is not counted
    EXPECT_EQ(status(1), "0 labor rates");
    plusTyped("RateNavigator", "40");
    EXPECT_EQ(status(1), "1 labor rates");
    plusTyped("RateNavigator", "45");
    EXPECT_EQ(status(1), "2 labor rates");
    press("DeleteRate");
    EXPECT_EQ(status(1), "1 labor rates");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// A sheet is entered before the control that takes the focus runs its own enter step: the parts
// grid, taking the focus straight from a control of another tab, sees its focus arrive after the
// parts sheet's enter step has set the list's filter.
TEST_F(StatusCounts, TheSheetIsEnteredBeforeTheGridThatTakesTheFocus)
{
    clickTab(screen.Materials);
    QTest::mouseClick(screen.PartsGrid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    clickTab(screen.Customers);
    auto* name = find<QLineEdit>("CustName");
    QTest::mouseClick(name, Qt::LeftButton);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), name);

    QStringList steps;
    auto sheetEnter = screen.Hooks.ApplyPartsFilter;
    screen.Hooks.ApplyPartsFilter = [&](const QString& filter) {
        steps << "sheet entered";
        sheetEnter(filter);
    };
    FocusLog grid(screen.PartsGrid, steps);
    clickTab(screen.Materials); // the focus goes back to the grid the sheet had it in
    EXPECT_EQ(QApplication::focusWidget(), screen.PartsGrid);
    EXPECT_EQ(steps, QStringList({"sheet entered", "PartsGrid focused"}));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// The buttons of a catalog list and the noun of its count.
struct CatalogList {
    QWidget* core::TMainScreen::*sheet;
    const char *navigator, *duplicate, *remove, *phrase, *find, *undo, *noun;
};

// Three adds, a duplicate, two removals and a find undone, each followed by the count of the list.
void StatusCounts::countThroughButtons(const CatalogList& list)
{
    auto counted = [&list](int n) {
        return QStringLiteral("%1 %2, 0 assy items.").arg(n).arg(list.noun).toStdString();
    };
    for (int n = 1; n <= 3; ++n) {
        plusTyped(list.navigator, QStringLiteral("c%1").arg(n));
        EXPECT_EQ(status(1), counted(n));
    }
    press(list.duplicate);
    EXPECT_EQ(status(1), counted(4));
    press(list.remove);
    EXPECT_EQ(status(1), counted(3));
    press(list.remove);
    EXPECT_EQ(status(1), counted(2));
    type(list.phrase, "zz-nothing");
    press(list.find);
    press(list.undo);
    EXPECT_EQ(status(1), counted(2));
    // Leaving and entering the tab shows the same count.
    clickTab(screen.Customers);
    clickTab(screen.*list.sheet);
    EXPECT_EQ(status(1), counted(2));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(StatusCounts, LaborItemsAreCountedAfterAddDuplicateRemoveAndUndo)
{
    clickTab(screen.LaborRates);
    plusTyped("RateNavigator", "40");
    countThroughButtons({&core::TMainScreen::LaborRates, "LaborNavigator", "DupLaborItem", "DeleteLaborItem",
                         "LaborCode", "LookUpLabor", "ClearLaborFilter", "labor items"});
}

TEST_F(StatusCounts, PartsAndAssembliesAreCountedAfterAddDuplicateRemoveAndUndo)
{
    clickTab(screen.Materials);
    countThroughButtons({&core::TMainScreen::Materials, "PartsNavigator", "DupPart", "DeletePart", "PartCode",
                         "LookUpPart", "ClearPartsFilter", "part & material items"});

    plusTyped("AssyNavigator1", "a1");
    EXPECT_EQ(status(1), "2 part & material items, 1 assy items.");
    press("DupAssy"); // the duplicate reports itself; "Undo" of the find shows the counts again
    EXPECT_EQ(status(1), "A1 duplicated");
    press("ClearPartsFilter");
    EXPECT_EQ(status(1), "2 part & material items, 2 assy items.");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
    boxes.answerNext(widgets::MessageButton::Ok); // "Remove ... assembly"
    press("DeleteAssy1");
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(status(1), "2 part & material items, 1 assy items.");
}

// A find that matches changes the list, its caption and the status bar, and the window paints them
// together once the click is handled: nothing is painted while the list is half-way through its
// change, and no paint of the status bar alone comes first.
TEST_F(StatusCounts, AFindPaintsTheWindowOnceWhenItsListHasChanged)
{
    clickTab(screen.Materials);
    for (const char* code : {"c1", "c2", "d1"})
        plusTyped("PartsNavigator", code);
    ASSERT_EQ(status(1), "3 part & material items, 0 assy items.");
    type("PartCode", "c2");
    PaintLog log;
    log.on = true;
    QTest::mouseClick(find("LookUpPart"), Qt::LeftButton); // the button paints itself pressed and let go
    for (const char* changed : {"StatusPanel1", "PartsGrid", "qt_scrollarea_viewport"})
        EXPECT_FALSE(log.painted.contains(changed))
            << changed << ": " << log.painted.join(u' ').toStdString();
    settle();
    log.on = false;
    EXPECT_EQ(screen.PartsGrid->model()->rowCount(), 1);
    EXPECT_EQ(screen.MaterialsPanel->title(), "Part and material items matching find");
    EXPECT_EQ(status(1), "");
    EXPECT_TRUE(log.painted.contains("StatusPanel1")) << log.painted.join(u' ').toStdString();
    EXPECT_TRUE(log.painted.contains("qt_scrollarea_viewport")) << log.painted.join(u' ').toStdString();

    // A find that matches nothing says so at once, and leaves the list as it was.
    type("PartCode", "zz");
    log.painted.clear();
    log.on = true;
    QTest::mouseClick(find("LookUpPart"), Qt::LeftButton);
    log.on = false;
    EXPECT_EQ(status(1), "No matches found");
    EXPECT_TRUE(log.painted.contains("StatusPanel1")) << log.painted.join(u' ').toStdString();
    EXPECT_EQ(screen.PartsGrid->model()->rowCount(), 1);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

TEST_F(StatusCounts, TheAssemblyBarsFollowTheAssembliesAddedAndRemoved)
{
    const char* const bars[] = {"AssyStatusBar1", "AssyStatusBar2", "AssyStatusBar3", "AssyStatusBar4"};
    clickTab(screen.Materials);
    plusTyped("PartsNavigator", "p1");
    EXPECT_EQ(bar("AssyStatusBar3"), "");
    plusTyped("AssyNavigator1", "a1");
    EXPECT_EQ(bar("AssyStatusBar3"), "0 part & material items in  assembly");
    EXPECT_EQ(bar("AssyStatusBar4"), "0 labor items in  assembly");
    boxes.answerNext(widgets::MessageButton::Ok); // "Remove ... assembly"
    press("DeleteAssy1");
    EXPECT_EQ(boxes.shown().size(), 1);
    for (const char* name : bars)
        EXPECT_EQ(bar(name), "") << name;

    // An assembly left without code and description goes when the list shows all assemblies again,
    // as entering the other catalog tab does; the bars go with it.
    plus("AssyNavigator1");
    EXPECT_EQ(bar("AssyStatusBar1"), "0 part & material items in  assembly");
    clickTab(screen.LaborRates);
    for (const char* name : bars)
        EXPECT_EQ(bar(name), "") << name;
}

TEST_F(StatusCounts, CustomersAreCountedAfterAddAndRemove)
{
    clickTab(screen.Customers);
    const int before = QString::fromStdString(status(0)).section(' ', 0, 0).toInt();
    plusTyped("CustomerNavigator", "Alder Homes");
    EXPECT_EQ(status(0), QStringLiteral("%1 total customers").arg(before + 1).toStdString());
    EXPECT_EQ(status(1), QStringLiteral("%1 active customers").arg(before + 1).toStdString());
    plusTyped("CustomerNavigator", "Birch Builders");
    EXPECT_EQ(status(0), QStringLiteral("%1 total customers").arg(before + 2).toStdString());
    press("CustomerDelete");
    EXPECT_EQ(status(0), QStringLiteral("%1 total customers").arg(before + 1).toStdString());
    EXPECT_EQ(status(1), QStringLiteral("%1 active customers").arg(before + 1).toStdString());
}

TEST_F(StatusCounts, OtherItemsAndBidsAreCountedAfterAddDuplicateAndRemove)
{
    clickTab(screen.BidContents);
    const int before = QString::fromStdString(status(1)).section(' ', 0, 0).toInt();
    plusTyped("OtherNavigator", "Crane");
    EXPECT_EQ(status(1), QStringLiteral("%1 other items").arg(before + 1).toStdString());
    press("DupOtherItem");
    EXPECT_EQ(status(1), QStringLiteral("%1 other items").arg(before + 2).toStdString());
    press("DeleteOtherItem");
    EXPECT_EQ(status(1), QStringLiteral("%1 other items").arg(before + 1).toStdString());

    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();

    clickTab(screen.Customers); // a bid is made for a customer
    plusTyped("CustomerNavigator", "Alder Homes");
    clickTab(screen.BidContents);
    const int bids = QString::fromStdString(status(0)).section(' ', 0, 0).toInt();
    plusTyped("BidNavigator", "Spring");
    EXPECT_EQ(status(0).rfind(QStringLiteral("%1 bids").arg(bids + 1).toStdString(), 0), 0u) << status(0);
    boxes.answerNext(widgets::MessageButton::Ok); // "Permanently remove ... bid ?"
    press("DeleteBid");
    EXPECT_EQ(status(0).rfind(QStringLiteral("%1 bids").arg(bids).toStdString(), 0), 0u) << status(0);
    EXPECT_EQ(boxes.shown().size(), 1);
}

// A customer's first bid counts as soon as "+" has stored it, and so does each one after it, whatever
// is typed in it and however its row is left: Return, a click in another list, a tab change.
TEST_F(StatusCounts, ACustomersBidsAreCountedAsPlusStoresThem)
{
    clickTab(screen.Customers);
    plusTyped("CustomerNavigator", "Alder Homes");
    clickTab(screen.BidContents);
    ASSERT_EQ(status(0).rfind("0 bids", 0), 0u) << status(0);

    plus("BidNavigator");
    EXPECT_EQ(status(0).rfind("1 bids", 0), 0u) << "a bid + stored: " << status(0);
    clickTab(screen.Utilities);
    clickTab(screen.BidContents);
    EXPECT_EQ(status(0).rfind("1 bids", 0), 0u) << status(0);

    plus("BidNavigator");
    typeKeys("Spring");
    auto* others = find<widgets::DBGrid>("OtherGrid");
    QTest::mouseClick(others->viewport(), Qt::LeftButton, {}, QPoint(8, 8)); // the row is left
    settle();
    EXPECT_EQ(status(0).rfind("2 bids", 0), 0u) << status(0);

    plus("BidNavigator");
    typeKeys("Fall");
    clickTab(screen.Utilities);
    clickTab(screen.BidContents);
    EXPECT_EQ(status(0).rfind("3 bids", 0), 0u) << status(0);
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

// "Pack and re-index" on the Utilities tab says in the status bar that it completed.
TEST_F(StatusCounts, APackAndReindexSaysItCompleted)
{
    clickTab(screen.Utilities);
    press("ReIndexDb");
    EXPECT_TRUE(waitFor([&] { return status(1) == "Pack and re-index completed"; })) << status(1);
    EXPECT_EQ(status(0), "");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'\n').toStdString();
}

} // namespace
