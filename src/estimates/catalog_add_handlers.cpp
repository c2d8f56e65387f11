/*
 * Connects the catalog's part, labor and assembly grids, and two added "Add all" buttons, to rows
 * appended to the current estimate. Each handler first checks estimateDefined, then writes through
 * the shared EstimateItemWriter. Where it has the new row's id, it makes that id the current
 * estimate item. It reports on the status bar and ends with afterAdding, which refreshes the
 * estimate and its pick lists and totals. Assembly double-clicks go through the quantity dialog to
 * AddAssemblyToEstimate, with one set of record indexes kept across every insertion.
 */
#include "estimates/catalog_add_handlers.h"

#include "data/estimate_data.h"
#include "estimates/assembly_insertion.h"
#include "estimates/assy_quantity_dialog.h"
#include "estimates/catalog_adding.h"
#include "estimates/entry_rules.h"
#include "estimates/estimate_item_writer.h"
#include "estimates/estimate_items_view.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/long_work.h"
#include "platform/widgets/message_box.h"

#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>

namespace costrel::estimates {

namespace {

using dataset::TableComponent;

// Keeps a button 8 after the record mover that ends the catalog list's navigator row, under the grid;
// placed after the catalog's own placing of that row has run.
class EndOfNavigatorRow : public QObject {
public:
    // Parented to the button, so it goes when the button goes. It watches the button's parent
    // panel, not the button.
    EndOfNavigatorRow(QWidget* button, const char* mover)
        : QObject(button), button_(button), mover_(QString::fromLatin1(mover))
    {
        button->parentWidget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // singleShot(0) places the button on a later pass of the event loop, after the panel's own
        // handling of the resize or show. Returning false lets the panel still see the event.
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] { place(); });
        return false;
    }

private:
    void place()
    {
        QWidget* panel = button_->parentWidget();
        // geometry().right() is the mover's last pixel column, so +1 + 8 leaves an 8-pixel gap. A
        // mover with x 150 and width 50 has right() 199, which puts the button at x 208. Without a
        // mover the button goes to the panel's bottom-right corner, 8 pixels in from the side and
        // 6 from the bottom.
        if (auto* mover = panel->findChild<QWidget*>(mover_))
            button_->move(mover->geometry().right() + 1 + 8, mover->y());
        else
            button_->move(panel->width() - button_->width() - 8, panel->height() - button_->height() - 6);
    }

    QWidget* button_;
    QString mover_;
};

// With no panel there is no button, and the constructor then connects nothing for it.
QPushButton* addAllButton(QGroupBox* panel, const char* name, const char* mover, const QString& hint)
{
    if (!panel)
        return nullptr;
    auto* button = new QPushButton(QStringLiteral("Add all"), panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    // At least 60 wide and always 25 high.
    button->resize(std::max(60, button->sizeHint().width()), 25);
    new EndOfNavigatorRow(button, mover);
    return button;
}

bool askAddAll(int count, const char* noun)
{
    widgets::MessageRequest request;
    request.text = QStringLiteral("Do you want to add all ") + QString::number(count) + QLatin1Char(' ') +
                   QString::fromLatin1(noun) + QStringLiteral(" into the current estimate?");
    request.caption = QStringLiteral("Costrel Works");
    request.icon = widgets::MessageIcon::Question;
    request.buttons = widgets::MessageButtons::OkCancel;
    // Cancel is the default button, so Return alone declines. Only OK adds.
    request.defaultButton = widgets::MessageButton::Cancel;
    return widgets::showMessage(request) == widgets::MessageButton::Ok;
}

} // namespace

CatalogAddHandlers::CatalogAddHandlers(EstimatesContext& context, EstimateItemsView& items,
                                       EstimateItemWriter& writer, CatalogAddWidgets widgets, QObject* parent)
    : QObject(parent), ctx_(context), items_(items), writer_(writer), w_(std::move(widgets))
{
    // Made once and kept, so the single-item check box holds its state between assemblies. It is
    // parented to the parts grid's window when there is a parts grid.
    quantity_ = new TEditAssyDetail(w_.PartsGrid ? w_.PartsGrid->window() : nullptr);
    AddAllParts = addAllButton(w_.MaterialsPanel, "AddAllParts", "MovePartsRecordDown",
                               QStringLiteral("Add all shown parts and materials to the estimate"));
    AddAllLabor = addAllButton(w_.LaborPanel, "AddAllLabor", "MoveLaborRecordDown",
                               QStringLiteral("Add all shown labor items to the estimate"));
    if (AddAllParts)
        connect(AddAllParts, &QPushButton::clicked, this, widgets::guarded([this] { AddAllPartsClick(); }));
    if (AddAllLabor)
        connect(AddAllLabor, &QPushButton::clicked, this, widgets::guarded([this] { AddAllLaborClick(); }));
    if (w_.PartsGrid)
        connect(w_.PartsGrid, &QAbstractItemView::doubleClicked, this,
                widgets::guarded([this] { PartsGridDblClick(); }));
    if (w_.LaborItemGrid)
        connect(w_.LaborItemGrid, &QAbstractItemView::doubleClicked, this,
                widgets::guarded([this] { LaborItemGridDblClick(); }));
    for (widgets::DBGrid* grid : {w_.AssyGrid1, w_.AssyGrid2})
        if (grid)
            connect(grid, &QAbstractItemView::doubleClicked, this,
                    widgets::guarded([this] { AssyGridDblClick(); }));
}

