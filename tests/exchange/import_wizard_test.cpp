/*
 * Drives TImportWizard as a user would: OpenSteps first, then a destination (0 is the prompt, 1
 * customers, 2 parts and labor), then a source file through Open Source, then column names in the
 * mapping lists, and finally Do import. The fixture answers file dialogs from a queue, records
 * every message box and counts the wizard's hook calls. Each test then checks what was enabled,
 * what was written to the tables, what the two status panels show or what a box told. Several
 * tests loop over cases with the same wizard and tables.
 */
#include "import_fixture.h"

#include "core/application_look.h"
#include "exchange/import_wizard.h"
#include "platform/widgets/data_grid_model.h"
#include "platform/widgets/radio_group.h"
#include "support/file_dialog_answers.h"
#include "support/message_recorder.h"
#include "support/shots_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

using namespace costrel;
using namespace costrel::exchange;

namespace {

class ImportWizardTest : public exchange::test::ImportFixture {
protected:
    ImportWizardTest()
    {
        // The wizard member is built before this body runs; the tables it reads and writes are
        // opened here, before any test step.
        for (dataset::TableComponent* t :
             {&data.PartsTable, &data.LaborTable, &data.RatesTable, &data.CompanyTable, &data.AssyTable,
              &data.PartsTable4, &data.LaborTable4})
            t->open();
        // Hook calls are only counted or logged: AdjustColumns runs on close, ResetCatalogViews on
        // OpenSteps, and ApplyAssemblyFilter after assemblies are added.
        wizard.Hooks.AdjustColumns = [this] { ++refreshes; };
        wizard.Hooks.ResetCatalogViews = [this] { ++resets; };
        wizard.Hooks.ApplyAssemblyFilter = [this](const QString& text) { assemblyFilters.append(text); };
    }

    // Text of status panel i: panel 0 carries the main message and panel 1 the second line, such
    // as the labor count.
    QString panel(int i) const { return wizard.StatusPanels[static_cast<size_t>(i)]->text(); }

    // Opens a file through "Open Source".
    void open(const QString& name, const QByteArray& bytes)
    {
        // The queued path is what the next file dialog returns; an empty string queued instead
        // acts as a cancel.
        files.enqueue(folder.write(name, bytes));
        wizard.OpenSourceClick();
    }

    costrel::test::FileDialogAnswers files;
    costrel::test::MessageRecorder boxes;
    TImportWizard wizard{state, data};
    int refreshes = 0, resets = 0;
    QStringList assemblyFilters;
};

// A price list as a spreadsheet program saves it as comma-delimited text: CRLF line ends, quoted
// fields where they hold commas, a currency column and Windows-1252 accented names.
const QByteArray priceList = "Code,Description,Unit,Material,Hours,Labor cost\r\n"
                             ",\"Gr\xe9goire & Fils, Inc.\",,,,\r\n"
                             "CU-1,\"Copper pipe 1\"\", type L\",Lf,\"$1,250.00\",0.5,$20.00\r\n"
                             "EL-2,Coud\xe9 90\xb0,Ea,$3.75,,\r\n"
                             "SV-3,\"Service call, 1 hr\",Ea,,1,$95.00\r\n";

TEST_F(ImportWizardTest, EnableRulesPerDestination)
{
    EXPECT_FALSE(wizard.OpenSource->isEnabled()) << "nothing to open before a destination is chosen";
    wizard.OpenSteps();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(wizard.PageControl->currentWidget(), wizard.AssignFieldsTab);
    EXPECT_FALSE(wizard.OpenSource->isEnabled());
    // Each row selects an item and lists which controls must then be enabled; item 0 keeps
    // whatever the item before it set, so its rows repeat the row above.
    const struct {
        int item;
        bool openSource, addAssys, customers, parts;
    } cases[] = {
        {1, true, false, true, false}, {0, true, false, true, false}, // the prompt keeps the previous state
        {2, true, true, false, true},  {0, true, true, false, true},  {1, true, false, true, false},
    };
    for (const auto& c : cases) {
        wizard.DestTableSelection->setItemIndex(c.item);
        EXPECT_EQ(wizard.OpenSource->isEnabled(), c.openSource) << c.item;
        EXPECT_EQ(wizard.AddAssys->isEnabled(), c.addAssys) << c.item;
        EXPECT_EQ(wizard.CustomerNamePanel->isEnabled(), c.customers) << c.item;
        EXPECT_EQ(wizard.PLFieldsPanel->isEnabled(), c.parts) << c.item;
    }
    // Zip4 and its label follow the CombineZip tick.
    EXPECT_FALSE(wizard.Zip4->isEnabled());
    EXPECT_FALSE(wizard.Label18->isEnabled());
    wizard.CombineZip->setChecked(true);
    EXPECT_TRUE(wizard.Zip4->isEnabled());
    EXPECT_TRUE(wizard.Label18->isEnabled());
}

TEST_F(ImportWizardTest, ChoicesKeptAcrossCloseAndReopenRefreshOnceOnClose)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(2);
    wizard.Type->setItemIndex(1);
    wizard.IncludeBlankFields->setChecked(true);
    open("list.csv", priceList);
    EXPECT_EQ(wizard.sourceRows().rowCount(), 4);
    wizard.CodeField->setEditText("Code");
    wizard.PageControl->setCurrentWidget(wizard.InputTab);
    // Closing runs AdjustColumns once, drops the source rows and clears WizardOpen; a second close
    // must not run it again.
    wizard.close();
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(wizard.WizardOpen);
    EXPECT_EQ(wizard.sourceRows().rowCount(), 0);
    wizard.close(); // closing again runs nothing
    EXPECT_EQ(refreshes, 1);

