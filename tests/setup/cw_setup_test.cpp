// The setup dialog over a started program: what opening stores, the remembered tab, the colours,
// the section rule, the backup settings, and pictures of its pages.
#include "catalog/catalog_page.h"
#include "core/program_fixture.h"
#include "data/record_stamping.h"
#include "exchange/drive_space.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/radio_group.h"
#include "setup/colour_settings.h"
#include "setup/cw_setup.h"
#include "setup/wrapping_tab_row.h"
#include "support/message_recorder.h"
#include "support/shots_folder.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace costrel;
using costrel::setup::TCWSetup;
using costrel::test::ProgramRun;

namespace {

// The home folder is declared first, so it is set up before the program starts and removed only
// after the run and dialog are gone. The dialog is declared after the run, so it is destroyed
// before the screen its context was taken from.
struct OpenSetup {
    test::ScopedHome home;
    std::unique_ptr<ProgramRun> run = std::make_unique<ProgramRun>();
    std::unique_ptr<TCWSetup> dialog;
    OpenSetup()
    {
        run->start();
        // The dialog is built only after start(), because its context is read from run->screen.
        dialog = std::make_unique<TCWSetup>(core::SetupContextFor(run->screen));
    }
    // With no tab given, PrepareToShow chooses the page. The remembered-tab test below shows that
    // this is the tab stored in LastSetupTab.
    void open(QWidget* tab = nullptr)
    {
        dialog->PrepareToShow(tab);
        dialog->show();
    }
    data::MainState& state() { return run->screen.State; }
    QTabWidget* tabs() { return dialog->findChild<QTabWidget*>("GeneralSetupTabs"); }
    // This looks for a descendant of the dialog by object name and type. It gives null when no
    // child of that type has that name, so a renamed control makes the test crash rather than
    // pass.
    template <typename T> T* control(const char* name) { return dialog->findChild<T*>(name); }
};

using Snapshot = std::map<QString, std::vector<std::vector<QVariant>>>;

// Copies every row of five settings tables, keyed by table name, so two copies can be compared
// value by value. A table that was closed is opened only for the read and closed again, so taking
// a snapshot does not change which tables are open.
Snapshot snapshot(data::TEstimateData& d)
{
    Snapshot out;
    for (dataset::TableComponent* table :
         {&d.ParamsTable, &d.QBSetupTable, &d.ETable, &d.FieldsTable, &d.CostFieldsTable}) {
        const bool wasOpen = table->isOpen();
        if (!wasOpen)
            table->open();
        // The rows are refreshed before reading, so the copy shows what is stored and not a stale
        // cursor.
        table->refresh();
        // operator[] creates the entry even for a table with no rows, so an empty table still
        // appears and is compared.
        auto& rows = out[table->tableName()];
        for (int row = 0; row < table->rowCount(); ++row)
            rows.push_back(table->rowValues(row));
        if (!wasOpen)
            table->close();
    }
    return out;
}

} // namespace

// Opening and closing the dialog must leave the five tables exactly as they were. The one
// allowance is the e-mail flags, which the dialog writes back as its boxes show them.
TEST(SetupDialog, OpeningAndClosingStoresNothing)
{
    OpenSetup s;
    Snapshot before = snapshot(s.run->data);
    // But the e-mail choices, written back as their boxes show them (a new record's blanks as unticked).
    dataset::TableComponent& mail = s.run->data.ETable;
    // In each row, EMAILUO and EMAILUA are replaced by their bool value. A blank becomes false and
    // a set flag becomes true, which matches what unticked and ticked boxes write back. fieldIndex
    // is used as a position in the row's value vector, and at() throws if that position is past
    // the row's end.
    for (auto& row : before[mail.tableName()])
        for (const char* field : {"EMAILUO", "EMAILUA"}) {
            QVariant& value = row.at(static_cast<size_t>(mail.fieldIndex(QString::fromLatin1(field))));
            value = QVariant(value.toBool());
        }
    s.open();
    EXPECT_TRUE(s.dialog->SetupOpen());
    s.dialog->close();
    EXPECT_FALSE(s.dialog->SetupOpen());
    // The map comparison checks every table name, the row count and each value.
    EXPECT_EQ(snapshot(s.run->data), before);
}

