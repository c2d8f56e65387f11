/*
 * Runs the import wizard dialog. The user picks a destination and a delimiter, opens a source file
 * that is read into a grid model, and maps source columns to fields through combo boxes. The user
 * then runs the import or adds assemblies. OpenSteps marks the wizard open and applies the chosen
 * destination, and OpenSourceClick fills the grid and the mapping lists. DoImportClick reads the
 * lists into a mapping, runs the import with BusyGuard set, and reports the counts, the reason of
 * a stop and the values cut. FormClose, reached from both closeEvent and done, drops the source
 * rows and calls the main window's hook.
 */
#include "exchange/import_wizard.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "exchange/assembly_pairs.h"
#include "exchange/catalog_import.h"
#include "exchange/customer_import.h"
#include "exchange/import_checks.h"
#include "exchange/source_grid_model.h"
#include "exchange/source_reader.h"
#include "platform/dbf/dbf_error.h"
#include "platform/os/exception_text.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/busy_cursor.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/file_dialog.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <algorithm>

namespace costrel::exchange {

namespace {

// Item indexes of DestTableSelection; Prompt, the first item, picks no destination.
enum Destination { Prompt = 0, Customers = 1, CatalogItems = 2 };

// Progress texts are repainted at most this often while a file is read.
constexpr qint64 ProgressRepaintMs = 100;

void showError(const QString& text)
{
    widgets::showMessage(text, QStringLiteral("Costrel Works"), widgets::MessageIcon::Error);
}

} // namespace

TImportWizard::TImportWizard(data::MainState& state, data::TEstimateData& data, QWidget* parent)
    : QDialog(parent), state_(state), data_(data)
{
    // Made first, because sourceRows(), navigate and updateNavigator use model_ without a null
    // check.
    model_ = new SourceGridModel(this);
    createControls();
    // The state of a new run: the prompt chosen, nothing to open yet, tab files, no blank fields.
    DestTableSelection->setItemIndex(Prompt);
    OpenSource->setEnabled(false);
    IncludeBlankFields->setChecked(false);
    Type->setItemIndex(0);
    // Applies the CombineZip box's starting state to the Zip4 list and its label.
    CombineZipClick();
    updateNavigator();
}

TImportWizard::~TImportWizard() = default;

void TImportWizard::ShowDialog()
{
    // A second call while the wizard is open only brings the window forward, so exec() is never
    // entered twice.
    if (WizardOpen) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
        raise();
        activateWindow();
        return;
    }
    OpenSteps();
    exec();
}

void TImportWizard::OpenSteps()
{
    WizardOpen = true;
    if (Hooks.ResetCatalogViews)
        Hooks.ResetCatalogViews();
    // DestTableSelectionClick does nothing until WizardOpen is set, so it must come after that
    // line.
    DestTableSelectionClick();
    setStatus(QString(), QString());
}

void TImportWizard::DestTableSelectionClick()
{
    if (!WizardOpen)
        return;
    switch (DestTableSelection->itemIndex()) {
    case Customers:
        // Switching to customers zeroes the catalog counts of a previous run.
        PartsAdded = LaborAdded = 0;
        AddAssys->setEnabled(false);
        CustomerNamePanel->setEnabled(true);
        PLFieldsPanel->setEnabled(false);
        OpenSource->setEnabled(true);
        CombineZipClick();
        break;
    case CatalogItems:
        // Zeroing CustomersAdded lets the next customer source file refill the customer lists.
        CustomersAdded = 0;
        AddAssys->setEnabled(true);
        CustomerNamePanel->setEnabled(false);
        PLFieldsPanel->setEnabled(true);
        OpenSource->setEnabled(true);
        break;
    default: // the prompt: the controls keep the state of the previous choice
        break;
    }
}

void TImportWizard::CombineZipClick()
{
    Label18->setEnabled(CombineZip->isChecked());
    Zip4->setEnabled(CombineZip->isChecked());
}

