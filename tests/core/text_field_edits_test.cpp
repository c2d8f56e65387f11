// Every edit the program binds to a character field takes no more characters than the field holds,
// typed key by key; and a close after the longest texts stores every option.
#include "core/program_entry.h"
#include "core/report_dialogs.h"
#include "core/startup_services.h"
#include "data/table_schema.h"
#include "estimates/catalog_add_handlers.h"
#include "estimates/customers_page.h"
#include "estimates/estimate_items_tab.h"
#include "estimates/estimate_page.h"
#include "platform/dataset/data_source.h"
#include "platform/dbf/table.h"
#include "platform/os/secret_box.h"
#include "platform/widgets/data_grid_model.h"
#include "platform/widgets/db_edit.h"
#include "platform/widgets/db_grid.h"
#include "row_writers.h"
#include "support/dbf_rows.h"
#include "support/message_recorder.h"
#include "support/temp_folder.h"
#include "sync/sync_login_dialog.h"
#include "window_steps.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace costrel {
namespace {

// Selects what the edit holds and types `count` keys into it; returns what it then holds.
QString typeOver(QLineEdit* edit, int count, QChar key = u'w')
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, QString(count, key));
    return edit->text();
}

QLineEdit* lineEditOf(QWidget* widget)
{
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->lineEdit();
    return qobject_cast<QLineEdit*>(widget);
}

int width(const char* table, const char* field)
{
    return data::TextFieldWidth(QString::fromLatin1(table), field);
}

// The whole program as its entry makes it, every window of the start-up created, on a fresh home with
// a customer's estimate shown and a row in each catalog list and in the estimate.
class TextFieldEditsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        entry.createForms();
        screen().show();
        ASSERT_TRUE(test::waitFor([this] { return screen().State.TrackingOn; }));
        QApplication::setActiveWindow(&screen());
        data::TEstimateData& d = *screen().Data;
        test::appendCustomer(d, 5, "Acme Roofing");
        test::appendEstimate(d, 50, 5, "Garage roof");
        test::appendRecord(d.PartsTable3,
                           {{"PARTID", 1}, {"CODE", "P1"}, {"VENDOR", "Acme"}, {"TYPE", 2}, {"PRICE", 3}});
        test::appendRecord(d.RatesTable2, {{"RATEID", 1}, {"DESC", "Journeyman"}, {"RATE", 40}});
        test::appendRecord(d.LaborTable3, {{"LABORID", 1}, {"CODE", "L1"}, {"RATEID", 1}, {"HOURS", 1}});
        test::appendRecord(d.AssyTable2, {{"ASSYID", 1}, {"CODE", "A1"}});
        for (dataset::TableComponent* t :
             {&d.CompanyTable, &d.ProjectsTable, &d.PartsTable, &d.LaborTable, &d.RatesTable, &d.AssyTable})
            t->refresh();
        ASSERT_TRUE(d.CompanyTable.locate("CID", data::RecordId{5}));
        screen().CustomersTab->ApplyCustomerFilters();
        ASSERT_TRUE(d.ProjectsTable.locate("PID", data::RecordId{50}));
        screen().EstimateTab->ShowEstimateItems();
        ASSERT_TRUE(d.PartsTable.locate("PARTID", data::RecordId{1}));
        screen().EstimateItems->adding().PartsGridDblClick();
        test::settle();
    }

    core::TMainScreen& screen() { return *entry.mainScreen(); }
    data::TEstimateData& data() { return *screen().Data; }

    // Clicks the button and runs `inside` on the modal window it opens, then closes that window.
    bool withModal(QAbstractButton* button, const std::function<void(QWidget&)>& inside)
    {
        bool opened = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            opened = true;
            test::settle();
            inside(*dialog);
            dialog->close();
        });
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
        return opened;
    }

    void showTab(QWidget* page)
    {
        screen().TabControl->setCurrentWidget(page);
        test::settle();
    }

    QString paramsFile() { return screen().State.ParametersFolder + "/params.dbf"; }

    test::ScopedHome home;
    test::MessageRecorder boxes;
    core::StartupServices services;
    core::ProgramEntry entry{services};
};