RecordId CatalogAddHandlers::currentPid() const
{
    // The PID of the current project record is the estimate that new rows join.
    return ctx_.Data->ProjectsTable.integer(QStringLiteral("PID"));
}

bool CatalogAddHandlers::estimateDefined(bool clearPanel0)
{
    // An estimate counts as defined only with state and data present, the database open, and both
    // a project record and a company record.
    if (ctx_.State && ctx_.Data && ctx_.State->DatabaseOpen && ctx_.Data->ProjectsTable.hasRecord() &&
        ctx_.Data->CompanyTable.hasRecord())
        return true;
    if (clearPanel0)
        ctx_.status(0, QString());
    ctx_.status(1, QStringLiteral("No estimate defined"));
    return false;
}

void CatalogAddHandlers::afterAdding()
{
    data::TEstimateData& d = *ctx_.Data;
    // The estimate table is refreshed first, so the callbacks that follow work from the new rows.
    if (d.EstimateTable.isOpen())
        d.EstimateTable.refresh();
    EstimatesContext::call(ctx_.AdjustLengthColumns);
    EstimatesContext::call(ctx_.FillSectionPickList);
    EstimatesContext::call(ctx_.FillLocationPickList);
    EstimatesContext::call(ctx_.QuickTotalClick);
}

void CatalogAddHandlers::PartsGridDblClick()
{
    if (!estimateDefined(true) || !ctx_.Data->PartsTable.hasRecord())
        return;
    const CatalogPart part = ReadCatalogPart(ctx_.Data->PartsTable);
    // The new row's id becomes the current estimate item.
    ctx_.State->CurrentIds[data::RecordKind::EstimateItems] =
        writer_.AppendEstimateItem(PartItemValues(part, currentPid(), AddWay::DoubleClick));
    ctx_.status(1, part.code + QStringLiteral(" added to estimate"));
    afterAdding();
}

void CatalogAddHandlers::LaborItemGridDblClick()
{
    if (!estimateDefined(true) || !ctx_.Data->LaborTable.hasRecord())
        return;
    data::TEstimateData& d = *ctx_.Data;
    const CatalogLabor labor = ReadCatalogLabor(d.LaborTable);
    // RatesTable2 is used when it is open, otherwise RatesTable.
    const std::optional<double> rate =
        LaborRateOf(d.RatesTable2.isOpen() ? d.RatesTable2 : d.RatesTable, labor.rateId);
    // Without a rate nothing is written. The failure goes to the status bar and to an error box.
    if (!rate) {
        ctx_.status(1, QStringLiteral("No labor rate defined"));
        widgets::MessageRequest request;
        request.text = QStringLiteral("No labor rate defined");
        request.caption = QStringLiteral("Error");
        request.icon = widgets::MessageIcon::Error;
        widgets::showMessage(request);
        return;
    }
    ctx_.State->CurrentIds[data::RecordKind::EstimateItems] =
        writer_.AppendEstimateItem(LaborItemValues(labor, *rate, currentPid(), AddWay::DoubleClick));
    ctx_.status(1, labor.code + QStringLiteral(" added to estimate"));
    afterAdding();
}