void TImportWizard::FormResize()
{
    // Each status panel takes half the bar less 5 pixels: a 300-pixel bar gives both panels 145,
    // and a very narrow bar gives 0 rather than a negative width.
    const int width = StatusBar->width() / 2 - 5;
    StatusPanels[0]->setFixedWidth(std::max(width, 0));
    StatusPanels[1]->setFixedWidth(std::max(width, 0));
}

void TImportWizard::HelpClick()
{
    if (!os::openHelpPage(QStringLiteral("Import_from_excel.htm")))
        showError(QStringLiteral("The help page Import_from_excel.htm could not be opened."));
}

void TImportWizard::OpenSourceClick()
{
    const QString path = widgets::getOpenFileName(
        this, QStringLiteral("Open"),
        InputFile->text().isEmpty() ? QString() : QFileInfo(InputFile->text()).path(),
        QStringLiteral(
            "Tab delimited text files (*.txt);;Comma delimited text files (*.csv);;All files (*)"));
    if (path.isEmpty())
        return;
    SourceReadResult result;
    {
        widgets::BusyCursor busy;
        InputFile->setText(path);
        // The old rows are dropped before reading, so a failed read leaves the grid empty.
        model_->setRows({});
        SourceFormat format;
        // Type item 1 means comma delimited; any other item means tab.
        format.delimiter = Type->itemIndex() == 1 ? u',' : u'\t';
        format.includeBlankFields = IncludeBlankFields->isChecked();
        QElapsedTimer shown;
        shown.start();
        bool first = true;
        result = ReadSourceFile(path, format, [&](qsizetype position, qsizetype size) {
            // The first report always paints; later ones paint only after 100 ms since the last,
            // so repaints do not slow a large file.
            if (!first && shown.elapsed() < ProgressRepaintMs)
                return;
            first = false;
            shown.restart();
            setStatus(QString::number(position) + QStringLiteral(" Characters processed"),
                      QStringLiteral("Out of ") + QString::number(size));
            StatusBar->repaint();
        });
    }
    // On a failed read the mapping lists keep their previous contents.
    if (result.error != SourceError::None) {
        // The progress of a read that failed says nothing true.
        setStatus(QString(), QString());
        StatusBar->repaint();
        showError(SourceErrorText(result));
        updateNavigator();
        return;
    }
    const QString rest = SourceRestText(result);
    widgets::BusyCursor busy;
    model_->setRows(std::move(result.rows));
    // Each column as wide as its longest name or value, within reason.
    const int charWidth = dBaseGrid->fontMetrics().averageCharWidth();
    for (int column = 0; column < model_->columnCount(); ++column)
        dBaseGrid->setColumnWidth(column,
                                  std::clamp(sourceRows().ColumnWidths.at(column) * charWidth + 12, 40, 320));
    if (model_->rowCount() > 0)
        dBaseGrid->setCurrentIndex(model_->index(0, 0));
    updateNavigator();
    // The catalog lists are refilled on every open. The customer lists are refilled only while
    // CustomersAdded is 0, so after a customer import their choices stay for the next file.
    if (DestTableSelection->itemIndex() == CatalogItems)
        fillLists(partLists());
    else if (CustomersAdded == 0)
        fillLists(customerLists());
    setStatus(QString::number(model_->rowCount()) + QStringLiteral(" Records found"), QString());
    StatusBar->repaint();
    if (!rest.isEmpty())
        widgets::showMessage(rest, QStringLiteral("Costrel Works"), widgets::MessageIcon::Information);
}

