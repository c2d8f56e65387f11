/*
 * A top-level window that appends a bid's estimate item descriptions to the bid's PDESC text.
 * ShowAddNotes stores the bid id, places the window and loads the measuring font.
 * FilterBidEstimates narrows ProjectsTable3 to the estimates linked to that bid through
 * IProjectTable2, and a click on an estimate narrows EstimateTable5 to its items. "Add all" or a
 * double click builds lines with ItemDescriptionLines, measured in FontTest's font, and addLines
 * appends them to PDESC in BidTable. OpenFlag marks an open session; closing clears it and lifts
 * the filter on ProjectsTable3.
 */
#include "bids/add_notes.h"

#include "data/change_tracking.h"
#include "data/estimate_data.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/report/text_measure.h"
#include "platform/widgets/buttonless_title.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/screen_fit.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cmath>

namespace costrel::bids {

namespace {

using dataset::TableComponent;

// A filter naming no estimate: no live estimate has this id.
const QString NoEstimate = QStringLiteral("(PID = 9999999999) AND (NOT DELETEDX)");

// A list of one column of names: the column fills the list and grows to its longest name, the list
// then scrolling sideways; a name the list still cuts shows whole in its hint.
class NamesFillList : public QObject {
public:
    // Parented to the grid, so the grid deletes it. Column 0 gets a value fit of the cell width of
    // 120 'W' characters, and the filter watches the viewport, because the viewport's size is the
    // width the column must fill.
    explicit NamesFillList(widgets::DBGrid* grid) : QObject(grid), grid_(grid)
    {
        grid->setValueFit(0, grid->cellWidthFor(QString(120, QLatin1Char('W'))));
        grid->viewport()->installEventFilter(this);
    }

protected:
    // On each viewport resize, column 0 is set to the viewport's whole width, but only once a
    // model with at least one column exists. Returning false lets the grid handle the resize as
    // well.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize && grid_->model() && grid_->model()->columnCount() > 0)
            grid_->setColumnWidth(0, grid_->viewport()->width());
        return false;
    }

private:
    // Not owned: the grid is this object's parent.
    widgets::DBGrid* grid_;
};

// The filter text is changed while filtering is off and switched on again afterwards, then the
// view refreshes, so the rows shown follow the new text.
void applyFilter(TableComponent& view, const QString& text)
{
    view.setFiltered(false);
    view.setFilter(text);
    view.setFiltered(true);
    view.refresh();
}

} // namespace