void CatalogAddHandlers::AddAllPartsClick()
{
    if (!estimateDefined(true) || !ctx_.Data->PartsTable.isOpen())
        return;
    TableComponent& parts = ctx_.Data->PartsTable;
    // The count is taken before the question, and that same number is asked about, passed on and
    // reported.
    const int count = parts.recordCount();
    if (!askAddAll(count, "part and material items"))
        return;
    // Long work without Cancel (half the items would stay added); the status bar counts.
    widgets::LongWork work;
    estimates::AddAllParts(parts, count, currentPid(), writer_,
                           [this, &work](int done, int total, const QString&) {
                               // The count changes every fiftieth row; a text every row would cost more than
                               // the rows themselves.
                               if (done % 50 == 0 || done == total)
                                   ctx_.status(1, QStringLiteral("Adding ") + QString::number(done) +
                                                      QStringLiteral(" of ") + QString::number(total));
                               work.step(done, total);
                           });
    // The reported number is the count taken at the start.
    ctx_.status(1, QString::number(count) + QStringLiteral(" items added to estimate"));
    afterAdding();
}

void CatalogAddHandlers::AddAllLaborClick()
{
    if (!estimateDefined(true) || !ctx_.Data->LaborTable.isOpen())
        return;
    data::TEstimateData& d = *ctx_.Data;
    const int count = d.LaborTable.recordCount();
    if (!askAddAll(count, "labor items"))
        return;
    // Long work without Cancel, as for the parts.
    widgets::LongWork work;
    estimates::AddAllLabor(d.LaborTable, d.RatesTable2.isOpen() ? d.RatesTable2 : d.RatesTable, count,
                           currentPid(), writer_, [this, &work](int done, int total, const QString& code) {
                               // A progress call with a null code leaves the status text as it is
                               // and only advances the long work.
                               if (!code.isNull())
                                   ctx_.status(1, code + QStringLiteral(" added to estimate"));
                               work.step(done, total);
                           });
    afterAdding();
}

void CatalogAddHandlers::AssyGridDblClick()
{
    if (!estimateDefined(false))
        return;
    data::TEstimateData& d = *ctx_.Data;
    if (!d.AssyTable.hasRecord())
        return;
    // The detail views show the current assembly's lines, removed ones too.
    if (d.IPartsTable.recordCount() == 0 && d.ILaborTable.recordCount() == 0) {
        ctx_.status(1, QStringLiteral("No assembly defined"));
        return;
    }
    AssemblyRef assembly;
    assembly.pid = currentPid();
    assembly.assyId = d.AssyTable.integer(QStringLiteral("ASSYID"));
    assembly.code = d.AssyTable.text(QStringLiteral("CODE"));
    assembly.desc = d.AssyTable.text(QStringLiteral("DESC"));
    if (w_.AssyColor)
        quantity_->FieldColor = w_.AssyColor();
    quantity_->HelpLevel = ctx_.State->HelpLevel;
    // The dialog is modal and proposes 1. The answer is read from its fields once it returns.
    quantity_->ShowAssyQuantity(assembly.code, assembly.desc, 1);
    if (quantity_->AssyInsertCancelled) {
        ctx_.status(0, QString());
        ctx_.status(1, QString());
        return;
    }
    assembly.single = quantity_->AssyAsSingleItem;
    // The estimate's current row count, or 0 when its table is closed, becomes the header's ORDER.
    AssemblyInsertion insertion{assembly, quantity_->AssyQuantity,
                                d.EstimateTable.isOpen() ? d.EstimateTable.recordCount() : 0};
    const AssemblyInsertResult result =
        AddAssemblyToEstimate(d, items_.index(), writer_, insertion, &assemblyIndexes_);
    if (result.refused) {
        ctx_.status(0, QString());
        ctx_.status(1, QStringLiteral("Assembly already exists in this estimate"));
        return;
    }
    // Nothing was written. Both status panels are cleared and the quantity is named in a warning.
    if (result.tooLarge) {
        ctx_.status(0, QString());
        ctx_.status(1, QString());
        widgets::showMessage(AssemblyTooLargeError(insertion.quantity),
                             QStringLiteral("Enter Assembly quantity"), widgets::MessageIcon::Warning);
        return;
    }
    // lastEstId is 0 only when no row was written, and then the current estimate item stays as it
    // was.
    if (result.lastEstId != 0)
        ctx_.State->CurrentIds[data::RecordKind::EstimateItems] = result.lastEstId;
    // A shortfall still leaves the parts and the earlier labor items in the estimate, so
    // afterAdding runs in this case too.
    if (result.laborShortfall) {
        ctx_.status(0, QStringLiteral("some items in ") + assembly.code +
                           QStringLiteral(" could not be added to estimate"));
        ctx_.status(1, QStringLiteral("due to metric / standard mismatch or absense of labor rate"));
    } else {
        ctx_.status(1, assembly.code + QStringLiteral(" assy added to estimate"));
    }
    afterAdding();
}

} // namespace costrel::estimates