    // Reopening must bring back every choice and the last tab, but no rows in the grid.
    wizard.OpenSteps();
    EXPECT_EQ(wizard.DestTableSelection->itemIndex(), 2);
    EXPECT_EQ(wizard.Type->itemIndex(), 1);
    EXPECT_TRUE(wizard.IncludeBlankFields->isChecked());
    EXPECT_EQ(wizard.CodeField->currentText(), "Code");
    EXPECT_EQ(wizard.PageControl->currentWidget(), wizard.InputTab);
    EXPECT_TRUE(wizard.AddAssys->isEnabled());
    EXPECT_EQ(wizard.dBaseGrid->model()->rowCount(), 0);
}

TEST_F(ImportWizardTest, OpenSourceFillsListsAndStatus)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(2);
    wizard.Type->setItemIndex(1);
    wizard.IncludeBlankFields->setChecked(true);
    wizard.DescField->setEditText("old");
    // The price list has a header and four data rows; the first row has only a description.
    open("list.csv", priceList);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(panel(0), "4 Records found");
    EXPECT_EQ(panel(1), "");
    // Opening fills every mapping list with the six column names and clears text typed before,
    // here "old".
    EXPECT_EQ(wizard.DescField->count(), 6);
    EXPECT_EQ(wizard.DescField->currentText(), "") << "the shown text is emptied too";
    EXPECT_EQ(wizard.InputFile->text(), folder.file("list.csv"));
    // The quoted comma and the Windows-1252 é survive, and the currency sign is taken off
    // "$1,250.00" while its thousands comma stays.
    EXPECT_EQ(wizard.sourceRows().value(0, 1), QStringLiteral("Gr\u00e9goire & Fils, Inc."));
    EXPECT_EQ(wizard.sourceRows().value(1, 3), "1,250.00");
    // At row 0 the first navigator button is disabled; button 3 moves to the last row, where
    // button 2 is disabled, and button 1 steps back to row 2.
    EXPECT_FALSE(wizard.NavigatorButtons[0]->isEnabled());
    wizard.NavigatorButtons[3]->click();
    EXPECT_EQ(wizard.dBaseGrid->currentIndex().row(), 3);
    EXPECT_FALSE(wizard.NavigatorButtons[2]->isEnabled());
    wizard.NavigatorButtons[1]->click();
    EXPECT_EQ(wizard.dBaseGrid->currentIndex().row(), 2);
    // No file is left beside the source.
    EXPECT_EQ(QDir(folder.path()).entryList({"newSourceTable*"}, QDir::Files), QStringList());

    files.enqueue(QString()); // cancelled: nothing changes
    wizard.OpenSourceClick();
    EXPECT_EQ(wizard.sourceRows().rowCount(), 4);
}