// The widgets are owned through their Qt parents. Every handler is wrapped in widgets::guarded.
TAddNotes::TAddNotes(AddNotesContext context) : QWidget(nullptr), ctx_(std::move(context))
{
    setObjectName(QStringLiteral("AddNotes"));
    setWindowTitle(QStringLiteral("Add project description text"));
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);
    auto* layout = new QVBoxLayout(this);
    auto* estimates = new QGroupBox(QStringLiteral("Select estimates in bid"), this);
    estimates->setObjectName(QStringLiteral("EstimatePanel2"));
    ProjectGrid2 = new widgets::DBGrid(estimates);
    ProjectGrid2->setObjectName(QStringLiteral("ProjectGrid2"));
    ProjectGrid2->setToolTip(QStringLiteral("Click Estimate tab for more info on this estimate"));
    ProjectGrid2->setColumns({widgets::GridColumn(QStringLiteral("DESC"), QStringLiteral("Estimates"), 40)});
    (new QVBoxLayout(estimates))->addWidget(ProjectGrid2);
    auto* items = new QGroupBox(
        QStringLiteral("Estimate item descriptions  - Double click on an item to add to bid document"), this);
    items->setObjectName(QStringLiteral("EstimateGrid"));
    EstDescGrid = new widgets::DBGrid(items);
    EstDescGrid->setObjectName(QStringLiteral("EstDescGrid"));
    EstDescGrid->setColumns({widgets::GridColumn(QStringLiteral("DESC"), QStringLiteral("Description"), 50)});
    RzDBNavigator1 = new widgets::DBNavigator(items);
    RzDBNavigator1->setObjectName(QStringLiteral("RzDBNavigator1"));
    RzDBNavigator1->setVisibleButtons({widgets::NavigateButton::First, widgets::NavigateButton::Prior,
                                       widgets::NavigateButton::Next, widgets::NavigateButton::Last});
    auto* itemsLayout = new QVBoxLayout(items);
    itemsLayout->addWidget(EstDescGrid);
    itemsLayout->addWidget(RzDBNavigator1);
    auto* control = new QGroupBox(QStringLiteral("Line items"), this);
    control->setObjectName(QStringLiteral("ItemControl"));
    const QString hint = QStringLiteral("Include line item subtotals including markup");
    IncludeSubtotals = new QCheckBox(QStringLiteral("Include subtotals"), control);
    IncludeSubtotals->setObjectName(QStringLiteral("IncludeSubtotals"));
    IncludeSubtotals->setToolTip(hint);
    // Subtotals start ticked and units and lengths start unticked, on every new window.
    IncludeSubtotals->setChecked(true);
    IncludeUnitLengths = new QCheckBox(QStringLiteral("Include units and lengths"), control);
    IncludeUnitLengths->setObjectName(QStringLiteral("IncludeUnitLengths"));
    IncludeUnitLengths->setToolTip(hint);
    AddAll = new QPushButton(QStringLiteral("Add all"), control);
    AddAll->setObjectName(QStringLiteral("AddAll"));
    AddAll->setToolTip(QStringLiteral("Add all the estimate items to project description"));
    auto* controlLayout = new QHBoxLayout(control);
    controlLayout->addWidget(IncludeSubtotals);
    controlLayout->addWidget(IncludeUnitLengths);
    controlLayout->addWidget(AddAll);
    Done = new QPushButton(QStringLiteral("Done"), this);
    Done->setObjectName(QStringLiteral("Done"));
    // Never shown: it only carries the description font that lines are measured in.
    FontTest = new QLabel(this);
    FontTest->setObjectName(QStringLiteral("FontTest"));
    FontTest->hide();
    layout->addWidget(estimates);
    layout->addWidget(items, 1);
    layout->addWidget(control);
    layout->addWidget(Done, 0, Qt::AlignRight);
    // No border icons: "Done" closes it.
    widgets::UseButtonlessTitleBar(*this);
    resize(520, 560);
    // Each filter is owned by its grid.
    new NamesFillList(ProjectGrid2);
    new NamesFillList(EstDescGrid);

    // Without data the grids and the navigator are left with no source.
    if (ctx_.Data) {
        ProjectGrid2->setDataSource(&ctx_.Data->ProjectsSource3);
        EstDescGrid->setDataSource(&ctx_.Data->EstimateSource5);
        RzDBNavigator1->setDataSource(&ctx_.Data->EstimateSource5);
    }
    connect(ProjectGrid2, &QAbstractItemView::clicked, this,
            widgets::guarded([this] { ProjectGrid2CellClick(); }));
    connect(EstDescGrid, &QAbstractItemView::doubleClicked, this,
            widgets::guarded([this] { EstDescGridDblClick(); }));
    connect(AddAll, &QPushButton::clicked, this, widgets::guarded([this] { AddAllClick(); }));
    connect(Done, &QPushButton::clicked, this, widgets::guarded([this] { close(); }));
}

TAddNotes::~TAddNotes() = default;

