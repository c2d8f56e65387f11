// The vendor drop-downs of the item grids: built from the files as one first opens, not by the start,
// and built again after a change, at their next use.
#include "catalog/catalog_page.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "support/dbf_rows.h"
#include "typing_fixture.h"
#include "window_steps.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

namespace costrel::test {
namespace {

using dataset::TableComponent;
using widgets::DBGrid;
using widgets::NavigateButton;

QStringList pickList(DBGrid* grid, const char* field)
{
    return grid->gridModel().columns()[static_cast<size_t>(gridColumn(grid, field))].pickList;
}

// A key to whatever has the focus, as the keyboard delivers it.
void key(Qt::Key which, Qt::KeyboardModifiers modifiers = {})
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr) << "nothing has the focus";
    QTest::keyClick(target, which, modifiers);
    settle();
}

// Text typed key by key, each to whatever has the focus then: the first key opens a cell's editor.
void type(const QString& text)
{
    for (const QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing has the focus";
        QTest::keyClicks(target, QString(ch));
        settle();
    }
}

class VendorPickLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // A first start makes the database; its catalog is written straight into the files.
        ProgramRun first;
        first.start();
        ASSERT_TRUE(first.screen.State.DatabaseOpen);
        part(first, 1, "ELBOW", "Acme");
        part(first, 2, "TEE", "Bolt & Co");
        part(first, 3, "CAP", " Acme");
        add(first.data.RatesTable2, {{"RATEID", 1}, {"RATE", 50}, {"DESC", "Journeyman"}});
        add(first.data.LaborTable3,
            {{"LABORID", 1}, {"RN", 1}, {"RATEID", 1}, {"CODE", "INST"}, {"SUBC", "Crew"}, {"HOURS", 1}});
        // The vendor field in use, as the setup's estimate fields choose it: the columns show.
        TableComponent& fields = first.data.FieldsTable;
        if (!fields.isOpen())
            fields.open();
        ASSERT_FALSE(fields.isEmpty()) << "the first start wrote no estimate fields";
        fields.first();
        fields.edit();
        fields.setBoolean("F4TYPE", true);
        fields.setText("F4NAME", "Vendor");
        fields.post();
    }

    // The program started again on that database, its window shown or not.
    ProgramRun& start(bool shown)
    {
        run_ = std::make_unique<ProgramRun>();
        if (!shown) {
            run_->start();
            return *run_;
        }
        run_->screen.show();
        EXPECT_TRUE(waitFor([this] { return run_->screen.State.TrackingOn; }));
        QApplication::setActiveWindow(&run_->screen);
        settle();
        return *run_;
    }

    // A live record written straight into a file.
    static void add(TableComponent& table, std::initializer_list<std::pair<const char*, QVariant>> values)
    {
        table.append();
        for (const auto& [field, value] : values)
            table.setValue(QString::fromLatin1(field), value);
        table.setBoolean("DELETEDX", false);
        table.setNumber("UPDATE", 1);
        table.post();
    }
    static void part(ProgramRun& run, int id, const char* code, const char* vendor)
    {
        add(run.data.PartsTable3, {{"PARTID", id}, {"RN", id}, {"CODE", code}, {"VENDOR", vendor}});
    }

    // The vendor columns of the estimate, parts and labor item grids.
    static std::vector<std::pair<DBGrid*, const char*>> vendorColumns(core::TMainScreen& screen)
    {
        return {
            {screen.EstimateGrid, "VENDOR"}, {screen.PartsGrid, "VENDOR"}, {screen.LaborItemGrid, "SUBC"}};
    }

    // A click on the cell, F2 for its editor and Alt+Down for its drop-down, as a user opens it: the
    // values the open drop-down offers. Esc, Esc close it and drop the edit.
    static QStringList openDropDown(DBGrid* grid, int row, const char* field)
    {
        const QModelIndex cell = grid->model()->index(row, gridColumn(grid, field));
        grid->scrollTo(cell);
        EXPECT_FALSE(grid->visualRect(cell).isEmpty()) << field << " is not shown";
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        settle();
        key(Qt::Key_F2);
        QWidget* focus = QApplication::focusWidget();
        auto* combo = qobject_cast<QComboBox*>(focus);
        if (!combo && focus)
            combo = qobject_cast<QComboBox*>(focus->parentWidget());
        if (!combo) {
            ADD_FAILURE() << "the " << field << " cell opened no drop-down";
            key(Qt::Key_Escape);
            return {};
        }
        key(Qt::Key_Down, Qt::AltModifier);
        EXPECT_TRUE(waitFor([combo] { return combo->view()->isVisible(); })) << "the list did not drop down";
        QStringList values;
        for (int i = 0; i < combo->count(); ++i)
            values << combo->itemText(i);
        key(Qt::Key_Escape);
        if (combo->view()->isVisible())
            ADD_FAILURE() << "Esc left the list open";
        key(Qt::Key_Escape);
        EXPECT_FALSE(grid->isCellEditorOpen());
        return values;
    }

    ScopedHome home_;
    MessageRecorder boxes;
    std::unique_ptr<ProgramRun> run_;
};

