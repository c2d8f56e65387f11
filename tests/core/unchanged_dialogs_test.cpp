// Every dialog that shows a stored value and stores it on OK, used through the window: confirmed
// without a change (Return or its OK button) it writes nothing into its table file, not even a new
// stamp; confirmed with a new value it stores that value as the dialog rounds it.
#include "bids/bid_contents_page.h"
#include "bids/bid_dialogs.h"
#include "bids/other_item_dialogs.h"
#include "catalog/catalog_assemblies.h"
#include "catalog/catalog_page.h"
#include "catalog/hours_edit.h"
#include "catalog/set_assy_detail.h"
#include "estimates/enter_price.h"
#include "platform/widgets/radio_group.h"
#include "support/test_cases.h"
#include "typing_fixture.h"

#include <QDateEdit>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace costrel::test {
namespace {

using Fields = std::vector<std::pair<const char*, QVariant>>;

class UnchangedDialogs;

struct DialogCase {
    const char* name;
    QWidget* core::TMainScreen::*tab;
    const char* file;  // the table the dialog writes
    const char* key;   // its key field
    int record;        // the record the dialog edits
    const char* field; // the field it stores
    double stored;     // what that field holds before
    double changedTo;  // what it holds after the changed value is confirmed
    void (*seed)(UnchangedDialogs&);
    // Opens the dialog as a user does and confirms it, changing the value first when asked.
    void (*use)(UnchangedDialogs&, bool change);
};

class UnchangedDialogs : public TypingFixture, public ::testing::WithParamInterface<DialogCase> {
public:
    using TypingFixture::clickCell;
    using TypingFixture::data;
    using TypingFixture::screen;
    using TypingFixture::settle;
    using TypingFixture::showTab;
    using TypingFixture::typeKeys;
    using TypingFixture::whileModal;

    // The hours dialog and the assembly line window, which the program makes as it starts, made for
    // this run of the program.
    void attachDialogs()
    {
        hours_ = std::make_unique<catalog::THoursEdit>();
        hours_->setMainWindow(&screen());
        hours_->setLaborTable(&data().LaborTable);
        screen().Catalog->setHoursEditor(hours_.get());
        lineWindow_ = screen().Assemblies->CreateLineWindow();
    }
    catalog::TSetAssyDetail* lineWindow() { return lineWindow_.get(); }

    void put(const char* file, const std::vector<Fields>& records) { putRecords(file, records); }
    QByteArray bytes(const char* file) { return fileBytes(file); }

    double storedValue(const DialogCase& c)
    {
        for (const QVariantMap& row : rows(c.file))
            if (row.value(QLatin1String(c.key)).toInt() == c.record)
                return row.value(QLatin1String(c.field)).toDouble();
        return std::nan("");
    }

    static void doubleClickCell(widgets::DBGrid* grid, int row, int column)
    {
        clickCell(grid, row, column);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualRect(grid->model()->index(row, column)).center());
    }