// Empties the two field tables and checks that opening the dialog creates exactly one record in
// each, filled with the defaults asserted below.
TEST(SetupDialog, TheOpeningCreatesTheMissingSettingsRecords)
{
    OpenSetup s;
    data::TEstimateData& d = s.run->data;
    for (dataset::TableComponent* table : {&d.FieldsTable, &d.CostFieldsTable}) {
        if (!table->isOpen())
            table->open();
        data::DeleteAllRecords(s.state(), *table, false);
        // Each table is closed after emptying, so the dialog opens it itself.
        table->close();
    }
    s.open();
    s.dialog->close();
    d.FieldsTable.open();
    ASSERT_EQ(d.FieldsTable.recordCount(), 1);
    d.FieldsTable.first();
    EXPECT_TRUE(d.FieldsTable.boolean("WINDOWS"));
    EXPECT_FALSE(d.FieldsTable.boolean("F3TYPE"));
    EXPECT_EQ(s.control<QComboBox>("Field3")->currentText(), "Do not use");
    d.CostFieldsTable.open();
    ASSERT_EQ(d.CostFieldsTable.recordCount(), 1);
    d.CostFieldsTable.first();
    EXPECT_EQ(d.CostFieldsTable.text("COSTBASIS1"), "Per sq yard");
    EXPECT_EQ(d.CostFieldsTable.text("COSTBAS10"), "Per gallon");
}

// Index 8 is Backup, which is "Auto backup" in the caption list below. Index 4 is CostBasis,
// "Parts / materials cost basis".
TEST(SetupDialog, TheTabIsRememberedExceptTheOrganizationId)
{
    OpenSetup s;
    EXPECT_EQ(s.state().LastSetupTab, 8); // no "CWSUI" yet
    s.open();
    EXPECT_EQ(s.tabs()->currentIndex(), TCWSetup::Backup);
    s.tabs()->setCurrentIndex(TCWSetup::CostBasis);
    s.dialog->close();
    EXPECT_EQ(s.state().LastSetupTab, 4);
    s.open();
    EXPECT_EQ(s.tabs()->currentIndex(), TCWSetup::CostBasis);
    // The Organization ID page is the last tab, index 9. Closing on it leaves the stored tab at 4,
    // so that page is never remembered.
    s.tabs()->setCurrentWidget(s.dialog->OrgIDTab());
    s.dialog->close();
    EXPECT_EQ(s.state().LastSetupTab, 4);
    // A page passed to open wins over the remembered tab.
    s.open(s.dialog->page(TCWSetup::EstimateFields));
    EXPECT_EQ(s.tabs()->currentIndex(), TCWSetup::EstimateFields);
    s.dialog->close();
    QStringList captions;
    for (int i = 0; i < s.tabs()->count(); ++i)
        captions << s.tabs()->tabText(i);
    EXPECT_EQ(captions, (QStringList{"General", "Estimate fields", "Estimate Section field update",
                                     "Estimate / W. O. report sort order", "Parts / materials cost basis",
                                     "E-Mail", "QuickBooks", "Colors", "Auto backup", "Organization ID"}));
}

// Before the dialog is shown, a new help level reaches only the in-memory state. Once it is open,
// each change is also written to the TAX option at once.
TEST(SetupDialog, TheHelpLevelIsStoredAtOnceOnlyWhileOpen)
{
    OpenSetup s;
    auto* level = s.control<widgets::RadioGroup>("HelpLevelSelection");
    const int storedBefore = s.run->options().TAX;
    // Picks an index other than the stored one (1, or 0 when 1 is stored), so the change is a real
    // change that the check could catch.
    level->setItemIndex(storedBefore == 1 ? 0 : 1);
    EXPECT_EQ(s.run->options().TAX, storedBefore);
    EXPECT_EQ(s.state().HelpLevel, level->itemIndex());
    s.open();
    level->setItemIndex(0);
    EXPECT_EQ(s.run->options().TAX, 0);
    // After level 0 is chosen, the application property read here is expected to hold 14000.
    EXPECT_EQ(qApp->property(setup::SetupServices::HintHidePauseProperty).toInt(), 14000);
    level->setItemIndex(2);
    EXPECT_EQ(s.run->options().TAX, 2);
    s.dialog->close();
}