TEST_F(ImportWizardTest, OpenSourceErrors)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(1);
    open("empty.txt", "");
    open("header.txt", "Name\tCity\r\n");
    // "Name" and "name" count as the same column twice, and the box quotes the second spelling.
    open("twice.txt", "Name\tname\r\nA1\tB2\r\n");
    files.enqueue(folder.file("missing.txt"));
    wizard.OpenSourceClick();
    // There is one error box per failed open: the empty file, the header-only file, the duplicate
    // column and the file that is not there.
    ASSERT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(boxes.shown()[0].text, "No records in source file");
    EXPECT_EQ(boxes.shown()[0].caption, "Costrel Works");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);
    EXPECT_EQ(boxes.shown()[1].text, "No field data found in source file");
    EXPECT_TRUE(boxes.shown()[2].text.contains("\"name\""));
    EXPECT_TRUE(boxes.shown()[3].text.startsWith("Unable to read the source file"));
    EXPECT_EQ(wizard.CustomerName->count(), 0);
}

TEST_F(ImportWizardTest, CustomerListsKeptAfterCustomersWereAdded)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(1);
    open("first.txt", "Company\tTown\r\nAcme\tOslo\r\n");
    wizard.CustomerName->setEditText("Company");
    wizard.City->setEditText("Town");
    wizard.DoImportClick();
    EXPECT_EQ(panel(0), "1 Customers imported");
    // A second file with other columns must not wipe the customer mapping chosen for the import
    // already done.
    open("second.txt", "Other\tColumns\r\nx1\ty1\r\n");
    EXPECT_EQ(wizard.CustomerName->currentText(), "Company");
    EXPECT_EQ(wizard.CustomerName->itemText(0), "Company");
    EXPECT_EQ(data.CompanyTable.recordCount(), 1);
    EXPECT_EQ(data.CompanyTable.text("CITY"), "Oslo");
}

TEST_F(ImportWizardTest, PromptDestinationImportsCustomersAndKeepsStatus)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(1);
    open("c.txt", "Company\r\nAcme1\r\n");
    wizard.CustomerName->setEditText("Company");
    // The mapping is set while customers is chosen; switching to the prompt item afterwards still
    // imports the customer, and the status keeps the read count instead of an import count.
    wizard.DestTableSelection->setItemIndex(0);
    wizard.DoImportClick();
    EXPECT_EQ(panel(0), "1 Records found");
    EXPECT_EQ(records("company.dbf").size(), 1u);
}