    static void retype(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    static void pressReturn(QWidget* target) { QTest::keyClick(target, Qt::Key_Return); }

    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

private:
    std::unique_ptr<catalog::THoursEdit> hours_;
    std::unique_ptr<catalog::TSetAssyDetail> lineWindow_;
};

void seedLabor(UnchangedDialogs& t)
{
    t.put("rates.DBF", {{{"RATEID", 2}, {"RATE", 40}, {"DESC", "Installer"}}});
    t.put("labor.dbf",
          {{{"LABORID", 1}, {"CODE", "TRENCH"}, {"DESC", "Trench"}, {"RATEID", 2}, {"HOURS", 0.125}}});
}

void seedEstimate(UnchangedDialogs& t)
{
    t.put("company.dbf", {{{"CID", 1}, {"NAME", "Maple Ridge"}}});
    t.put("projects.dbf", {{{"PID", 31}, {"CID", 1}, {"DESC", "Front yard"}, {"SDATE", "Mar 05, 2024"}}});
    t.put("estimate.dbf", {{{"ESTID", 41},
                            {"PID", 31},
                            {"CODE", "VALVE"},
                            {"DESC", "Valve"},
                            {"ISPART", true},
                            {"S4", true},
                            {"QTY", 2},
                            {"PRICE", 1.23456}}});
}

void seedAssembly(UnchangedDialogs& t)
{
    seedLabor(t);
    t.put("parts.DBF",
          {{{"PARTID", 1}, {"CODE", "HEAD"}, {"DESC", "Spray head"}, {"TYPE", 2}, {"PRICE", 3}}});
    t.put("assy.DBF", {{{"ASSYID", 9}, {"CODE", "ZONE"}, {"DESC", "Sprinkler zone"}}});
    t.put("iparts.dbf", {{{"IPARTID", 51}, {"ASSYID", 9}, {"PARTID", 1}, {"QTY", 1.2346}}});
    t.put("ilabor.dbf", {{{"ILABORID", 61}, {"ASSYID", 9}, {"LABORID", 1}, {"HOURS", 1.126}}});
}

void seedBid(UnchangedDialogs& t)
{
    t.put("company.dbf", {{{"CID", 1}, {"NAME", "Maple Ridge"}}});
    t.put("bid.dbf", {{{"BIDID", 11},
                       {"CID", 1},
                       {"DESC", "Maple Ridge Bid 1"},
                       {"BIDNO", 42.5},
                       {"DATE", QDate(2024, 3, 31)},
                       {"SDATE", "Mar 31, 2024"},
                       {"ADATE", 5}}});
}

// Opens the hours dialog on the labor item by a click in its Hours cell, checks what it shows, types
// the minutes when given and enters them with Return.
void enterHours(UnchangedDialogs& t, const char* hours, const char* minutes, const char* typed)
{
    widgets::DBGrid* labor = t.screen().LaborItemGrid;
    t.whileModal([&] { UnchangedDialogs::clickCell(labor, 0, gridColumn(labor, "HOURS")); },
                 [&](QWidget* dialog) {
                     auto* edit = qobject_cast<catalog::THoursEdit*>(dialog);
                     ASSERT_NE(edit, nullptr);
                     EXPECT_EQ(edit->Hours->text(), hours);
                     EXPECT_EQ(edit->Minutes->text(), minutes);
                     if (typed)
                         UnchangedDialogs::retype(edit->Minutes, typed);
                     UnchangedDialogs::pressReturn(edit->Minutes);
                 });
}

void useHours(UnchangedDialogs& t, bool change)
{
    enterHours(t, "0", "8", change ? "9" : nullptr);
}

void seedLargeHours(UnchangedDialogs& t)
{
    t.put("rates.DBF", {{{"RATEID", 2}, {"RATE", 40}, {"DESC", "Installer"}}});
    t.put("labor.dbf",
          {{{"LABORID", 1}, {"CODE", "BORE"}, {"DESC", "Bore"}, {"RATEID", 2}, {"HOURS", 123456.025}}});
}

// 123456.025 h are 123456 h and exactly 1.5 minutes, shown rounded up to 2; typing the 1.5 minutes
// back comes to the hours stored and writes nothing, 7 minutes store 123456.116667.
void useLargeHours(UnchangedDialogs& t, bool change)
{
    enterHours(t, "123456", "2", change ? "7" : "1.5");
}

void usePrice(UnchangedDialogs& t, bool change)
{
    widgets::DBGrid* items = t.screen().EstimateGrid;
    UnchangedDialogs::doubleClickCell(items, 0, gridColumn(items, "cPrice"));
    UnchangedDialogs::settle();
    auto* window = t.screen().findChild<estimates::TEnterPrice*>();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->Amount->text(), "1.2346");
    ASSERT_EQ(QApplication::focusWidget(), window->Amount);
    t.typeKeys(change ? "2\r" : "\r");
    EXPECT_FALSE(window->isVisible());
}

// The line window of the current assembly's line of the current part or labor item, opened by its
// "Edit" button; the quantity has the focus.
void useLine(UnchangedDialogs& t, bool change, const char* display, const char* button, const char* shown)
{
    // "Display" on the items of the assembly, which enables the line buttons.
    auto* items = t.screen().findChild<widgets::RadioGroup*>(QLatin1String(display));
    ASSERT_NE(items, nullptr);
    if (items->itemIndex() != 1)
        UnchangedDialogs::click(items->findChildren<QRadioButton*>().value(1));
    UnchangedDialogs::settle();
    auto* edit = t.screen().findChild<QAbstractButton*>(QLatin1String(button));
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isEnabled());
    UnchangedDialogs::click(edit);
    UnchangedDialogs::settle();
    catalog::TSetAssyDetail* window = t.lineWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->Qty->text(), QLatin1String(shown));
    ASSERT_EQ(QApplication::focusWidget(), window->Qty);
    t.typeKeys(change ? "2\r" : "\r");
    EXPECT_FALSE(window->isVisible());
}

void usePartLine(UnchangedDialogs& t, bool change)
{
    useLine(t, change, "PartsSelection", "EditPartInAssy", "1.235");
}

void useLaborLine(UnchangedDialogs& t, bool change)
{
    useLine(t, change, "LaborItemSelection", "EditLaborInAssy", "1.13");
}