// Applies the default colours, sets the edit colour to pure black and saves. The expected option
// values below are the stored colour numbers.
TEST(SetupDialog, DefaultColoursAreStoredAndBlackSurvivesARestart)
{
    OpenSetup s;
    s.open(s.dialog->page(TCWSetup::Colors));
    s.dialog->SetDefaultColorsClick();
    s.dialog->AssignColour(setup::EditColourIndex, Qt::black);
    s.dialog->SaveColorsClick();
    // Saving the colours closes the dialog.
    EXPECT_FALSE(s.dialog->isVisible());
    const data::ProgramOptions options = s.run->options();
    EXPECT_EQ(options.CEST1, 0xE8F7FF);
    EXPECT_EQ(options.CLABOR2, 0xFFFF99);
    EXPECT_EQ(options.CASSY2, 0xD6BDB3);
    // Black is expected to be stored as 0x010101, not 0.
    EXPECT_EQ(options.CBACK1, 0x010101);
    EXPECT_EQ(options.CBACK2, -2147483633.0);

    // A second dialog on the same screen loads the colours from the stored options. The edit
    // colour comes back as 0x010101 and is shown as RGB 1,1,1.
    TCWSetup again(core::SetupContextFor(s.run->screen));
    again.LoadColors();
    EXPECT_EQ(again.ColourSamples()[setup::EditColourIndex], 0x010101);
    EXPECT_EQ(setup::ShownColour(again.ColourSamples()[setup::EditColourIndex]), QColor(1, 1, 1));
}

// The organization ID box takes every key; an ID outside 1 to 999999999, or no whole number, is
// refused at "Change ID" with a message, and the stored ID stays.
TEST(SetupDialog, ATypedOrganizationIdOutsideItsRangeIsRefusedAndTheStoredIdStays)
{
    // Each typed value (one too large, zero, and text that is not a number) is entered in full in
    // the spin box's editor. Change ID must refuse it with one message naming the typed text and
    // the stored ID, and leave the stored ID alone.
    OpenSetup s;
    s.open(s.dialog->OrgIDTab());
    const std::int64_t stored = s.run->options().ORGID;
    auto* edit = s.control<QSpinBox>("OrgID")->findChild<QLineEdit*>();
    test::MessageRecorder boxes;
    for (const char* typed : {"1234567890", "0", "12x"}) {
        SCOPED_TRACE(typed);
        // Selecting all first makes each typed value replace the last one instead of being added
        // to it.
        edit->selectAll();
        QTest::keyClicks(edit, QLatin1String(typed));
        // The editor keeps the text exactly as typed, so the value is checked only when Change ID
        // is clicked.
        EXPECT_EQ(edit->text(), QLatin1String(typed));
        s.dialog->ChangeIdClick();
        EXPECT_EQ(
            boxes.texts(),
            QStringList{QStringLiteral("Your organization ID: '%1' is not a whole number from 1 to 999999999."
                                       "\n\nThe box keeps %2.")
                            .arg(QLatin1String(typed))
                            .arg(stored)});
        // The recorder is cleared so each value's check sees only its own message.
        boxes.clear();
        EXPECT_EQ(s.run->options().ORGID, stored);
    }
    s.dialog->close();
}