struct EditCase {
    QString edit; // object name in its window
    int width;    // characters the field behind it holds
};

// The typed texts of the dialogs and setup pages that are not data-aware edits.
TEST_F(TextFieldEditsTest, EachDialogEditTakesNoMoreThanItsField)
{
    const EditCase workOrder[] = {
        {"Title1", width("params.dbf", "WOTITLE")},
        {"Subtitle1", width("params.dbf", "SUBTITLE1")},
        {"Subtitle2", width("params.dbf", "SUBTITLE2")},
    };
    ASSERT_TRUE(withModal(screen().EstimateTab->PrintWorkOrder, [&](QWidget& dialog) {
        for (const EditCase& c : workOrder) {
            SCOPED_TRACE(c.edit.toStdString());
            auto* edit = dialog.findChild<QLineEdit*>(c.edit);
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(typeOver(edit, c.width + 5).size(), c.width);
        }
    }));

    // The names of the optional estimate fields (F2NAME ...), of the custom cost bases and the
    // mail password in its protected form.
    std::vector<EditCase> setupEdits;
    for (int slot : {2, 3, 4, 5, 6, 7, 12, 13, 14})
        setupEdits.push_back(
            {QStringLiteral("Field%1").arg(slot),
             data::TextFieldWidth(u"fields.dbf", QStringLiteral("F%1NAME").arg(slot).toStdString())});
    for (int slot = 1; slot <= 10; ++slot)
        setupEdits.push_back({QStringLiteral("Custom%1").arg(slot), width("cfields.DBF", "COSTBASIS1")});
    setupEdits.push_back({"MailPassword", os::SecretBox::longestPassword(os::SecretBox::SmtpPasswordWidth)});

    auto* setupButton = screen().Utilities->findChild<QPushButton*>("SetupCW");
    ASSERT_NE(setupButton, nullptr);
    showTab(screen().Utilities);
    ASSERT_TRUE(withModal(setupButton, [&](QWidget& setup) {
        auto* useAuth = setup.findChild<QCheckBox*>("UseAuth");
        ASSERT_NE(useAuth, nullptr);
        if (!useAuth->isChecked())
            useAuth->click(); // the password box is open only for authentication
        for (const EditCase& c : setupEdits) {
            SCOPED_TRACE(c.edit.toStdString());
            QLineEdit* edit = lineEditOf(setup.findChild<QWidget*>(c.edit));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(typeOver(edit, c.width + 5).size(), c.width);
        }
        // The key columns of the sort orders (AF1 to AF4).
        auto* sorts = setup.findChild<QTableWidget*>("SortsGrid");
        ASSERT_NE(sorts, nullptr);
        ASSERT_GT(sorts->rowCount(), 0);
        for (int column : {2, 4, 6, 8}) {
            SCOPED_TRACE(column);
            QLineEdit* edit = lineEditOf(sorts->cellWidget(0, column));
            ASSERT_NE(edit, nullptr);
            EXPECT_EQ(typeOver(edit, 25).size(), width("sorts.DBF", "AF1"));
        }
    }));

    sync::TSyncLogin login(data().ParamsTable);
    login.show();
    const EditCase loginEdits[] = {
        {"UserName", width("params.dbf", "USERNAME")},
        {"Password", os::SecretBox::longestPassword(os::SecretBox::SyncPasswordWidth)},
    };
    for (const EditCase& c : loginEdits) {
        SCOPED_TRACE(c.edit.toStdString());
        auto* edit = login.findChild<QLineEdit*>(c.edit);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(typeOver(edit, c.width + 5).size(), c.width);
    }
    login.close();
}