void useBidDate(UnchangedDialogs& t, bool change)
{
    widgets::DBGrid* bids = t.screen().BidGrid;
    t.whileModal([&] { UnchangedDialogs::doubleClickCell(bids, 0, gridColumn(bids, "SDATE")); },
                 [&](QWidget* dialog) {
                     auto* date = qobject_cast<bids::TEditBidDate*>(dialog);
                     ASSERT_NE(date, nullptr);
                     EXPECT_EQ(date->DatePicker->date(), QDate(2024, 3, 31));
                     if (change)
                         UnchangedDialogs::click(date->DateUp);
                     UnchangedDialogs::click(date->Ok);
                 });
}

void useBidNumber(UnchangedDialogs& t, bool change)
{
    widgets::DBGrid* bids = t.screen().BidGrid;
    t.whileModal([&] { UnchangedDialogs::doubleClickCell(bids, 0, gridColumn(bids, "BIDNO")); },
                 [&](QWidget* dialog) {
                     auto* number = qobject_cast<bids::TEditBidNumber*>(dialog);
                     ASSERT_NE(number, nullptr);
                     EXPECT_EQ(number->DBEdit23->text(), "42.5000");
                     if (change)
                         UnchangedDialogs::retype(number->DBEdit23, "43.25");
                     UnchangedDialogs::click(number->Ok3);
                 });
    // The last number given is this bid's only once the user gave it one.
    EXPECT_EQ(data::ProgramOptions::read(t.data().ParamsTable).BIDNO, change ? 43.25 : 0);
}

void seedOther(UnchangedDialogs& t, const Fields& item)
{
    Fields fields{{"DESC", "Item"}, {"PRICE", 0.075}};
    fields.insert(fields.end(), item.begin(), item.end());
    t.put("other.DBF", {fields});
}

void seedTax(UnchangedDialogs& t)
{
    seedOther(t, {{"OTHERID", 21}, {"TYPE", 2}, {"ETAXI", 2}, {"EPIGGY", false}});
}

void seedMarkup(UnchangedDialogs& t)
{
    seedOther(t, {{"OTHERID", 22}, {"TYPE", 3}, {"OTAXI", 1}, {"OPIGGY", true}});
}

void seedTaxable(UnchangedDialogs& t)
{
    seedOther(t, {{"OTHERID", 23}, {"TYPE", 0}, {"LABOR", false}, {"UNTAX", true}});
}

// Opens an other item's detail dialog by its button on the Bid contents tab, checks the choice it
// shows, picks another when asked and confirms: by Return where `byReturn`, else by its "Ok".
template <typename Dialog>
void useOtherDialog(UnchangedDialogs& t, bool change, const char* button, widgets::RadioGroup* Dialog::*group,
                    int shown, int changedTo, bool byReturn)
{
    UnchangedDialogs::clickCell(t.screen().OtherGrid, 0, gridColumn(t.screen().OtherGrid, "DESC"));
    auto* open = t.screen().findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(open, nullptr);
    t.whileModal([&] { UnchangedDialogs::click(open); },
                 [&](QWidget* dialog) {
                     auto* details = qobject_cast<Dialog*>(dialog);
                     ASSERT_NE(details, nullptr);
                     const QList<QRadioButton*> choices =
                         (details->*group)->template findChildren<QRadioButton*>();
                     ASSERT_GT(choices.size(), std::max(shown, changedTo));
                     EXPECT_TRUE(choices[shown]->isChecked());
                     // On its round mark: a choice takes only clicks on its mark and its text.
                     if (change)
                         QTest::mouseClick(choices[changedTo], Qt::LeftButton, {},
                                           QPoint(6, choices[changedTo]->height() / 2));
                     if (byReturn)
                         UnchangedDialogs::pressReturn(
                             QApplication::focusWidget() ? QApplication::focusWidget() : dialog);
                     else
                         UnchangedDialogs::click(details->Ok);
                 });
}

void useTax(UnchangedDialogs& t, bool change)
{
    useOtherDialog(t, change, "SetTaxDetails", &bids::TSpecifyTaxDetails::EstimateTaxPanel, 2, 1, true);
}

void useMarkup(UnchangedDialogs& t, bool change)
{
    useOtherDialog(t, change, "SetMarkupType", &bids::TSpecifyMarkupType::MarkupPanel, 1, 2, false);
}

// "No tax" shown; "Labor" stores LABOR true.
void useTaxable(UnchangedDialogs& t, bool change)
{
    useOtherDialog(t, change, "SetGeneralDetails", &bids::TSpecifyGeneralDetails::GeneralPanel, 2, 0, true);
}