TEST_F(ImportWizardTest, EndToEndPriceListReachesTheCatalogGrids)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(2);
    wizard.Type->setItemIndex(1);
    wizard.IncludeBlankFields->setChecked(true);
    open("prices.csv", priceList);
    // LaborRateField is given "labor cost" in lower case while the header says "Labor cost", and
    // the labor rows are still priced from it.
    wizard.CodeField->setEditText("Code");
    wizard.DescField->setEditText("Description");
    wizard.CostBasisField->setEditText("Unit");
    wizard.MaterialUnitPriceField->setEditText("Material");
    wizard.LaborHourValueField->setEditText("Hours");
    wizard.LaborRateField->setEditText("labor cost");
    wizard.DoImportClick();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join("; ").toStdString();
    // Parts are CU-1 and EL-2, the rows with a material price; labor is CU-1 and SV-3, the rows
    // with hours. The code-less first row is counted in neither, but its description becomes the
    // VENDOR of parts and the SUBC of labor below it.
    EXPECT_EQ(panel(0), "2 Parts and materials items imported");
    EXPECT_EQ(panel(1), "2 Labor items imported");

    widgets::DataGridModel parts;
    parts.setDataSource(&data.PartsSource);
    parts.setColumns({{"CODE", "CODE"}, {"DESC", "DESC"}, {"VENDOR", "VENDOR"}});
    ASSERT_EQ(parts.rowCount(), 2);
    // Finds a column by its header text and reads one cell; a missing column gives a placeholder,
    // so the failure shows the name it looked for.
    auto cell = [](widgets::DataGridModel& grid, int row, const char* field) {
        for (int c = 0; c < grid.columnCount(); ++c)
            if (grid.headerData(c, Qt::Horizontal).toString() == QLatin1String(field))
                return grid.index(row, c).data().toString();
        return QStringLiteral("<no column %1>").arg(field);
    };
    const QString vendor = QStringLiteral("Gr\u00e9goire & Fils, Inc.");
    EXPECT_EQ(cell(parts, 0, "CODE"), "CU-1");
    EXPECT_EQ(cell(parts, 0, "DESC"), "Copper pipe 1\", type L");
    EXPECT_EQ(cell(parts, 0, "VENDOR"), vendor);
    EXPECT_EQ(data.PartsTable.number("PRICE"), 1250);
    EXPECT_EQ(cell(parts, 1, "DESC"), QStringLiteral("Coud\u00e9 90\u00b0"));

    widgets::DataGridModel labor;
    labor.setDataSource(&data.LaborSource);
    labor.setColumns({{"DESC", "DESC"}, {"SUBC", "SUBC"}});
    ASSERT_EQ(labor.rowCount(), 2);
    EXPECT_EQ(cell(labor, 1, "DESC"), "Service call, 1 hr");
    EXPECT_EQ(cell(labor, 1, "SUBC"), vendor);
    ASSERT_EQ(data.RatesTable.recordCount(), 2); // 20 / 0.5 and 95 / 1, both for the vendor
    data.RatesTable.first();
    // The first rate record belongs to CU-1, and its description holds the vendor name, not the
    // item's.
    EXPECT_EQ(data.RatesTable.number("RATE"), 40);
    EXPECT_EQ(data.RatesTable.text("DESC"), vendor);

    // The first click adds one assembly and applies the "NOT DELETEDX" filter through the hook;
    // the second click adds none.
    wizard.AddAssysClick();
    EXPECT_EQ(panel(0), "1 assemblies added");
    EXPECT_EQ(assemblyFilters, QStringList{"NOT DELETEDX"});
    EXPECT_EQ(data.AssyTable.recordCount(), 1);
    wizard.AddAssysClick();
    EXPECT_EQ(panel(0), "0 assemblies added");
}

// A price that is no number stops the import at its row with a box naming it; the rows before it are
// imported and counted, and the status says the import stopped. "nan" and "inf" read as numbers elsewhere but
// are no price.
TEST_F(ImportWizardTest, NotANumberIsReportedWithRowColumnAndCounts)
{
    // Each price goes through the same wizard and tables, and the good row A<i> of every pass
    // stays, so the parts count is i + 1 after pass i.
    const char* const prices[] = {"n/a", "nan", "NaN", "inf", "-inf"};
    for (int i = 0; i < int(std::size(prices)); ++i) {
        const QByteArray price = prices[i];
        SCOPED_TRACE(price.toStdString());
        boxes.clear();
        wizard.OpenSteps();
        wizard.DestTableSelection->setItemIndex(2);
        wizard.Type->setItemIndex(1);
        // Row 1 holds price 2 and row 2 holds the bad price, so row 1 is imported before the stop.
        open("bad.csv", "Code,Price\r\nA" + QByteArray::number(i) + ",2\r\nB" + QByteArray::number(i) + "," +
                            price + "\r\n");
        wizard.CodeField->setEditText("Code");
        wizard.MaterialUnitPriceField->setEditText("Price");
        wizard.DoImportClick();
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_TRUE(boxes.shown()[0].text.startsWith(
            QStringLiteral("Row 2, column \"Price\": \"%1\" is not a number.")
                .arg(QString::fromLatin1(price))))
            << boxes.shown()[0].text.toStdString();
        EXPECT_EQ(panel(0),
                  QStringLiteral("The import stopped: Row 2, column \"Price\": \"%1\" is not a number.")
                      .arg(QString::fromLatin1(price)));
        // Panel 1 reports what was saved before the stop: one part and no labor.
        EXPECT_EQ(panel(1), "Imported before it: 1 parts and materials items, 0 labor items.");
        EXPECT_EQ(data.PartsTable.recordCount(), i + 1);
    }
}