TEST(SetupDialog, ChangeIdWithTheSameValueSaysNoChange)
{
    OpenSetup s;
    s.open(s.dialog->OrgIDTab());
    // Nothing has been changed yet, so the status bar reports "No change".
    s.dialog->ChangeIdClick();
    EXPECT_EQ(s.control<QStatusBar>("StatusBar")->currentMessage(), "No change");
    s.control<QSpinBox>("OrgID")->setValue(77777);
    s.dialog->ChangeIdClick();
    EXPECT_EQ(s.control<QStatusBar>("StatusBar")->currentMessage(), "Completed");
    EXPECT_EQ(s.run->options().ORGID, 77777);
    test::MessageRecorder boxes;
    // answerNext sets the reply to the next message box. Cancel declines the new ID and leaves
    // 77777 in place; Ok on the second try makes a different ID and stores it in the options as
    // well.
    boxes.answerNext(widgets::MessageButton::Cancel);
    s.dialog->CreateNewIDClick();
    EXPECT_EQ(s.state().OrganizationId, 77777);
    boxes.answerNext(widgets::MessageButton::Ok);
    s.dialog->CreateNewIDClick();
    EXPECT_NE(s.state().OrganizationId, 77777);
    EXPECT_EQ(s.run->options().ORGID, s.state().OrganizationId);
    s.dialog->close();
}

// A section rule left as it was must close silently. Choosing another rule must warn that the
// estimates need updating, and store the new choice.
TEST(SetupDialog, ASectionRuleChangeMarksTheEstimatesWithAWarning)
{
    OpenSetup s;
    s.state().SectionFillMode = {1, 7};
    s.open(s.dialog->page(TCWSetup::SectionUpdate));
    // The recorder is created after the first open, so it catches only messages from the OK
    // clicks.
    test::MessageRecorder boxes;
    s.dialog->SectionFieldOkClick();
    EXPECT_TRUE(boxes.shown().isEmpty());

    s.open(s.dialog->page(TCWSetup::SectionUpdate));
    // Choosing item 0 sets the copy count to 4 and shows 4 in the spin box. The options then
    // expect 0 in MYZIP6 and 4 in MYZIP5.
    s.control<widgets::RadioGroup>("SectionTextSelect")->setItemIndex(0);
    EXPECT_EQ(s.state().SectionFillMode.SectionCopyCount, 4);
    EXPECT_EQ(s.control<QSpinBox>("SectionUpDown")->value(), 4);
    s.dialog->SectionFieldOkClick();
    EXPECT_EQ(boxes.texts(), QStringList{"Be sure to update your estimates after this change "});
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Warning);
    EXPECT_EQ(s.run->options().MYZIP6, 0);
    EXPECT_EQ(s.run->options().MYZIP5, 4);
}

// Choosing a folder updates only the in-memory state and the status bar. BUDIR changes only when
// the folder is saved. Turning auto backup off sets SF3 and closes the dialog; turning it back on
// clears SF3 and keeps the dialog open.
TEST(SetupDialog, BackupSwitchAndFolder)
{
    OpenSetup s;
    test::TempFolder elsewhere;
    s.state().AutoBackupOff = false;
    const QString budir = s.run->options().BUDIR;
    s.open(s.dialog->page(TCWSetup::Backup));
    s.dialog->ChooseBackupFolder(elsewhere.path());
    // cleanPath removes extra separators, so the comparison does not depend on how the temporary
    // folder writes its path.
    EXPECT_EQ(s.state().BackupFolder, QDir::cleanPath(elsewhere.path()));
    EXPECT_EQ(s.control<QStatusBar>("StatusBar")->currentMessage(),
              "Backup files go to:  " + QDir::cleanPath(elsewhere.path()));
    EXPECT_EQ(s.run->options().BUDIR, budir);

    s.control<QCheckBox>("EnableAutoBackup")->click();
    EXPECT_TRUE(s.run->options().SF3);
    EXPECT_TRUE(s.state().AutoBackupOff);
    EXPECT_FALSE(s.dialog->isVisible());
    EXPECT_EQ(s.run->options().BUDIR, budir);

    s.open(s.dialog->page(TCWSetup::Backup));
    s.control<QCheckBox>("EnableAutoBackup")->click();
    EXPECT_FALSE(s.run->options().SF3);
    EXPECT_TRUE(s.dialog->isVisible());
    s.dialog->ChooseBackupFolder(elsewhere.path());
    s.dialog->SaveBackupFolderClick();
    EXPECT_EQ(s.run->options().BUDIR, QDir::cleanPath(elsewhere.path()));
    // 10LL << 20 is 10485760, and that is shown as 10240 MB, so the second field divided by 1024
    // gives the text. If the first field were used, the text would read 20480.
    EXPECT_EQ(exchange::FreeMbText(exchange::DriveSpace{20LL << 20, 10LL << 20}), "10240 free MBs");
}