void TImportWizard::DoImportClick()
{
    // The import runs to its end (no Cancel); the window paints meanwhile and ignores other input.
    const int destination = DestTableSelection->itemIndex();
    // The prompt destination skips this check.
    if ((destination == CatalogItems && !MapsAnyColumn(sourceRows(), catalogMapping())) ||
        (destination == Customers && !MapsAnyColumn(sourceRows(), customerMapping()))) {
        // Not "0 imported": the user hears why nothing happened.
        setStatus(QString(), QString());
        StatusBar->repaint();
        showError(NothingMappedText);
        return;
    }
    widgets::LongWork work;
    PartsAdded = LaborAdded = CustomersAdded = 0;
    ImportOutcome outcome;
    try {
        // BusyGuard is set only around the import call and returns to its former value even when
        // the import throws.
        const QScopedValueRollback guard(state_.BusyGuard, true);
        // Every destination but CatalogItems, the prompt included, runs the customer import.
        if (destination == CatalogItems)
            outcome = ImportCatalogItems(state_, data_, sourceRows(), catalogMapping(), work.progress());
        else
            outcome = ImportCustomers(state_, data_, sourceRows(), customerMapping(), work.progress());
    } catch (const dbf::DbfError& error) {
        // When the import throws, outcome keeps its zero counts and only its error text is set.
        outcome.error = error.text();
    } catch (const std::exception& error) {
        outcome.error = os::exceptionText(error);
    }
    PartsAdded = outcome.PartsAdded;
    LaborAdded = outcome.LaborAdded;
    CustomersAdded = outcome.CustomersAdded;
    // All catalog and customer views are refreshed whatever the destination, and after a failure
    // too, because the rows before a stop stay written.
    refreshViews({"RatesTable2", "PartsTable4", "LaborTable4", "CompanyTable2", "RatesTable", "PartsTable",
                  "LaborTable", "CompanyTable"});
    // The prompt item runs the customer import and leaves the status as it was, unless the import
    // did not complete: a stop is always said.
    if (destination == Customers || destination == CatalogItems || !outcome.error.isEmpty()) {
        const ImportStatusTexts status = ImportStatus(outcome, destination == CatalogItems);
        setStatus(status.first, status.second);
    }
    StatusBar->repaint();
    // The values stored cut are listed in the last box, after the reason of a stop if there is one.
    const QString cuts = CutValuesText(outcome);
    if (!outcome.error.isEmpty())
        showError(cuts.isEmpty() ? outcome.error : outcome.error + QStringLiteral("\n\n") + cuts);
    else if (!cuts.isEmpty())
        widgets::showMessage(cuts, QStringLiteral("Costrel Works"), widgets::MessageIcon::Information);
}

void TImportWizard::AddAssysClick()
{
    // The busy cursor stays up through the error box at the end.
    widgets::BusyCursor busy;
    int added = 0;
    QString error;
    {
        const QScopedValueRollback guard(state_.BusyGuard, true);
        try {
            // When this throws, added stays 0, so the status below reads "0 assemblies added".
            added = AddAssembliesFromPairs(state_, data_);
        } catch (const dbf::DbfError& failure) {
            error = failure.text();
        } catch (const std::exception& failure) {
            error = os::exceptionText(failure);
        }
        // Refreshed inside the guard's block, so BusyGuard is still set while these views reload.
        refreshViews({"AssyTable2", "IPartsTable", "ILaborTable", "IPartsTable2", "ILaborTable2"});
    }
    if (data_.AssyTable.isOpen()) {
        // The assembly view ends on its first record.
        data_.AssyTable.refresh();
        data_.AssyTable.last();
        data_.AssyTable.first();
    }
    // The filter is reapplied whether or not adding succeeded.
    if (Hooks.ApplyAssemblyFilter)
        Hooks.ApplyAssemblyFilter(QStringLiteral("NOT DELETEDX"));
    setStatus(QString::number(added) + QStringLiteral(" assemblies added"), QString());
    StatusBar->repaint();
    if (!error.isEmpty())
        showError(error);
}

void TImportWizard::FormClose()
{
    // Both closeEvent and done call this, so only the first of them does the work.
    if (!WizardOpen)
        return;
    WizardOpen = false;
    // Only the source rows are freed; the mapping lists keep their texts.
    model_->setRows({});
    updateNavigator();
    if (Hooks.AdjustColumns)
        Hooks.AdjustColumns();
}

void TImportWizard::closeEvent(QCloseEvent* event)
{
    widgets::runShowingFailure([this] { FormClose(); });
    QDialog::closeEvent(event);
}

void TImportWizard::done(int result)
{
    widgets::runShowingFailure([this] { FormClose(); });
    QDialog::done(result);
}