// An import that stores nothing says so in the status bar with its reason, never "0 ... imported",
// and leaves the tables as they were.
TEST_F(ImportWizardTest, AnImportThatStoredNothingSaysWhatWasNotDone)
{
    struct Case {
        const char* name;
        int destination;
        QByteArray file;
        QString said;
    };
    // Destination 2 is parts and 1 is customers. A value that is too long is quoted by its first
    // 40 characters plus "...", with its length and the field's, here 81 against 80.
    const Case cases[] = {
        {"a price that is no number in the first row", 2, "Code,Price\r\nA1,abc\r\nA2,3\r\n",
         "Nothing was imported: Row 1, column \"Price\": \"abc\" is not a number."},
        {"no row with a price", 2, "Code,Price\r\nA1,0\r\nA2,\r\n",
         "Nothing was imported: no row has a price or labor hours above zero."},
        {"no row with a name", 1, "Company,Price\r\n,3\r\n,4\r\n",
         "Nothing was imported: no row has a value in the columns the lists name."},
        {"a name longer than its field", 1, "Company,Price\r\n" + QByteArray(81, 'N') + ",3\r\n",
         "Nothing was imported: Row 1, column \"Company\": \"" + QString(40, u'N') +
             "...\" has 81 characters, and its field holds 80."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        wizard.OpenSteps();
        wizard.DestTableSelection->setItemIndex(c.destination);
        wizard.Type->setItemIndex(1);
        wizard.IncludeBlankFields->setChecked(true);
        open("nothing.csv", c.file);
        wizard.CustomerName->setEditText("Company");
        wizard.CodeField->setEditText("Code");
        wizard.MaterialUnitPriceField->setEditText("Price");
        // Clicked with the mouse, so the import runs through the button's signal as a user's click
        // would.
        QTest::mouseClick(wizard.DoImport, Qt::LeftButton);
        EXPECT_TRUE(panel(0).startsWith(c.said)) << panel(0).toStdString();
        EXPECT_EQ(panel(1), "");
        // The tables start empty and each case must leave them so, which also keeps later cases
        // from seeing earlier rows.
        EXPECT_TRUE(records("company.dbf").empty());
        EXPECT_TRUE(records("parts.DBF").empty());
    }
}

// A file that goes on after an empty line: its rows up to that line are read, and a box says where
// the rest was left.
TEST_F(ImportWizardTest, AFileGoingOnAfterAnEmptyLineIsToldSo)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(1);
    open("gap.txt", "Company\tCity\r\nAcme\tOslo\r\nBolt\tRome\r\n\r\nCrane\tBern\r\n");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              "The file continues after the empty line 4; rows after it were not read.");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Information);
    EXPECT_EQ(panel(0), "2 Records found");
}

// A read that fails leaves no progress text of its own behind.
TEST_F(ImportWizardTest, AFailedReadClearsTheStatus)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(1);
    open("good.txt", "Company\r\nAcme1\r\n");
    EXPECT_EQ(panel(0), "1 Records found");
    // The failed second open must clear the "1 Records found" left by the first.
    open("twice.txt", "Name\tname\r\nA1\tB2\r\nA3\tB4\r\n");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(panel(0), "");
    EXPECT_EQ(panel(1), "");
}

// Values cut to their fields are listed in the box at the end of the import, the import done.
TEST_F(ImportWizardTest, ValuesCutAreListedAtTheEnd)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(1);
    wizard.Type->setItemIndex(1);
    // 55 letters plus "@example.test" make a 68-character address, more than the email field
    // holds; the customer is still imported, and one box lists each cut value by row and column.
    open("mail.csv", "Company,Email\r\nAcme," + QByteArray(55, 'a') + "@example.test\r\n");
    wizard.CustomerName->setEditText("Company");
    wizard.ContactEmail->setEditText("Email");
    QTest::mouseClick(wizard.DoImport, Qt::LeftButton);
    EXPECT_EQ(panel(0), "1 Customers imported");
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, "1 values were cut to their field's width:\nRow 1, column \"Email\"");
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Information);
}