// Pictures of every page for a look by eye, kept where COSTREL_SHOTS_DIR names.
TEST(SetupDialog, EveryTabStandsInSightOnLinesThatKeepTheirOrder)
{
    // At the fixed size of 825×544, the wrapping row must use at least two lines. Every caption
    // must sit whole inside the row, at least as wide as its text, with lines rising in page
    // order.
    OpenSetup s;
    s.open();
    // Pending events are processed so the layout is done before any geometry is measured.
    QApplication::processEvents();
    auto* row = s.control<setup::WrappingTabRow>("GeneralSetupTabRow");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(s.dialog->size(), QSize(825, 544));
    EXPECT_TRUE(row->isVisible());
    ASSERT_EQ(row->count(), s.tabs()->count());
    EXPECT_GE(row->lineCount(), 2);
    const QRect shown = row->rect();
    std::vector<int> lines;
    for (int i = 0; i < row->count(); ++i) {
        EXPECT_EQ(row->tabText(i), s.tabs()->tabText(i));
        EXPECT_EQ(row->tabToolTip(i), s.tabs()->tabToolTip(i));
        EXPECT_TRUE(shown.contains(row->tabRect(i))) << row->tabText(i).toStdString();
        EXPECT_GE(row->tabRect(i).width(), row->fontMetrics().horizontalAdvance(row->tabText(i)))
            << row->tabText(i).toStdString();
        lines.push_back(row->lineOf(i));
    }
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())); // the captions run in the pages' order
    // The page control's own one-line bar, with its scroll arrows, is not shown.
    EXPECT_FALSE(s.tabs()->findChild<QTabBar*>()->isVisible());

    // Choosing a tab on any line shows its page; no line moves.
    for (int i : {0, row->count() - 1, static_cast<int>(TCWSetup::CostBasis), 1}) {
        // Clicks fall on the centre of each tab's rectangle. The order jumps from the first line
        // to the last and back, and the line of every tab is checked after each click, so any
        // moving of lines would show.
        QTest::mouseClick(row, Qt::LeftButton, {}, row->tabRect(i).center());
        EXPECT_EQ(s.tabs()->currentIndex(), i);
        EXPECT_EQ(row->currentIndex(), i);
        for (int j = 0; j < row->count(); ++j)
            EXPECT_EQ(row->lineOf(j), lines[static_cast<size_t>(j)]);
    }
    // A page chosen by the program shows on the row too.
    s.tabs()->setCurrentWidget(s.dialog->OrgIDTab());
    // The program chose Organization ID, the last page, and the row follows that choice.
    EXPECT_EQ(row->currentIndex(), row->count() - 1);
    s.dialog->close();
}