void TImportWizard::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    FormResize();
}

const SourceRows& TImportWizard::sourceRows() const
{
    return model_->rows();
}

CustomerMapping TImportWizard::customerMapping() const
{
    CustomerMapping m;
    // Each list's current text may be typed rather than picked; MapsColumn trims it and compares
    // it to the column names without regard to case.
    m.CustomerName = CustomerName->currentText();
    m.ContactName = ContactName->currentText();
    m.ContactPhone = ContactPhone->currentText();
    m.ContactEmail = ContactEmail->currentText();
    m.Addr1 = Addr1->currentText();
    m.Addr2 = Addr2->currentText();
    m.City = City->currentText();
    m.Zip5 = Zip5->currentText();
    m.Zip4 = Zip4->currentText();
    m.Country = Country->currentText();
    m.State = State->currentText();
    m.CombineZip = CombineZip->isChecked();
    return m;
}

CatalogMapping TImportWizard::catalogMapping() const
{
    CatalogMapping m;
    m.CodeField = CodeField->currentText();
    m.CostBasisField = CostBasisField->currentText();
    m.DescField = DescField->currentText();
    m.MaterialUnitPriceField = MaterialUnitPriceField->currentText();
    m.OtherRateField = OtherRateField->currentText();
    m.LaborHourValueField = LaborHourValueField->currentText();
    m.LaborRateField = LaborRateField->currentText();
    return m;
}

std::vector<QComboBox*> TImportWizard::customerLists() const
{
    // Listed in the order of CustomerMapping's fields.
    return {CustomerName, ContactName, ContactPhone, ContactEmail, Addr1, Addr2,
            City,         Zip5,        Zip4,         Country,      State};
}

std::vector<QComboBox*> TImportWizard::partLists() const
{
    return {CodeField,      CostBasisField,      DescField,     MaterialUnitPriceField,
            OtherRateField, LaborHourValueField, LaborRateField};
}

void TImportWizard::fillLists(const std::vector<QComboBox*>& lists)
{
    for (QComboBox* list : lists) {
        list->clear();
        list->addItems(sourceRows().ColumnNames);
        // No item is chosen and the edit text is empty, so every list maps nothing until the user
        // picks a column, and MapsAnyColumn then stops an import.
        list->setCurrentIndex(-1);
        list->setEditText(QString());
    }
}

void TImportWizard::navigate(int button)
{
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    // With no current cell, row -1 becomes 0.
    const int current = std::max(dBaseGrid->currentIndex().row(), 0);
    // Indexed by button: first, prior, next, last. For example, with 10 rows and row 9 current,
    // next and last both stay on row 9.
    const int targets[] = {0, std::max(current - 1, 0), std::min(current + 1, rows - 1), rows - 1};
    const int column = std::max(dBaseGrid->currentIndex().column(), 0);
    dBaseGrid->setCurrentIndex(model_->index(targets[button], column));
    dBaseGrid->scrollTo(dBaseGrid->currentIndex());
}

void TImportWizard::updateNavigator()
{
    const int rows = model_->rowCount();
    const int current = dBaseGrid->currentIndex().isValid() ? dBaseGrid->currentIndex().row() : -1;
    // With no current cell (-1), first and prior are disabled while next and last are enabled.
    NavigatorButtons[0]->setEnabled(rows > 0 && current > 0);
    NavigatorButtons[1]->setEnabled(rows > 0 && current > 0);
    NavigatorButtons[2]->setEnabled(rows > 0 && current < rows - 1);
    NavigatorButtons[3]->setEnabled(rows > 0 && current < rows - 1);
}

void TImportWizard::setStatus(const QString& first, const QString& second)
{
    StatusPanels[0]->setText(first);
    StatusPanels[1]->setText(second);
}

void TImportWizard::refreshViews(std::initializer_list<const char*> tables)
{
    for (const char* name : tables)
        if (dataset::TableComponent* table = data_.table(QString::fromLatin1(name)); table && table->isOpen())
            table->refresh();
}

} // namespace costrel::exchange