// Every data-aware edit of the program, on the main window and in every window made at start-up,
// takes at most what its character field holds; so does the editor of every character column of
// every grid, a pick list's too.
TEST_F(TextFieldEditsTest, EveryBoundEditAndGridEditorTakesNoMoreThanItsField)
{
    int edits = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* edit = qobject_cast<widgets::DBEdit*>(widget);
        if (!edit)
            continue;
        dataset::TableComponent* table = edit->link().table();
        const int field = table && table->isOpen() ? table->fieldIndex(edit->link().dataField()) : -1;
        if (field < 0 || table->fields().at(field).kind != dataset::FieldKind::Text)
            continue;
        ++edits;
        EXPECT_EQ(edit->maxLength(), table->fields().at(field).width)
            << edit->objectName().toStdString() << " bound to " << edit->link().dataField().toStdString();
    }
    EXPECT_GT(edits, 0);

    // Every grid over a table with a row; the estimate grid's vendor column has a pick list.
    int columns = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* grid = qobject_cast<widgets::DBGrid*>(widget);
        if (!grid || grid->model()->rowCount() == 0)
            continue;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QModelIndex cell = grid->model()->index(0, c);
            const int holds = cell.data(widgets::DataGridModel::FieldWidthRole).toInt();
            if (holds <= 0 || !(grid->model()->flags(cell) & Qt::ItemIsEditable))
                continue;
            ++columns;
            QStyleOptionViewItem option;
            QWidget* editor = grid->itemDelegateForIndex(cell)->createEditor(grid->viewport(), option, cell);
            QLineEdit* line = lineEditOf(editor);
            ASSERT_NE(line, nullptr) << grid->objectName().toStdString() << " column " << c;
            EXPECT_EQ(line->maxLength(), holds) << grid->objectName().toStdString() << " column " << c;
            delete editor;
        }
    }
    EXPECT_GT(columns, 0);
}

// What each number column of the grids holds: digits before the point (a minus sign takes one of
// them) and after it, as the table structures give them (N(20,6) and N(11,0)).
const struct NumberColumn {
    const char* grid;
    const char* field;
    int before;
    int after;
} numberColumns[] = {
    {"EstimateGrid", "QTY", 13, 6},    {"EstimateGrid", "FEET", 13, 6},  {"EstimateGrid", "INCHES", 13, 6},
    {"EstimateGrid", "METERS", 13, 6}, {"EstimateGrid", "ORDER", 11, 0}, {"LaborRateGrid", "RATE", 13, 6},
};

// Every number column of every grid with a row takes every key typed into its editor, and refuses a
// number with one digit too many before the point, a negative one with as many digits as the column
// holds, and one with a decimal too many, naming what the column holds.
TEST_F(TextFieldEditsTest, EveryNumberColumnTakesEveryKeyAndRefusesWhatItsFieldCannotHoldWhole)
{
    std::set<std::string> seen;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* grid = qobject_cast<widgets::DBGrid*>(widget);
        dataset::TableComponent* table = grid && grid->dataSource() ? grid->dataSource()->dataSet() : nullptr;
        if (!grid || !table || grid->model()->rowCount() == 0)
            continue;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            const QModelIndex cell = grid->model()->index(0, c);
            const int field = table->fieldIndex(grid->gridModel().columns()[static_cast<size_t>(c)].field);
            if (field < 0 || !(grid->model()->flags(cell) & Qt::ItemIsEditable))
                continue;
            const dataset::FieldInfo& info = table->fields().at(field);
            if (info.kind != dataset::FieldKind::Float && info.kind != dataset::FieldKind::Integer)
                continue;
            const std::string where = grid->objectName().toStdString() + " " + info.name.toStdString();
            const auto expected =
                std::find_if(std::begin(numberColumns), std::end(numberColumns), [&](auto& n) {
                    return grid->objectName() == QLatin1String(n.grid) && info.name == QLatin1String(n.field);
                });
            if (expected == std::end(numberColumns)) {
                ADD_FAILURE() << where << " is not in the table of number columns";
                continue;
            }
            seen.insert(where);
            const int before = expected->before, after = expected->after;

            QStyleOptionViewItem option;
            QWidget* editor = grid->itemDelegateForIndex(cell)->createEditor(grid->viewport(), option, cell);
            QLineEdit* line = lineEditOf(editor);
            ASSERT_NE(line, nullptr) << where;
            const QString longest =
                QString(before + 1, u'7') + QStringLiteral(".") + QString(after + 1, u'5');
            line->clear();
            QTest::keyClicks(line, longest);
            EXPECT_EQ(line->text(), longest) << where;
            delete editor;

            const QString holds =
                after > 0
                    ? QStringLiteral(" does not fit this column, which holds numbers of up to %1 digits "
                                     "before the point (%2 for a negative number) and %3 after it")
                          .arg(before)
                          .arg(before - 1)
                          .arg(after)
                    : QStringLiteral(" does not fit this column, which holds whole numbers of up to %1 "
                                     "digits (%2 for a negative number)")
                          .arg(before)
                          .arg(before - 1);
            QStringList refused = {QString(before + 1, u'7'), QStringLiteral("-") + QString(before, u'7')};
            if (after > 0)
                refused << QStringLiteral("1.") + QString(after + 1, u'5');
            for (const QString& typed : refused) {
                boxes.clear();
                EXPECT_FALSE(grid->model()->setData(cell, typed, Qt::EditRole))
                    << where << " " << typed.toStdString();
                ASSERT_EQ(boxes.shown().size(), 1) << where << " " << typed.toStdString();
                // A column without a header caption (the estimate's, captioned above the grid) is named by
                // its field.
                QString caption = grid->model()->headerData(c, Qt::Horizontal).toString().simplified();
                if (caption.isEmpty())
                    caption = info.name;
                EXPECT_TRUE(boxes.shown()[0].text.startsWith(caption + ": " + typed + holds))
                    << where << ": " << boxes.shown()[0].text.toStdString();
            }
            boxes.clear();
        }
    }
    for (const NumberColumn& n : numberColumns)
        EXPECT_TRUE(seen.count(std::string(n.grid) + " " + n.field))
            << n.grid << " " << n.field << " not shown";
}