// The Colors tab chosen by the user in the dialog of fixed size: the colour picker whole beside the
// groups that assign its colour, its number boxes and their labels ("Red:", "Green:", "Blue:") whole,
// and nothing on the page cut or reached only by scrolling.
TEST(SetupDialog, TheColourPickerShowsWholeOnTheColorsTab)
{
    // Opens the Colors tab the way a user would, by clicking it on the row. Every visible control
    // on the page is then checked, and all problems are gathered into one list so a single failure
    // reports them together.
    OpenSetup s;
    s.open();
    QApplication::processEvents();
    auto* row = s.control<setup::WrappingTabRow>("GeneralSetupTabRow");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->tabRect(TCWSetup::Colors).center());
    QApplication::processEvents();
    QWidget* page = s.dialog->page(TCWSetup::Colors);
    ASSERT_TRUE(page->isVisible());
    EXPECT_EQ(s.dialog->size(), QSize(825, 544));
    auto* picker = s.control<QColorDialog>("ColorPicker");
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isVisible());

    QStringList cut;
    auto describe = [page](const QWidget* w) {
        // mapTo gives the position in page coordinates however deeply the widget is nested, so all
        // the rectangles are compared in one frame.
        const QRect r(w->mapTo(page, QPoint(0, 0)), w->size());
        return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName())
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    };
    if (picker->width() < picker->minimumSizeHint().width() ||
        picker->height() < picker->minimumSizeHint().height())
        cut << QStringLiteral("the picker is squeezed: ") + describe(picker);
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisible())
            continue;
        // The whole rectangle must lie inside the page, so a widget that reaches even one pixel
        // past the edge is listed.
        if (!page->rect().contains(QRect(w->mapTo(page, QPoint(0, 0)), w->size())))
            cut << QStringLiteral("outside the page: ") + describe(w);
        if (auto* label = qobject_cast<QLabel*>(w);
            label && !label->text().isEmpty() && label->width() < label->minimumSizeHint().width())
            cut << QStringLiteral("label cut: ") + describe(w) + u' ' + label->text();
        if ((qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QPushButton*>(w)) &&
            w->width() < w->minimumSizeHint().width())
            cut << QStringLiteral("cut: ") + describe(w);
        // Any visible scroll bar is listed, because nothing on the page should need scrolling.
        if (auto* bar = qobject_cast<QScrollBar*>(w))
            cut << QStringLiteral("a scroll bar: ") + describe(bar);
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();

    QStringList channels;
    for (QLabel* label : picker->findChildren<QLabel*>()) {
        // The & mnemonic marker is removed, so "&Red:" matches "Red:".
        const QString text = label->text().remove(u'&');
        if (text == u"Red:" || text == u"Green:" || text == u"Blue:") {
            channels << text;
            EXPECT_GE(label->contentsRect().width(), label->fontMetrics().horizontalAdvance(text))
                << text.toStdString();
        }
    }
    // The list is sorted because the order of findChildren is not relied on. The equality check
    // also fails if a label is missing or found twice.
    channels.sort();
    EXPECT_EQ(channels, QStringList({"Blue:", "Green:", "Red:"}));
    s.dialog->close();
}

TEST(SetupDialog, TheCostBasisCustomButtonOpensItsTab)
{
    OpenSetup s;
    const std::unique_ptr<QObject> form = core::CreateSetupDialog(s.run->screen);
    s.state().LastSetupTab = TCWSetup::General;
    QPushButton* custom = s.run->screen.Catalog->CostBasis;
    ASSERT_EQ(custom->text(), "Custom");
    s.run->screen.TabControl->setCurrentWidget(s.run->screen.Materials);
    s.run->screen.show();
    QString shownTab;
    // The timer fires from the event loop that runs while the modal dialog is up. It reads the
    // caption of the current tab and closes the dialog, which lets the blocked click return. If no
    // modal setup dialog is active, nothing is recorded and the check on shownTab fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TCWSetup*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto* row = dialog->findChild<setup::WrappingTabRow*>("GeneralSetupTabRow");
        shownTab = row->tabText(row->currentIndex());
        dialog->close();
    });
    QTest::mouseClick(custom, Qt::LeftButton);
    EXPECT_EQ(shownTab, "Parts / materials cost basis");
    // The remembered tab changes from General to CostBasis, so the tab opened by the button is
    // also stored.
    EXPECT_EQ(s.state().LastSetupTab, TCWSetup::CostBasis);
}

