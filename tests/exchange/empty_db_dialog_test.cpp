/*
 * Tests TEmptyDB, the dialog that empties chosen tables: how its tick boxes exclude one another,
 * the date stepping buttons, the confirming box, the fixed order of the three hooks run after
 * emptying, the report when a table cannot be emptied, the help page and the layout.
 * RestoreFixture supplies the state, the store, the recorded message boxes and the table files,
 * and the hooks here only log their names into steps.
 */
#include "exchange/empty_db_dialog.h"

#include "core/application_look.h"
#include "platform/os/help_opener.h"
#include "restore_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace costrel::exchange {
namespace {

using widgets::MessageButton;

class EmptyDialogTest : public test::RestoreFixture {
protected:
    EmptyDialogTest()
    {
        // Each hook appends its own name, so tests can compare steps against the exact call order.
        hooks.UntickRestrictCustomer = [this] { steps << "UntickRestrictCustomer"; };
        hooks.PackAndReindexAll = [this] { steps << "PackAndReindexAll"; };
        hooks.ApplyCustomerFilters = [this] { steps << "ApplyCustomerFilters"; };
    }
    EmptyDbHooks hooks;
};

TEST_F(EmptyDialogTest, BoxesKeepTheirRulesAndTheVendorListsFollow)
{
    writeTable("parts.DBF", {{{"PARTID", 1}, {"VENDOR", "Bolt Co"}}});
    TEmptyDB dialog(state, store, hooks);
    dialog.PrepareToShow();
    EXPECT_EQ(dialog.DatePicker->date(), QDate(2026, 3, 2));
    // With one parts record holding a vendor, the list has one entry, and it stays disabled until
    // "selected parts" is ticked.
    EXPECT_EQ(dialog.PartsComboBox->count(), 1);
    EXPECT_FALSE(dialog.PartsComboBox->isEnabled());

    dialog.EmptyEarlyEstimates->click();
    EXPECT_FALSE(dialog.EmptyAllEstimates->isChecked());
    // After ticking inactive customers, all customers, early estimates and all bids must all be
    // unticked.
    dialog.EmptyInactiveCustomers->click();
    EXPECT_FALSE(dialog.EmptyAllCustomers->isChecked());
    EXPECT_FALSE(dialog.EmptyEarlyEstimates->isChecked());
    EXPECT_FALSE(dialog.EmptyAllBids->isChecked());
    dialog.EmptySelectedParts->click();
    EXPECT_TRUE(dialog.PartsComboBox->isEnabled());
    EXPECT_FALSE(dialog.EmptyAllParts->isChecked());
    dialog.EmptyAllParts->click();
    EXPECT_FALSE(dialog.PartsComboBox->isEnabled());

    // Each arrow moves the date by one day: 2 March goes up to 3 March, then two steps down reach
    // 1 March.
    dialog.DateUp->click();
    EXPECT_EQ(dialog.DatePicker->date(), QDate(2026, 3, 3));
    dialog.DateDown->click();
    dialog.DateDown->click();
    EXPECT_EQ(dialog.DatePicker->date(), QDate(2026, 3, 1));
}

TEST_F(EmptyDialogTest, NoChangesNothingAndYesEmptiesPacksAndCloses)
{
    writeTable("company.dbf", {{{"CID", 1}}});
    TEmptyDB dialog(state, store, hooks);
    dialog.PrepareToShow();
    // Answering No, which is the box's default button, must leave the hooks unrun and the one
    // company record in place.
    boxes.answerNext(MessageButton::No);
    dialog.EmptyDB->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, "Delete records");
    EXPECT_EQ(boxes.shown()[0].defaultButton, MessageButton::No);
    EXPECT_TRUE(steps.isEmpty());
    EXPECT_EQ(readTable("company.dbf").size(), 1u);

    boxes.answerNext(MessageButton::Yes);
    dialog.EmptyDB->click();
    EXPECT_EQ(steps, (QStringList{"UntickRestrictCustomer", "PackAndReindexAll", "ApplyCustomerFilters"}));
    EXPECT_TRUE(readTable("company.dbf").empty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(EmptyDialogTest, AFailureIsReportedAndThePackStillRuns)
{
    // Garbage in other.DBF makes the last emptying step fail; the second box names where it
    // stopped and the items emptied before it, and the pack and filter hooks still run.
    QFile broken(dbf::resolveTablePath(dataFolder, "other.DBF"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("garbage");
    broken.close();
    TEmptyDB dialog(state, store, hooks);
    boxes.answerNext(MessageButton::Yes);
    dialog.EmptyDB->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.startsWith("Emptying stopped at all other items: "))
        << boxes.shown()[1].text.toStdString();
    EXPECT_TRUE(boxes.shown()[1].text.endsWith("Emptied: all estimates, all bids, all customers, all parts, "
                                               "material and assy items, all labor and assy items."))
        << boxes.shown()[1].text.toStdString();
    EXPECT_EQ(steps, (QStringList{"UntickRestrictCustomer", "PackAndReindexAll", "ApplyCustomerFilters"}));
}

TEST_F(EmptyDialogTest, HelpOpensTheEmptyDatabasePage)
{
    struct Pages : os::HelpSink {
        QStringList opened;
        bool open(const QString& page, const QString&) override
        {
            opened << page;
            return true;
        }
    } pages;
    // The sink is removed again before the check, since pages is a local that ends with the test.
    os::installHelpSink(&pages);
    TEmptyDB dialog(state, store, hooks);
    dialog.Help2->click();
    os::installHelpSink(nullptr);
    EXPECT_EQ(pages.opened, QStringList{"Empty_database.htm"});
}

TEST_F(EmptyDialogTest, Picture)
{
    core::ApplyApplicationLook(*qApp);
    TEmptyDB dialog(state, store, hooks);
    dialog.PrepareToShow();
    dialog.show();
    QApplication::processEvents();
    const QPixmap shot = dialog.grab();
    EXPECT_FALSE(shot.isNull());
    // Every control inside the dialog.
    for (QWidget* w : dialog.findChildren<QWidget*>())
        if (w->isVisible() && w->parentWidget() == &dialog) {
            // Only direct children are checked, each against the dialog's own rectangle.
            EXPECT_TRUE(dialog.rect().contains(w->geometry())) << w->objectName().toStdString();
        }
    const QByteArray shots = qgetenv("COSTREL_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(shots));
        shot.save(QString::fromLocal8Bit(shots) + "/empty_database.png");
    }
}

} // namespace
} // namespace costrel::exchange