TEST_F(VendorPickLists, TheStartAndAMoveThroughTheCatalogLeaveThemToTheirFirstUse)
{
    ProgramRun& run = start(false);
    ASSERT_TRUE(run.screen.State.StartupDone);
    for (auto [grid, field] : vendorColumns(run.screen))
        EXPECT_EQ(pickList(grid, field), QStringList()) << grid->objectName().toStdString();
    EXPECT_TRUE(run.screen.State.VendorPickListsStale);

    // The parts and labor navigators only mark them.
    run.data.PartsTable.first();
    run.data.PartsTable.next();
    run.screen.Catalog->PartsNavigatorClick(NavigateButton::Next);
    run.data.LaborTable.first();
    run.screen.Catalog->LaborNavigatorClick(NavigateButton::First);
    for (auto [grid, field] : vendorColumns(run.screen))
        EXPECT_EQ(pickList(grid, field), QStringList()) << grid->objectName().toStdString();

    // Built, every grid gets the one list: the parts' vendors, then the labor items', each once.
    run.screen.Hooks.FillVendorPickLists();
    for (auto [grid, field] : vendorColumns(run.screen))
        EXPECT_EQ(pickList(grid, field), QStringList({"Acme", "Bolt & Co", "Crew"}))
            << grid->objectName().toStdString();
    EXPECT_FALSE(run.screen.State.VendorPickListsStale);
    EXPECT_EQ(boxes.texts(), QStringList());
}

TEST_F(VendorPickLists, TheDropDownOffersTheVendorsAsItOpensAndAVendorTypedSince)
{
    ProgramRun& run = start(true);
    core::TMainScreen& screen = run.screen;
    clickTab(screen, screen.Materials);
    DBGrid* parts = screen.PartsGrid;
    ASSERT_GE(parts->model()->rowCount(), 3);
    EXPECT_EQ(openDropDown(parts, 1, "VENDOR"), QStringList({"Acme", "Bolt & Co", "Crew"}));

    // A part added after the start: "+", its code, Return; then its vendor typed into its cell.
    QTest::mouseClick(screen.Catalog->PartsNavigator->button(NavigateButton::Insert), Qt::LeftButton);
    settle();
    type("PIPE");
    key(Qt::Key_Return);
    const int added = parts->gridModel().currentRow();
    const QModelIndex vendorCell = parts->model()->index(added, gridColumn(parts, "VENDOR"));
    QTest::mouseClick(parts->viewport(), Qt::LeftButton, {}, parts->visualRect(vendorCell).center());
    settle();
    type("Dale Supply");
    key(Qt::Key_Return);
    QStringList stored;
    for (const QVariantMap& row : dbfRows(run.data.CostrelDatabase.folder() + "/parts.DBF"))
        stored << row.value("VENDOR").toString().trimmed();
    ASSERT_TRUE(stored.contains("Dale Supply")) << stored.join(", ").toStdString();

    const QStringList withTheNewVendor{"Acme", "Bolt & Co", "Dale Supply", "Crew"};
    EXPECT_EQ(openDropDown(parts, 0, "VENDOR"), withTheNewVendor);
    clickTab(screen, screen.LaborRates);
    ASSERT_GE(screen.LaborItemGrid->model()->rowCount(), 1);
    EXPECT_EQ(openDropDown(screen.LaborItemGrid, 0, "SUBC"), withTheNewVendor);
    EXPECT_EQ(boxes.texts(), QStringList());
}

} // namespace
} // namespace costrel::test