// "Setup" on the Utilities tab shows the catalog lists as they stand: the sort, display and look-up
// choices that follow the estimate fields keep their items and their choice while the fields are as they
// were, so no list is shown anew (which reads its whole file) and a find's matches stay listed. A parts
// display left on "Cost basis" goes back to "All".
TEST(SetupDialog, OpeningShowsTheCatalogListsAsTheyStand)
{
    OpenSetup s;
    const std::unique_ptr<QObject> form = core::CreateSetupDialog(s.run->screen);
    core::TMainScreen& screen = s.run->screen;
    dataset::TableComponent& parts = s.run->data.PartsTable;
    // Of the 30 parts added, the ids that divide by 3 get "Brass valve". That is 10 parts, which
    // is why the find on "valve" leaves 10 rows.
    test::AppendParts(*s.run, 30, [](int id) {
        return id % 3 == 0 ? QStringLiteral("Brass valve") : QStringLiteral("Copper pipe");
    });
    parts.refresh();
    auto group = [&](const char* name) { return screen.findChild<widgets::RadioGroup*>(name); };
    // Shows the Utilities tab, arranges for the modal setup dialog to be closed once it appears,
    // and clicks SetupCW. `shown` confirms that a setup dialog really opened.
    auto openThroughUtilities = [&] {
        screen.TabControl->setCurrentWidget(screen.Utilities);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<TCWSetup*>(QApplication::activeModalWidget())) {
                shown = true;
                dialog->close();
            }
        });
        QTest::mouseClick(screen.Utilities->findChild<QPushButton*>("SetupCW"), Qt::LeftButton);
        EXPECT_TRUE(shown);
    };
    screen.show();
    screen.TabControl->setCurrentWidget(screen.Materials);
    ASSERT_EQ(parts.rowCount(), 30);
    // value(1) takes the second radio button of the look-up group. value gives null if the group
    // has fewer than two buttons.
    QTest::mouseClick(group("SelectPartsLookup")->findChildren<QRadioButton*>().value(1), Qt::LeftButton);
    auto* phrase = screen.findChild<QLineEdit*>("PartCode");
    phrase->setFocus();
    QTest::keyClicks(phrase, "valve");
    QTest::mouseClick(screen.findChild<QPushButton*>("LookUpPart"), Qt::LeftButton);
    ASSERT_EQ(parts.rowCount(), 10);
    const QStringList sortItems = group("PartsSortBy")->items();

    openThroughUtilities();
    // The find's 10 matches, the panel title and the sort items must survive the opening, which
    // shows the lists were not filled again. All four groups are expected at index 0.
    EXPECT_EQ(parts.rowCount(), 10);
    EXPECT_EQ(screen.MaterialsPanel->title(), "Part and material items matching find");
    EXPECT_EQ(group("PartsSortBy")->items(), sortItems);
    for (const char* name : {"PartsSortBy", "VendorFilterPanel1", "SelectPartsLookup", "LaborSortBy"})
        EXPECT_EQ(group(name)->itemIndex(), 0) << name;

    screen.TabControl->setCurrentWidget(screen.Materials);
    // After index 1 is picked on VendorFilterPanel1, opening Setup is expected to set it back to
    // 0.
    QTest::mouseClick(group("VendorFilterPanel1")->findChildren<QRadioButton*>().value(1), Qt::LeftButton);
    ASSERT_EQ(group("VendorFilterPanel1")->itemIndex(), 1);
    openThroughUtilities();
    EXPECT_EQ(group("VendorFilterPanel1")->itemIndex(), 0);
}

TEST(SetupDialog, PicturesOfEveryPage)
{
    const QString folder = costrel::test::shotsFolder();
    OpenSetup s;
    s.open();
    for (int i = 0; i < s.tabs()->count(); ++i) {
        s.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        const QString name = s.tabs()->widget(i)->objectName();
        // Each page is saved as its index and object name, for example "8-<name>.png". save
        // returns false when the folder cannot be written, and that fails the check.
        EXPECT_TRUE(s.dialog->grab().save(folder + "/" + QString("%1-%2.png").arg(i).arg(name)));
    }
    s.dialog->close();
}