// Opening a file empties the mapping lists: "Do import" then says that nothing is mapped instead of
// "0 Customers imported", and writes nothing. Once a column is chosen the import runs.
TEST_F(ImportWizardTest, DoImportWithNothingMappedSaysSo)
{
    wizard.OpenSteps();
    for (const int destination : {1, 2}) {
        SCOPED_TRACE(destination);
        wizard.DestTableSelection->setItemIndex(destination);
        open("c.txt", "Company\tCode\r\nAcme\tA1\r\n");
        EXPECT_EQ(wizard.CustomerName->currentText(), "");
        boxes.clear();
        QTest::mouseClick(wizard.DoImport, Qt::LeftButton);
        ASSERT_EQ(boxes.shown().size(), 1);
        // The box text is the shared NothingMappedText, and nothing reaches either table.
        EXPECT_EQ(boxes.shown()[0].text, NothingMappedText);
        EXPECT_EQ(panel(0), "");
        EXPECT_TRUE(records("company.dbf").empty());
        EXPECT_EQ(data.PartsTable.recordCount(), 0);
    }
    wizard.DestTableSelection->setItemIndex(1);
    open("c.txt", "Company\tCode\r\nAcme\tA1\r\n");
    // Choosing item 0, the "Company" column, is enough for the customer import to run.
    wizard.CustomerName->setCurrentIndex(0);
    boxes.clear();
    QTest::mouseClick(wizard.DoImport, Qt::LeftButton);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(panel(0), "1 Customers imported");
}

// A value or column name of megabytes is shown by its first thousand characters: laid out whole at
// every paint, it would stall the window.
TEST_F(ImportWizardTest, AHugeValueIsShownByItsStart)
{
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(1);
    // The value is 5,000,004 characters long; the grid shows 1000 of them, "Acme" and 996 x's,
    // followed by "...".
    const QByteArray huge = "Acme" + QByteArray(5'000'000, 'x');
    open("huge.txt", "Company\t" + huge + "\r\n" + huge + "\t555\r\n");
    const QAbstractItemModel* model = wizard.dBaseGrid->model();
    const QString shown = model->data(model->index(0, 0)).toString();
    EXPECT_EQ(shown, "Acme" + QString(996, u'x') + "...");
    // The same huge text is the header of column 1, taken from the first line, and it is cut the
    // same way.
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), shown);
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "555");
}

TEST_F(ImportWizardTest, Screenshots)
{
    const QString shots = costrel::test::shotsFolder();
    core::ApplyApplicationLook(*qApp);
    QDir().mkpath(shots);
    wizard.OpenSteps();
    wizard.DestTableSelection->setItemIndex(2);
    wizard.Type->setItemIndex(1);
    wizard.IncludeBlankFields->setChecked(true);
    open("prices.csv", priceList);
    wizard.DescField->setEditText("Description");
    wizard.CodeField->setEditText("Code");
    wizard.show();
    // Each tab is grabbed with parts chosen, then the customers tab again with customers chosen,
    // where its panel is enabled; every save must succeed.
    const std::pair<QWidget*, const char*> tabs[] = {
        {wizard.InputTab, "input"}, {wizard.OptionsTab, "customers"}, {wizard.AssignFieldsTab, "parts"}};
    for (const auto& [tab, name] : tabs) {
        wizard.PageControl->setCurrentWidget(tab);
        QApplication::processEvents();
        EXPECT_TRUE(wizard.grab().save(shots + "/" + name + ".png"));
    }
    wizard.DestTableSelection->setItemIndex(1);
    wizard.PageControl->setCurrentWidget(wizard.OptionsTab);
    QApplication::processEvents();
    EXPECT_TRUE(wizard.grab().save(shots + "/customers-enabled.png"));
}

} // namespace