// While the window is open, a second call only restores it: the bid, the filters and the position
// stay as they are, even when bidId differs.
void TAddNotes::ShowAddNotes(std::int64_t bidId)
{
    if (OpenFlag) {
        showNormal();
        return;
    }
    BidId = bidId;
    OpenFlag = true;
    // Where the user moved it last, else beside the main window's left edge; whole on the screen.
    QWidget* main = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    // If the user has never moved it and there is no other window, it opens where it last was.
    // Otherwise it goes 40 px left of the main window at the same top.
    if (movedTo_)
        widgets::PlaceFrameOnScreen(*this, *movedTo_, widgets::ScreenFit::Whole);
    else if (main && main != this)
        widgets::PlaceFrameOnScreen(*this, QPoint(main->x() - 40, main->y()), widgets::ScreenFit::Whole);
    // Kept so closeEvent can tell whether the user moved the window.
    placedAt_ = pos();
    if (ctx_.LoadDescriptionFont)
        ctx_.LoadDescriptionFont(*FontTest);
    // The header flag starts false on every opening and is passed to each line build.
    ItemHeaderAdded = false;
    FilterBidEstimates();
    show();
}

// For example, if the bid links to estimates 12 and 40, the filter is "(PID = 12 OR PID = 40) AND
// (NOT DELETEDX)". With no links it is NoEstimate, so the list is empty rather than unfiltered.
void TAddNotes::FilterBidEstimates()
{
    if (!ctx_.Data)
        return;
    data::TEstimateData& d = *ctx_.Data;
    TableComponent& view = d.ProjectsTable3;
    TableComponent& links = d.IProjectTable2;
    if (!view.isOpen() || !links.isOpen())
        return;
    {
        bool unused = false;
        // BusyGuard is true while the links are scanned and the filter rebuilt, and it goes back
        // to its earlier value when the block ends, even on an exception. With no State, the
        // rollback works on a local flag.
        const QScopedValueRollback busy(ctx_.State ? ctx_.State->BusyGuard : unused, true);
        // Refreshed first so the scan sees links added or removed since the table was last read.
        links.refresh();
        QStringList terms;
        // A link is used only if it belongs to this bid and is not deleted.
        for (links.first(); !links.eof(); links.next())
            if (links.integer(QStringLiteral("BIDID")) == BidId && !links.boolean(QStringLiteral("DELETEDX")))
                terms << QStringLiteral("PID = %1").arg(links.integer(QStringLiteral("PID")));
        applyFilter(view, terms.isEmpty() ? NoEstimate
                                          : QStringLiteral("(") + terms.join(QStringLiteral(" OR ")) +
                                                QStringLiteral(") AND (NOT DELETEDX)"));
    }
    // The first estimate becomes current and its items are shown. With no estimate, the id
    // 9999999999 matches no item.
    view.first();
    filterItems(view.isEmpty() ? 9999999999LL : view.integer(QStringLiteral("PID")));
}

// For example, pid 12 gives "(PID = 12) AND (NOT DELETEDX) AND (S4)": only the live items with S4
// set. A closed table is left alone.
void TAddNotes::filterItems(std::int64_t pid)
{
    TableComponent& items = ctx_.Data->EstimateTable5;
    if (items.isOpen())
        applyFilter(items, QStringLiteral("(PID = %1) AND (NOT DELETEDX) AND (S4)").arg(pid));
}

void TAddNotes::ProjectGrid2CellClick()
{
    const TableComponent& view = ctx_.Data->ProjectsTable3;
    // With no estimate row, the items keep their last filter.
    if (!view.isEmpty())
        filterItems(view.integer(QStringLiteral("PID")));
}