const DialogCase dialogCases[] = {
    {"hours_and_minutes", &core::TMainScreen::LaborRates, "labor.dbf", "LABORID", 1, "HOURS", 0.125, 0.15,
     seedLabor, useHours},
    {"hours_and_minutes_large", &core::TMainScreen::LaborRates, "labor.dbf", "LABORID", 1, "HOURS",
     123456.025, 123456.116667, seedLargeHours, useLargeHours},
    {"price_per_amount", &core::TMainScreen::Estimate, "estimate.dbf", "ESTID", 41, "PRICE", 1.23456, 2,
     seedEstimate, usePrice},
    {"assembly_part_line", &core::TMainScreen::Materials, "iparts.dbf", "IPARTID", 51, "QTY", 1.2346, 2,
     seedAssembly, usePartLine},
    {"assembly_labor_line", &core::TMainScreen::LaborRates, "ilabor.dbf", "ILABORID", 61, "HOURS", 1.126, 2,
     seedAssembly, useLaborLine},
    {"bid_date", &core::TMainScreen::BidContents, "bid.dbf", "BIDID", 11, "ADATE", 5, -1, seedBid,
     useBidDate},
    {"bid_number", &core::TMainScreen::BidContents, "bid.dbf", "BIDID", 11, "BIDNO", 42.5, 43.25, seedBid,
     useBidNumber},
    {"tax_type", &core::TMainScreen::BidContents, "other.DBF", "OTHERID", 21, "ETAXI", 2, 1, seedTax, useTax},
    {"markup_type", &core::TMainScreen::BidContents, "other.DBF", "OTHERID", 22, "OTAXI", 1, 2, seedMarkup,
     useMarkup},
    {"taxable_as", &core::TMainScreen::BidContents, "other.DBF", "OTHERID", 23, "LABOR", 0, 1, seedTaxable,
     useTaxable},
};

TEST_P(UnchangedDialogs, ConfirmedWithoutAChangeStoresNothing)
{
    const DialogCase& c = GetParam();
    c.seed(*this);
    showTab(screen().*c.tab);
    restart();
    attachDialogs();
    showTab(screen().*c.tab);
    ASSERT_NEAR(storedValue(c), c.stored, 1e-9);

    const QByteArray before = bytes(c.file);
    for (int round = 0; round < 2; ++round) {
        c.use(*this, false);
        EXPECT_EQ(bytes(c.file), before) << "round " << round;
    }
    // Nor does the close stamp what the dialogs only showed.
    restart();
    EXPECT_EQ(bytes(c.file), before) << "through the close";
    attachDialogs();
    showTab(screen().*c.tab);
    c.use(*this, true);
    if (c.changedTo >= 0)
        EXPECT_NEAR(storedValue(c), c.changedTo, 1e-6);
    else
        EXPECT_GT(storedValue(c), c.stored); // a new date carries a new stamp
    EXPECT_NE(bytes(c.file), before);
}

// Whatever had the focus when the hours dialog last closed, each opening takes the keyboard in Hours
// with its figure selected: typed hours replace it and Return enters them.
TEST_F(UnchangedDialogs, TheHoursDialogOpensWithHoursSelectedEveryTime)
{
    put("rates.DBF", {{{"RATEID", 2}, {"RATE", 40}, {"DESC", "Installer"}}});
    put("labor.dbf", {{{"LABORID", 1}, {"CODE", "TRENCH"}, {"DESC", "Trench"}, {"RATEID", 2}, {"HOURS", 1}}});
    restart();
    attachDialogs();
    showTab(screen().LaborRates);
    widgets::DBGrid* labor = screen().LaborItemGrid;
    // How each opening but the last is left: with the focus on the close button, then in Minutes.
    const std::function<void(catalog::THoursEdit*)> leave[] = {
        [](catalog::THoursEdit* edit) { click(edit->Exit); },
        [](catalog::THoursEdit* edit) {
            QTest::mouseClick(edit->Minutes, Qt::LeftButton);
            QTest::keyClick(edit->Minutes, Qt::Key_Escape);
        },
        [](catalog::THoursEdit*) { typeKeys("3\r"); },
    };
    for (const auto& close : leave) {
        whileModal([&] { clickCell(labor, 0, gridColumn(labor, "HOURS")); },
                   [&](QWidget* dialog) {
                       auto* edit = qobject_cast<catalog::THoursEdit*>(dialog);
                       ASSERT_NE(edit, nullptr);
                       EXPECT_EQ(QApplication::focusWidget(), edit->Hours);
                       EXPECT_EQ(edit->Hours->selectedText(), "1");
                       close(edit);
                   });
        ASSERT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    for (const QVariantMap& row : rows("labor.dbf"))
        EXPECT_DOUBLE_EQ(row.value("HOURS").toDouble(), 3.0);
}

void PrintTo(const DialogCase& c, std::ostream* out)
{
    test::printCase(c, out);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, UnchangedDialogs, ::testing::ValuesIn(dialogCases), test::ByCaseName());

} // namespace
} // namespace costrel::test