// Every work-order text typed to its end, the boxes changed, the dialog closed and the program
// closed: the options table keeps every option (read back by dbfread).
TEST_F(TextFieldEditsTest, ACloseAfterTheLongestTextsStoresEveryOption)
{
    const int title = width("params.dbf", "WOTITLE");
    const int subtitle = width("params.dbf", "SUBTITLE1");
    ASSERT_TRUE(withModal(screen().EstimateTab->PrintWorkOrder, [&](QWidget& dialog) {
        typeOver(dialog.findChild<QLineEdit*>("Title1"), title + 5, u't');
        typeOver(dialog.findChild<QLineEdit*>("Subtitle1"), subtitle + 5, u'a');
        typeOver(dialog.findChild<QLineEdit*>("Subtitle2"), subtitle + 2, u'b');
        for (const char* box : {"ShowLaborTotal", "ShowCustomerAddress", "ShowPricePerLabor"}) {
            auto* check = dialog.findChild<QCheckBox*>(box);
            ASSERT_NE(check, nullptr) << box;
            if (!check->isChecked())
                QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(6, check->height() / 2));
            EXPECT_TRUE(check->isChecked()) << box;
        }
    }));
    showTab(screen().Utilities);
    const QString file = paramsFile();
    core::RunFormDestroy(screen());

    const QList<QVariantMap> rows = test::dbfRows(file);
    ASSERT_EQ(rows.size(), 1);
    const QVariantMap& o = rows.front();
    EXPECT_EQ(o.value("WOTITLE").toString(), QString(title, u't'));
    EXPECT_EQ(o.value("SUBTITLE1").toString(), QString(subtitle, u'a'));
    EXPECT_EQ(o.value("SUBTITLE2").toString(), QString(subtitle, u'b'));
    EXPECT_TRUE(o.value("SLT").toBool());
    EXPECT_TRUE(o.value("SCA").toBool());
    EXPECT_TRUE(o.value("SPPL").toBool());
    EXPECT_EQ(o.value("PAGE").toDouble(), 7);
    EXPECT_EQ(o.value("CID").toDouble(), 5);
    EXPECT_EQ(o.value("PID").toDouble(), 50);
    EXPECT_EQ(boxes.texts(), QStringList());
}

} // namespace
} // namespace costrel