// Walks the filtered ProjectsTable3 from first to end and leaves its cursor past the last row.
// Each live estimate takes its items from the EstimateItems hook, or none without it. The box
// width is 0 (no limit) without its hook, and the markup function stays empty without
// EstimateMarkup.
QStringList TAddNotes::BuildItemDescriptionLines(bool subtotals, bool units, std::int64_t itemId)
{
    std::vector<DescriptionEstimate> estimates;
    TableComponent& view = ctx_.Data->ProjectsTable3;
    for (view.first(); !view.eof(); view.next()) {
        if (view.boolean(QStringLiteral("DELETEDX")))
            continue;
        DescriptionEstimate e;
        e.pid = view.integer(QStringLiteral("PID"));
        e.desc = view.text(QStringLiteral("DESC"));
        if (ctx_.EstimateItems)
            for (LineListItem& item : ctx_.EstimateItems(e.pid))
                e.items.push_back({item, item.estId});
        estimates.push_back(std::move(e));
    }
    // Measured as the page draws the description, so the padded columns line up and fit on paper.
    const QFont font = FontTest->font();
    const TextMeasurer measure = [font](const QString& s) {
        // Rounded up to whole units: a text measured at 37.2 counts as 38, so padded columns are
        // never narrower than drawn.
        return static_cast<int>(std::ceil(report::textWidth(font, s)));
    };
    const int boxWidth = ctx_.DescriptionBoxWidth ? ctx_.DescriptionBoxWidth() : 0;
    const QStringList* names = ctx_.State ? &ctx_.State->CostBasisNames : nullptr;
    SpreadFor spreadFor;
    if (ctx_.EstimateMarkup)
        spreadFor = [this](money::Cents material, money::Cents labor) {
            return ctx_.EstimateMarkup(BidId, material, labor);
        };
    return ItemDescriptionLines(measure).Build(estimates, {subtotals, units, boxWidth}, itemId, markup_,
                                               names ? *names : QStringList(), ItemHeaderAdded, spreadFor);
}

// Does nothing if BidTable is closed or has no row for BidId. The lines are appended to the
// current PDESC, one newline before each, and the change is noted before the edit.
void TAddNotes::addLines(std::int64_t itemId)
{
    data::TEstimateData& d = *ctx_.Data;
    TableComponent& bid = d.BidTable;
    if (!bid.isOpen() || !bid.locate(QStringLiteral("BIDID"), BidId))
        return;
    QString text = bid.text(QStringLiteral("PDESC"));
    // Without subtotals the markups are not needed; they keep their last values.
    if (IncludeSubtotals->isChecked() && ctx_.ComputeMarkupRates)
        markup_ = ctx_.ComputeMarkupRates(BidId);
    // itemId 0 (from Add all) asks Build for every item, any other id for that item.
    for (const QString& line :
         BuildItemDescriptionLines(IncludeSubtotals->isChecked(), IncludeUnitLengths->isChecked(), itemId))
        text += QLatin1Char('\n') + line;
    if (ctx_.Changes)
        ctx_.Changes->NoteBidChanged(BidId);
    bid.edit();
    bid.setText(QStringLiteral("PDESC"), text);
    // Only a single added item re-stamps UPDATE. Add all posts the text without a new stamp.
    if (itemId != 0 && ctx_.State)
        bid.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(ctx_.State->NoDaylightSaving));
    bid.post();
    bid.refresh();
    if (ctx_.RefreshBidView)
        ctx_.RefreshBidView();
}

void TAddNotes::AddAllClick()
{
    // All items are added and the window closes.
    addLines(0);
    close();
}

void TAddNotes::EstDescGridDblClick()
{
    const TableComponent& items = ctx_.Data->EstimateTable5;
    if (items.isEmpty())
        return;
    // Only the current item's ESTID is added, and the window stays open for more.
    const std::int64_t item = items.integer(QStringLiteral("ESTID"));
    addLines(item);
}

void TAddNotes::closeEvent(QCloseEvent* event)
{
    // For example, opened at (300,200) and left at (500,220): movedTo_ becomes (500,220), and the
    // next opening goes there. If the window was not moved, the earlier movedTo_ stays.
    if (pos() != placedAt_)
        movedTo_ = pos();
    // Only the first close of a session lifts the filter on ProjectsTable3, so its other users see
    // every estimate again. The close itself is always accepted.
    if (OpenFlag) {
        OpenFlag = false;
        widgets::runShowingFailure([this] {
            TableComponent& view = ctx_.Data->ProjectsTable3;
            view.setFiltered(false);
            view.refresh();
        });
    }
    event->accept();
}

} // namespace costrel::bids
