/*
 * Builds and places the controls that the catalog tabs add around their parts, labor and rate
 * grids: navigators, remove, duplicate and move buttons, the cost basis choice, the find groups
 * and the vendor fields. Each handler is wrapped in widgets::guarded. The constructor creates the
 * controls, wires the grids and watches the panels, grids and sort groups, so each resize or move
 * runs placeControls again, which positions everything by hand from the grids' geometry. Filters
 * go through applyFilter, which keeps the current record where the new list holds it, and the
 * Apply functions then show the list's count. Removals, new rows and vendor edits mark the vendor
 * pick lists stale, and the vendor columns' fill callback rebuilds them.
 */
#include "catalog/catalog_page.h"

#include "catalog/catalog_records.h"
#include "catalog/column_flow_layout.h"
#include "catalog/hours_edit.h"
#include "data/estimate_data.h"
#include "data/scroll_handlers.h"
#include "data/view_filter.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/painting_reads_aside.h"
#include "platform/widgets/radio_group.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <set>

namespace costrel::catalog {
namespace {

using data::RecordKind;
using dataset::TableComponent;
using widgets::NavigateButton;

// The parent takes ownership of the button through Qt's parent–child rule, so it is never deleted
// here.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

// Five buttons are shown, and their tooltips come from hints in the order First, Prior, Next,
// Last, Insert. hints is indexed up to 4 without a check, so it must hold at least five texts. A
// button the navigator does not return is skipped.
widgets::DBNavigator* makeNavigator(QWidget* parent, const char* name, dataset::DataSource& source,
                                    const QStringList& hints)
{
    auto* navigator = new widgets::DBNavigator(parent);
    navigator->setObjectName(QString::fromLatin1(name));
    navigator->setDataSource(&source);
    navigator->setVisibleButtons({NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                  NavigateButton::Last, NavigateButton::Insert});
    const NavigateButton order[] = {NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                    NavigateButton::Last, NavigateButton::Insert};
    for (int i = 0; i < 5; ++i)
        if (QToolButton* button = navigator->button(order[i]))
            button->setToolTip(hints[i]);
    return navigator;
}

// The find group of a catalog tab: the "By" choice, the phrase, "Find" and "Undo".
struct FindGroup {
    QGroupBox* box;
    widgets::RadioGroup* by;
    QLineEdit* phrase;
    QPushButton* find;
    QPushButton* undo;
};

FindGroup makeFindGroup(QWidget* parent, const char* name, const QString& title, const char* byName,
                        const char* editName, const char* findName, const char* undoName,
                        const QString& findHint, const QString& undoHint)
{
    // One row across the panel under the sort choice: "By", the phrase, "Find" and "Undo".
    FindGroup g{};
    g.box = new QGroupBox(title, parent);
    g.box->setObjectName(QString::fromLatin1(name));
    auto* row = new QHBoxLayout(g.box);
    row->setContentsMargins(6, 0, 6, 2);
    g.by = new widgets::RadioGroup(QStringLiteral("By"), g.box);
    g.by->setObjectName(QString::fromLatin1(byName));
    // The radio group's own layout is deleted first, because Qt gives a widget a new layout only
    // when it has none. The horizontal layout then lays the choices side by side.
    delete g.by->layout();
    auto* choices = new QHBoxLayout(g.by);
    choices->setContentsMargins(4, 0, 4, 0);
    g.phrase = new QLineEdit(g.box);
    g.phrase->setObjectName(QString::fromLatin1(editName));
    g.phrase->setToolTip(QStringLiteral("Enter full or partial text, press Enter or Lookup"));
    g.find = makeButton(g.box, findName, QStringLiteral("Find"), findHint);
    g.undo = makeButton(g.box, undoName, QStringLiteral("Undo"), undoHint);
    row->addWidget(g.by);
    // A stretch of 1 gives the phrase all the spare width of the row, and the buttons keep their
    // size.
    row->addWidget(g.phrase, 1);
    row->addWidget(g.find);
    row->addWidget(g.undo);
    return g;
}

// Code and Description are always offered. The vendor choice is added third only when a vendor
// field name is set and it is not "Do not use", so choice 2 always means the vendor field.
QStringList findItems(const QString& vendorFieldName)
{
    QStringList items{QStringLiteral("Code"), QStringLiteral("Description")};
    if (!vendorFieldName.isEmpty() && vendorFieldName != QLatin1String("Do not use"))
        items << vendorFieldName;
    return items;
}

// A null widget is skipped. Negative sizes, which the placing arithmetic gives on narrow panels,
// become 0.
void place(QWidget* widget, int left, int top, int width, int height)
{
    if (widget)
        widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

} // namespace

// The controls are created before connectGrids and placeControls run, since both reach the new
// buttons and navigators. The event filter goes only on watched widgets that exist.
CatalogPage::CatalogPage(data::TEstimateData& data, data::MainState& state, CatalogWidgets widgets,
                         CatalogCalls calls, QObject* parent)
    : QObject(parent), data_(data), state_(state), w_(widgets), calls_(std::move(calls)), store_(data, state)
{
    createPartsControls();
    createLaborControls();
    createRateControls();
    connectGrids();
    for (QWidget* watched : {static_cast<QWidget*>(w_.MaterialsPanel), static_cast<QWidget*>(w_.LaborPanel),
                             static_cast<QWidget*>(w_.RatesPanel), static_cast<QWidget*>(w_.AssyPanel),
                             static_cast<QWidget*>(w_.PartsGrid), static_cast<QWidget*>(w_.LaborItemGrid),
                             static_cast<QWidget*>(w_.PartsSortBy), static_cast<QWidget*>(w_.LaborSortBy),
                             static_cast<QWidget*>(w_.LaborRateGrid)})
        if (watched)
            watched->installEventFilter(this);
    placeControls();
}

CatalogPage::~CatalogPage() = default;

void CatalogPage::createPartsControls()
{
    QGroupBox* panel = w_.MaterialsPanel;
    PartsNavigator = makeNavigator(panel, "PartsNavigator", data_.PartsSource,
                                   {QStringLiteral("First parts item"), QStringLiteral("Prior parts item"),
                                    QStringLiteral("Next parts item"), QStringLiteral("Last parts item"),
                                    QStringLiteral("Add parts item - pick cost basis from Parts cost basis "
                                                   "panel before adding")});
    // The navigator asks the Before handler before it acts. If an action fails, insertBusy_ is
    // cleared, so a failed insert does not leave it set.
    PartsNavigator->setBeforeAction([this](NavigateButton b) { return PartsNavigatorBeforeAction(b); });
    PartsNavigator->setOnClick([this](NavigateButton b) { PartsNavigatorClick(b); });
    PartsNavigator->setOnFailure([this](NavigateButton) { insertBusy_.reset(); });
    // The parts are read when their tab is first shown, not as a start opens them on another tab.
    PartsNavigator->setButtonsWhenShown(true);
    w_.PartsGrid->setRowsWhenShown(true);
    DeletePart = makeButton(panel, "DeletePart", QStringLiteral("Remove"),
                            QStringLiteral("Remove an unused parts item"));
    DupPart = makeButton(panel, "DupPart", QStringLiteral("Duplicate"),
                         QStringLiteral("Duplicate selected part / material item"));
    const QString moveHint = QStringLiteral("Move an unsorted record's position");
    MovePartsUp = makeButton(panel, "MovePartsRecordUp", QStringLiteral("\u25B2"), moveHint);
    MovePartsDown = makeButton(panel, "MovePartsRecordDown", QStringLiteral("\u25BC"), moveHint);
    MovePartsUp->setEnabled(false);
    MovePartsDown->setEnabled(false);
    connect(DeletePart, &QPushButton::clicked, this, widgets::guarded([this] { DeletePartClick(); }));
    connect(DupPart, &QPushButton::clicked, this, widgets::guarded([this] { DupPartClick(); }));
    connect(MovePartsUp, &QPushButton::clicked, this,
            widgets::guarded([this] { MovePartsRecordUpRightClick(); }));
    connect(MovePartsDown, &QPushButton::clicked, this,
            widgets::guarded([this] { MovePartsRecordDownLeftClick(); }));

    TypeSelection = new widgets::RadioGroup(QStringLiteral("Parts cost basis"), w_.Materials);
    TypeSelection->setObjectName(QStringLiteral("TypeSelection"));
    TypeSelection->setToolTip(QStringLiteral("Select a cost basis and click the Change button to change an "
                                             "existing part / material cost basis."));
    // As in the find group, the default layout is replaced, here by a column-flow layout that
    // arranges the five cost basis choices.
    delete TypeSelection->layout();
    auto* flow = new ColumnFlowLayout(TypeSelection);
    flow->setContentsMargins(6, 2, 6, 32); // the bottom margin holds "Change" and "Custom"
    TypeSelection->setItems({QStringLiteral("Per foot"), QStringLiteral("Per foot-lb"),
                             QStringLiteral("Per item"), QStringLiteral("Per meter"),
                             QStringLiteral("Per M.-kilo")});
    // Per foot is selected from the start. selectedSlot maps this index to a cost basis slot.
    TypeSelection->setItemIndex(0);
    TypeSelection->setOnClick([this] { TypeSelectionClick(); });
    // The focus coming into the group from outside it (its choices or its buttons).
    connect(qApp, &QApplication::focusChanged, this, widgets::guarded([this](QWidget* old, QWidget* now) {
                // Testing both widgets with isAncestorOf means a focus move between two children
                // of the group is not an entry. A null widget counts as outside.
                const auto inGroup = [this](QWidget* w) { return w && TypeSelection->isAncestorOf(w); };
                if (inGroup(now) && !inGroup(old))
                    TypeSelectionEnter();
            }));
    // Resizes of the group also run placeControls, which sets Change and Custom from the group's
    // height and width.
    TypeSelection->installEventFilter(this);
    ChangeCostBasis = makeButton(TypeSelection, "ChangeCostBasis", QStringLiteral("Change"),
                                 QStringLiteral("Copy above cost  basis to parts & material item"));
    CostBasis = makeButton(TypeSelection, "CostBasis", QStringLiteral("Custom"),
                           QStringLiteral("Customize Parts cost basis"));
    connect(ChangeCostBasis, &QPushButton::clicked, this,
            widgets::guarded([this] { ChangeCostBasisClick(); }));
    connect(CostBasis, &QPushButton::clicked, this, widgets::guarded([this] { CostBasisClick(); }));

    FindGroup g = makeFindGroup(panel, "LookupPartByCode", QStringLiteral("Lookup part / material item"),
                                "SelectPartsLookup", "PartCode", "LookUpPart", "ClearPartsFilter",
                                QStringLiteral("Locate a single or group of part / material items"),
                                QStringLiteral("Display all part / material items"));
    LookupPartByCode = g.box;
    SelectPartsLookup = g.by;
    PartCode = g.phrase;
    LookUpPart = g.find;
    ClearPartsFilter = g.undo;
    // The choices follow the vendor field name held now. refreshLookupChoices brings them up to
    // date when it changes.
    SelectPartsLookup->setItems(findItems(state_.VendorFieldName));
    SelectPartsLookup->setItemIndex(0);
    connect(PartCode, &QLineEdit::returnPressed, this, widgets::guarded([this] { LookUpPartClick(); }));
    connect(LookUpPart, &QPushButton::clicked, this, widgets::guarded([this] { LookUpPartClick(); }));
    connect(ClearPartsFilter, &QPushButton::clicked, this,
            widgets::guarded([this] { ClearPartsFilterClick(); }));

    VendorLabel1 = new QLabel(QStringLiteral("Vendor"), panel);
    VendorLabel1->setObjectName(QStringLiteral("VendorLabel1"));
    VendorText1 = new QLineEdit(panel);
    VendorText1->setObjectName(QStringLiteral("VendorText1"));
    // The field is only shown and never typed into: the ShowPartsVendor scroll hook fills it with
    // the current item's trimmed vendor.
    VendorText1->setReadOnly(true);
}

// Builds the same controls as the parts tab, for labor items, but without a cost basis group: a
// labor item takes its rate from the rates grid.
void CatalogPage::createLaborControls()
{
    QGroupBox* panel = w_.LaborPanel;
    LaborNavigator = makeNavigator(panel, "LaborNavigator", data_.LaborSource,
                                   {QStringLiteral("First labor item"), QStringLiteral("Prior labor item"),
                                    QStringLiteral("Next labor item"), QStringLiteral("Last labor item"),
                                    QStringLiteral("Add labor item - pick hourly rate from labor rates grid "
                                                   "before adding")});
    LaborNavigator->setBeforeAction([this](NavigateButton b) { return LaborNavigatorBeforeAction(b); });
    LaborNavigator->setOnClick([this](NavigateButton b) { LaborNavigatorClick(b); });
    LaborNavigator->setOnFailure([this](NavigateButton) { insertBusy_.reset(); });
    LaborNavigator->setButtonsWhenShown(true);
    w_.LaborItemGrid->setRowsWhenShown(true);
    DeleteLaborItem =
        makeButton(panel, "DeleteLaborItem", QStringLiteral("Remove"), QStringLiteral("Delete labor item"));
    DupLaborItem = makeButton(panel, "DupLaborItem", QStringLiteral("Duplicate"),
                              QStringLiteral("Duplicate selected labor item"));
    const QString moveHint = QStringLiteral("Move an unsorted record's position");
    MoveLaborUp = makeButton(panel, "MoveLaborRecordUp", QStringLiteral("\u25B2"), moveHint);
    MoveLaborDown = makeButton(panel, "MoveLaborRecordDown", QStringLiteral("\u25BC"), moveHint);
    MoveLaborUp->setEnabled(false);
    MoveLaborDown->setEnabled(false);
    connect(DeleteLaborItem, &QPushButton::clicked, this,
            widgets::guarded([this] { DeleteLaborItemClick(); }));
    connect(DupLaborItem, &QPushButton::clicked, this, widgets::guarded([this] { DupLaborItemClick(); }));
    connect(MoveLaborUp, &QPushButton::clicked, this,
            widgets::guarded([this] { MoveLaborRecordUpRightClick(); }));
    connect(MoveLaborDown, &QPushButton::clicked, this,
            widgets::guarded([this] { MoveLaborRecordDownLeftClick(); }));

    FindGroup g = makeFindGroup(panel, "LookupLaborByCode", QStringLiteral("Lookup labor item"),
                                "SelectLaborLookup", "LaborCode", "LookUpLabor", "ClearLaborFilter",
                                QStringLiteral("Locate a single or group of labor items"),
                                QStringLiteral("Display all labor items"));
    LookupLaborByCode = g.box;
    SelectLaborLookup = g.by;
    LaborCode = g.phrase;
    LookUpLabor = g.find;
    ClearLaborFilter = g.undo;
    SelectLaborLookup->setItems(findItems(state_.VendorFieldName));
    SelectLaborLookup->setItemIndex(0);
    connect(LaborCode, &QLineEdit::returnPressed, this, widgets::guarded([this] { LookUpLaborClick(); }));
    connect(LookUpLabor, &QPushButton::clicked, this, widgets::guarded([this] { LookUpLaborClick(); }));
    connect(ClearLaborFilter, &QPushButton::clicked, this,
            widgets::guarded([this] { ClearLaborFilterClick(); }));

    VendorLabel2 = new QLabel(QStringLiteral("Vendor"), panel);
    VendorLabel2->setObjectName(QStringLiteral("VendorLabel2"));
    VendorText2 = new QLineEdit(panel);
    VendorText2->setObjectName(QStringLiteral("VendorText2"));
    VendorText2->setReadOnly(true);
}

// Rates get a navigator, Remove and Change only: no duplicate, move or find controls. Their
// navigator does not wait for the tab to be shown.
void CatalogPage::createRateControls()
{
    QGroupBox* panel = w_.RatesPanel;
    RateNavigator = makeNavigator(panel, "RateNavigator", data_.RatesSource,
                                  {QStringLiteral("First labor rate"), QStringLiteral("Prior labor rate"),
                                   QStringLiteral("Next labor rate"), QStringLiteral("Last labor rate"),
                                   QStringLiteral("Add labor rate")});
    RateNavigator->setBeforeAction([this](NavigateButton b) { return RateNavigatorBeforeAction(b); });
    RateNavigator->setOnClick([this](NavigateButton b) { RateNavigatorClick(b); });
    RateNavigator->setOnFailure([this](NavigateButton) { insertBusy_.reset(); });
    DeleteRate =
        makeButton(panel, "DeleteRate", QStringLiteral("Remove"), QStringLiteral("Remove unused labor rate"));
    SetRate = makeButton(panel, "SetRate", QStringLiteral("Change"),
                         QStringLiteral("Copy selected hourly rate to selected labor items"));
    connect(DeleteRate, &QPushButton::clicked, this, widgets::guarded([this] { DeleteRateClick(); }));
    connect(SetRate, &QPushButton::clicked, this, widgets::guarded([this] { SetRateClick(); }));
}

// One table wires the three grids alike. Cell edits, cell clicks and header clicks of each grid go
// to its own handlers, which the lambdas call through member pointers with the clicked column.
void CatalogPage::connectGrids()
{
    struct GridWiring {
        widgets::DBGrid* grid;
        RecordKind kind;
        void (CatalogPage::*cellClick)(int);
        void (CatalogPage::*titleClick)();
        dataset::DataSource& source;
    };
    const GridWiring grids[] = {
        {w_.PartsGrid, RecordKind::Parts, &CatalogPage::PartsGridCellClick, &CatalogPage::PartsGridTitleClick,
         data_.PartsSource},
        {w_.LaborItemGrid, RecordKind::LaborItems, &CatalogPage::LaborItemGridCellClick,
         &CatalogPage::LaborItemGridTitleClick, data_.LaborSource},
        {w_.LaborRateGrid, RecordKind::LaborRates, &CatalogPage::LaborRateGridCellClick,
         &CatalogPage::LaborRateGridTitleClick, data_.RatesSource},
    };
    for (const GridWiring& g : grids) {
        widgets::DBGrid* grid = g.grid;
        grid->setEditable(true);
        const RecordKind kind = g.kind;
        connect(&grid->gridModel(), &widgets::DataGridModel::cellEdited, this,
                widgets::guarded([this, kind](int, const QString& field) { cellEdited(kind, field); }));
        auto cellClick = g.cellClick;
        connect(grid, &QAbstractItemView::clicked, this,
                widgets::guarded(
                    [this, cellClick](const QModelIndex& index) { (this->*cellClick)(index.column()); }));
        auto titleClick = g.titleClick;
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
                widgets::guarded([this, titleClick] { (this->*titleClick)(); }));
    }
    // A code is stored in upper case as soon as it shows, typed or read.
    connect(&data_.PartsSource, &dataset::DataSource::scrolled, this,
            widgets::guarded(this, &CatalogPage::PartsCodeIndicatorChange));
    connect(&data_.PartsSource, &dataset::DataSource::recordEdited, this,
            widgets::guarded(this, &CatalogPage::PartsCodeIndicatorChange));
    connect(&data_.LaborSource, &dataset::DataSource::scrolled, this,
            widgets::guarded(this, &CatalogPage::LaborCodeIndicatorChange));
    connect(&data_.LaborSource, &dataset::DataSource::recordEdited, this,
            widgets::guarded(this, &CatalogPage::LaborCodeIndicatorChange));
    // Only an edit of the RATE field runs RateIndicatorChange again. A negative field index is
    // ignored, and so is any edit while the rates table is closed.
    connect(&data_.RatesSource, &dataset::DataSource::recordEdited, this, widgets::guarded([this](int field) {
        if (field >= 0 && data_.RatesTable.isOpen() &&
            field == data_.RatesTable.fieldIndex(QStringLiteral("RATE")))
            RateIndicatorChange();
    }));
    connect(&data_.RatesSource, &dataset::DataSource::scrolled, this,
            widgets::guarded([this] { RateIndicatorChange(); }));
    // Both sort groups share one lambda, which tells them apart by the captured pointer.
    for (widgets::RadioGroup* sort : {w_.PartsSortBy, w_.LaborSortBy})
        if (sort)
            sort->setOnClick(
                [this, sort] { sort == w_.PartsSortBy ? PartsSortByClick() : LaborSortByClick(); });
    // The calculated columns are shown, never typed into.
    for (auto [grid, field] : {std::pair{w_.PartsGrid, "cBasis"}, std::pair{w_.LaborItemGrid, "cRate"}})
        grid->gridModel().setColumnReadOnly(columnOf(grid, QString::fromLatin1(field)), true);
    // The vendor lists are rebuilt only when a vendor column's list is about to be filled while
    // VendorPickListsStale is set, not on every change.
    for (auto [grid, field] : {std::pair{w_.PartsGrid, "VENDOR"}, std::pair{w_.LaborItemGrid, "SUBC"}})
        grid->setPickListFill(QString::fromLatin1(field), [this] {
            if (state_.VendorPickListsStale)
                FillVendorPickLists();
        });
}

// Scans the grid's columns by field name and gives the first match, or -1 when no column shows the
// field.
int CatalogPage::columnOf(widgets::DBGrid* grid, const QString& field)
{
    const auto& columns = grid->gridModel().columns();
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
        if (columns[static_cast<size_t>(c)].field == field)
            return c;
    return -1;
}

// A column outside the grid, including -1 from columnOf, gives an empty field name.
QString CatalogPage::columnField(widgets::DBGrid* grid, int column)
{
    const auto& columns = grid->gridModel().columns();
    return column >= 0 && column < static_cast<int>(columns.size())
               ? columns[static_cast<size_t>(column)].field
               : QString();
}

// Before removing, the store is asked whether the record may go. A refusal shows its reason and
// leaves the record in place. The removal is soft, so the live-records filter is applied again to
// drop the record from the list.
void CatalogPage::deleteCurrent(RecordKind kind)
{
    const bool parts = kind == RecordKind::Parts, labor = kind == RecordKind::LaborItems;
    TableComponent& view = parts ? data_.PartsTable : labor ? data_.LaborTable : data_.RatesTable;
    // A new row nothing was typed into is no record yet: it goes when it is left, not by a removal.
    if (!view.isOpen() || view.currentRow() < 0 || view.holdsOnlyStartingValues())
        return;
    // The key field follows the kind, so the id passed to the store is the record's own PARTID,
    // LABORID or RATEID.
    const std::int64_t id = view.integer(parts   ? QStringLiteral("PARTID")
                                         : labor ? QStringLiteral("LABORID")
                                                 : QStringLiteral("RATEID"));
    const DeleteRefusal refusal = parts   ? store_.PartDeleteRefusal(id)
                                  : labor ? store_.LaborDeleteRefusal(id)
                                          : store_.RateDeleteRefusal(id);
    if (refusal != DeleteRefusal::None) {
        widgets::showMessage(RefusalText(refusal), QStringLiteral("Note"), widgets::MessageIcon::Error);
        return;
    }
    SoftDeleteCurrent(store_, view);
    if (parts)
        ApplyPartsFilter(data::LiveRecordsFilter);
    else if (labor)
        ApplyLaborFilter(data::LiveRecordsFilter);
    else
        ApplyRatesFilter(data::LiveRecordsFilter);
    // Removing a part or labor item may take a vendor out of use, so the drop-down lists are
    // rebuilt before they next open.
    if (parts || labor)
        MarkVendorPickListsStale();
}

void CatalogPage::sortBy(RecordKind kind)
{
    const bool parts = kind == RecordKind::Parts;
    widgets::RadioGroup* choice = parts ? w_.PartsSortBy : w_.LaborSortBy;
    if (!state_.StartupDone || !choice)
        return;
    // These tags are used when the state names no sort indexes for the list. A choice's index
    // picks the tag at the same place: choice 1 sorts by CODE.
    static const QStringList partTags{"RN", "CODE", "ORDER", "VENDOR", "DESC", "PRICE", "TYPE", "WEIGHTPER"};
    static const QStringList laborTags{"RN", "CODE", "ORDER", "SUBC", "DESC", "HOURS"};
    const QStringList& chosen = parts ? state_.SortIndexNames.Parts : state_.SortIndexNames.LaborItems;
    const QStringList& tags = !chosen.isEmpty() ? chosen : parts ? partTags : laborTags;
    // No choice (index -1) counts as choice 0.
    const int item = std::max(0, choice->itemIndex());
    // Moving rows is for the unsorted order only.
    for (QPushButton* move : {parts ? MovePartsUp : MoveLaborUp, parts ? MovePartsDown : MoveLaborDown})
        move->setEnabled(item == 0);
    // The first sort of a large list reads its file on another thread while the window paints.
    const widgets::PaintingReadsAside readsAside;
    // A choice past the end of the tag list leaves the index as it was, though the move buttons
    // have already been set for it. Example: three named tags and choice 4 change nothing but the
    // buttons.
    if (item < tags.size())
        (parts ? data_.PartsTable : data_.LaborTable).setIndexName(tags[item]);
}

// The base result is always returned, so no event is held back from the watched widget.
bool CatalogPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        placeControls();
    return QObject::eventFilter(watched, event);
}

// Everything is placed from each grid's geometry in its parent, so this has to run again whenever
// a grid, panel or sort group resizes or moves. A tab whose grid or navigator is missing is
// skipped.
void CatalogPage::placeControls()
{
    struct TabControls {
        widgets::DBGrid* grid;
        widgets::RadioGroup* sort;
        widgets::DBNavigator* navigator;
        QPushButton *remove, *duplicate, *up, *down;
        QGroupBox* find;
        QLineEdit* vendor;
        QLabel* vendorLabel;
    };
    for (const TabControls& t :
         {TabControls{w_.PartsGrid, w_.PartsSortBy, PartsNavigator, DeletePart, DupPart, MovePartsUp,
                      MovePartsDown, LookupPartByCode, VendorText1, VendorLabel1},
          TabControls{w_.LaborItemGrid, w_.LaborSortBy, LaborNavigator, DeleteLaborItem, DupLaborItem,
                      MoveLaborUp, MoveLaborDown, LookupLaborByCode, VendorText2, VendorLabel2}}) {
        if (!t.grid || !t.navigator)
            continue;
        const QRect g = t.grid->geometry();
        // bottom() is the grid's last pixel row, so +1 is the first row below it; the row of
        // buttons then sits 7 pixels lower.
        const int top = g.bottom() + 1 + 7;
        // Navigator, Remove, Duplicate and the record mover; "Add all" and the vendor change button
        // follow them to the grid's right edge.
        place(t.navigator, g.left(), top, 125, 25);
        place(t.remove, g.left() + 133, top, 75, 25);
        place(t.duplicate, g.left() + 213, top, 75, 25);
        place(t.up, g.left() + 293, top, 28, 25);
        place(t.down, g.left() + 323, top, 28, 25);
        // With no sort group, the find group is placed as if a 300 by 60 group sat 32 below the
        // button row.
        const QRect sort = t.sort ? t.sort->geometry() : QRect(g.left(), top + 32, 300, 60);
        const int panelBottom =
            t.grid->parentWidget() ? t.grid->parentWidget()->height() - 6 : sort.bottom() + 60;
        // The find group spans the grid's width, from 2 below the sort group to 6 above the
        // panel's bottom, and is never less than 52 high. Example: sort bottom 400 and panel
        // height 500 give top 403 and height max(52, 494 - 400 - 2) = 92.
        place(t.find, g.left(), sort.bottom() + 1 + 2, g.width(),
              std::max(52, panelBottom - sort.bottom() - 2));
        // The vendor of the current item above the grid, right-aligned; the layout fits its width.
        if (t.vendor && t.vendor->width() < 20)
            place(t.vendor, g.right() - 200, std::max(16, g.top() - 28), 200, 22);
        else if (t.vendor)
            place(t.vendor, t.vendor->x(), std::max(16, g.top() - 28), t.vendor->width(), 22);
        // The label is 60 wide, ends 4 pixels left of the field and sits 3 lower, with its text
        // right-aligned against the field.
        if (t.vendorLabel && t.vendor)
            place(t.vendorLabel, t.vendor->x() - 4 - 60, t.vendor->y() + 3, 60, 18);
        if (t.vendorLabel)
            t.vendorLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (w_.AssyPanel && TypeSelection) {
        const QRect assy = w_.AssyPanel->geometry();
        // The cost basis group spans the assembly panel's width, from 8 down to 7 above that
        // panel's top, and is at least 60 high.
        place(TypeSelection, assy.left(), 8, assy.width(), std::max(60, assy.top() - 8 - 7));
        // "Change" at the left and "Custom" 10 from the right edge, both 30 above the bottom.
        const int top = TypeSelection->height() - 30;
        const int changeWidth = std::max(70, ChangeCostBasis->sizeHint().width());
        const int customWidth = std::max(70, CostBasis->sizeHint().width());
        place(ChangeCostBasis, 7, top, changeWidth, 24);
        place(CostBasis, TypeSelection->width() - 10 - customWidth, top, customWidth, 24);
    }
    if (w_.LaborRateGrid && RateNavigator) {
        const QRect g = w_.LaborRateGrid->geometry();
        const int top = g.bottom() + 1 + 2;
        // The navigator, "Remove" right after it and "Change" at the grid's right edge; the
        // navigator gives up width before a caption is cut.
        const QSize remove = DeleteRate->sizeHint().expandedTo(QSize(60, 20));
        const QSize change = SetRate->sizeHint().expandedTo(QSize(60, 20));
        const int height = std::max(remove.height(), change.height());
        // Example: a 300-wide grid with Remove 70 and Change 80 gives min(125, 300 - 70 - 80 - 8)
        // = 125. A 250-wide grid shrinks the navigator to 92. A negative result is placed as width
        // 0.
        const int navigator = std::min(125, g.width() - remove.width() - change.width() - 8);
        place(RateNavigator, g.left(), top, navigator, height);
        place(DeleteRate, g.left() + navigator + 4, top, remove.width(), height);
        place(SetRate, g.right() + 1 - change.width(), top, change.width(), height);
    }
}

// The current id of the kind goes with the note, so cellEdited updates it before calling.
void CatalogPage::note(RecordKind kind)
{
    if (calls_.NoteChanged)
        calls_.NoteChanged(kind, state_.CurrentIds[kind]);
}

void CatalogPage::showStatus(int panel, const QString& text)
{
    if (state_.ShowStatusText)
        state_.ShowStatusText(panel, text);
}

void CatalogPage::cellEdited(RecordKind kind, const QString& field)
{
    // The current id follows the row the edit was typed in.
    TableComponent& view = kind == RecordKind::Parts        ? data_.PartsTable
                           : kind == RecordKind::LaborItems ? data_.LaborTable
                                                            : data_.RatesTable;
    const char* key = kind == RecordKind::Parts        ? "PARTID"
                      : kind == RecordKind::LaborItems ? "LABORID"
                                                       : "RATEID";
    // With the view closed or no row current, the id held before stays.
    if (view.isOpen() && view.currentRow() >= 0)
        state_.CurrentIds[kind] = view.integer(QString::fromLatin1(key));
    // A typed vendor is offered by the drop-downs opened after it is posted.
    if ((kind == RecordKind::Parts && field == QLatin1String("VENDOR")) ||
        (kind == RecordKind::LaborItems && field == QLatin1String("SUBC")))
        state_.VendorPickListsStale = true;
    note(kind);
}

// Upper-cases the current row's code. BusyGuard is held true for the rest of the call and put back
// on return, so any call that arrives while UpperCaseCode works returns at once.
void CatalogPage::upperCaseCode(RecordKind kind)
{
    if (state_.BusyGuard || !state_.StartupDone)
        return;
    TableComponent& view = kind == RecordKind::Parts ? data_.PartsTable : data_.LaborTable;
    if (!view.isOpen() || view.currentRow() < 0)
        return;
    const QString code = view.text(QStringLiteral("CODE"));
    // The comparison uses the current locale's upper case. A code already in upper case is left
    // alone, and nothing is noted.
    if (QLocale().toUpper(code) == code)
        return;
    const QScopedValueRollback busy(state_.BusyGuard, true);
    // The change is noted before the code is rewritten, with the current id of the kind.
    note(kind);
    UpperCaseCode(view);
}

// The chosen button is mapped to its cost basis slot through CostBasisSlots. An index the list has
// no entry for is its own slot. Example: slots {0, 2, 4} map choice 1 to 2, and choice 3 to 3.
int CatalogPage::selectedSlot() const
{
    const int item = TypeSelection ? std::max(0, TypeSelection->itemIndex()) : 0;
    return item < state_.CostBasisSlots.size() ? state_.CostBasisSlots[item] : item;
}

int CatalogPage::laborDisplayItem() const
{
    // The display group is looked up by object name under the LaborRates page on each call. A
    // missing group gives 0, and an unset choice gives its -1 as it is.
    auto* display = w_.LaborRates
                        ? w_.LaborRates->findChild<widgets::RadioGroup*>(QStringLiteral("VendorFilterPanel2"))
                        : nullptr;
    return display ? display->itemIndex() : 0;
}

// ---- Views ------------------------------------------------------------------------------------

void CatalogPage::RefreshCatalog()
{
    // Only the open tables are refreshed; a closed one is skipped.
    for (TableComponent* table : {&data_.PartsTable, &data_.LaborTable, &data_.RatesTable, &data_.AssyTable})
        if (table->isOpen())
            table->refresh();
}

namespace {

// Sets a view's filter while its busy flag silences the list's scroll handler; the cursor returns to the
// record it was on when that record is still shown.
// found: the find whose matches the filter shows, when one has named them.
void applyFilter(TableComponent& view, bool& busy, const QString& keyField, const QString& filter,
                 const FindResult* found)
{
    if (!view.isOpen())
        return;
    // With no row current, the id is 0, and the locate below is skipped for it.
    const std::int64_t id = view.currentRow() >= 0 ? view.integer(keyField) : 0;
    const int record = view.physicalRecord();
    // The busy flag goes back to its old value on every return, the early one included.
    const QScopedValueRollback filtering(busy, true);
    // A filter that is unchanged and already active is only refreshed, not set again.
    if (view.filter() != filter || !view.filtered()) {
        // A find hands over its matches' record numbers, change counter and keys. FindResult
        // counts the records as exactly those the filter passes while the counter holds, and with
        // an order asked for the keys spare reading them again.
        if (found)
            view.setFilter(filter, found->records, found->counter, found->keys);
        else
            view.setFilter(filter);
        view.setFiltered(true);
    } else {
        view.refresh();
    }
    // The record stays current where the new list holds it: found by its place in the file, since a
    // look-up by its id would read the rows until it.
    if (record > 0) {
        view.moveToRecord(record);
        return;
    }
    // A new row was current (posted by the change): by its id. A find's list holds it only when its id
    // is among the matches, and is not looked through otherwise.
    const bool mayHold = !found || std::find(found->ids.begin(), found->ids.end(), id) != found->ids.end();
    // Without a find, a non-zero id is always located. With a find, it is located only when the id
    // is among its ids.
    if (id != 0 && mayHold)
        view.locate(keyField, id);
}

} // namespace

// Each filter shows the count of its list afterwards, so that every add, duplicate, removal and
// "Undo" leaves the status bar counting the rows the list now holds. A find's caller sets the status
// itself: a count painted only to be cleared at once would cost the find a second repaint.
void CatalogPage::ApplyPartsFilter(const QString& filter, const FindResult* found)
{
    // The count goes to the status bar only while the parts page is active, and never for a find.
    applyFilter(data_.PartsTable, state_.PartsFilterBusy, QStringLiteral("PARTID"), filter, found);
    if (!found && state_.ActivePage == data::MainPage::Materials)
        showItemCount(data_.PartsTable, QStringLiteral(" part & material items, "));
}

void CatalogPage::ApplyLaborFilter(const QString& filter, const FindResult* found)
{
    applyFilter(data_.LaborTable, state_.LaborFilterBusy, QStringLiteral("LABORID"), filter, found);
    if (!found && state_.ActivePage == data::MainPage::LaborRates)
        showItemCount(data_.LaborTable, QStringLiteral(" labor items, "));
}

void CatalogPage::ApplyRatesFilter(const QString& filter)
{
    // Rates keep no busy flag in the state, so a local flag takes its place for the call.
    bool busy = false;
    applyFilter(data_.RatesTable, busy, QStringLiteral("RATEID"), filter, nullptr);
    if (data_.RatesTable.isOpen())
        showStatus(1, QString::number(data_.RatesTable.recordCount()) + QStringLiteral(" labor rates"));
}

// When opened is false, the live filter is applied first and a row appended. If the view is not
// inserting afterwards, nothing more is done. The values fill sets are kept as starting values, so
// deleteCurrent treats the row as untouched until something else is typed. Once the row is stored,
// the count is shown on its page and the vendor lists are marked stale.
void CatalogPage::beginNewCatalogRow(TableComponent& view, bool opened,
                                     const std::function<void()>& applyLiveFilter,
                                     const std::function<void()>& fill, data::MainPage page,
                                     const QString& noun)
{
    if (!opened) {
        applyLiveFilter();
        view.append();
    }
    if (view.state() != TableComponent::State::Insert)
        return;
    // Esc, or leaving the row as it is, leaves nothing behind.
    fill();
    view.keepAsStartingValues();
    // view is captured by reference, so the table passed in has to outlive the stored-row
    // callback.
    view.whenNewRowStored([this, &view, page, noun] {
        if (state_.ActivePage == page)
            showItemCount(view, noun);
        MarkVendorPickListsStale();
    });
}

// Example: 120 items and 5 assemblies show "120 part & material items, 5 assy items.". With the
// assembly table closed, the second count is 0.
void CatalogPage::showItemCount(TableComponent& items, const QString& noun)
{
    if (!items.isOpen())
        return;
    const int assemblies = data_.AssyTable.isOpen() ? data_.AssyTable.recordCount() : 0;
    showStatus(1, QString::number(items.recordCount()) + noun + QString::number(assemblies) +
                      QStringLiteral(" assy items."));
}

// Each find group keeps its chosen index while it stays valid, and falls back to Code (0)
// otherwise. Example: with the vendor chosen (2) and the vendor field set to "Do not use", two
// choices remain and the index goes to 0.
void CatalogPage::refreshLookupChoices()
{
    // The vendor choice carries the user's name for the vendor field, and goes while it is not in use.
    const QStringList items = findItems(state_.VendorFieldName);
    for (widgets::RadioGroup* by : {SelectPartsLookup, SelectLaborLookup})
        if (by->items() != items) {
            const int item = by->itemIndex();
            by->setItems(items);
            by->setItemIndex(item >= 0 && item < items.size() ? item : 0);
        }
}

void CatalogPage::MarkVendorPickListsStale()
{
    refreshLookupChoices();
    state_.VendorPickListsStale = true;
}

void CatalogPage::FillVendorPickLists()
{
    refreshLookupChoices();
    // With no database open, or when the FillVendorPickLists call returns true, nothing is filled
    // here. The stale flag then stays set.
    if (!state_.DatabaseOpen || (calls_.FillVendorPickLists && calls_.FillVendorPickLists()))
        return;
    // Distinct, trimmed, non-empty values in order of first occurrence, over the live records.
    auto distinct = [](TableComponent& all, const char* field) {
        QStringList values;
        if (!all.isOpen())
            return values;
        std::set<QString> seen;
        // Most records repeat a vendor: a text met before is not trimmed and looked up again.
        QSet<QString> read;
        // The values come from the PartsTable3 and LaborTable3 components, read through their
        // engine tables, and not from the grids' filtered views.
        dbf::Table& table = all.engineTable();
        // The table is refreshed first, so records stored since it was last read are counted.
        table.refresh();
        const int column = table.field(field);
        const int deleted = table.field("DELETEDX");
        QString text;
        // In blocks: record by record from the map, a large catalog costs a page fault every few
        // records.
        table.forEachRecord(1, table.recordCount(), [&] {
            // A record marked deleted in the file, or soft-deleted through DELETEDX, adds no
            // vendor.
            if (table.isDeleted() || table.boolean(deleted))
                return;
            table.readText(column, text);
            // read holds the texts as they were read and seen holds the trimmed values. Example: "
            // ACME" and "ACME" are two texts but one value, and only the first one met is listed.
            if (read.contains(text))
                return;
            read.insert(text);
            const QString value = text.trimmed();
            if (value.isEmpty() || !seen.insert(value).second)
                return;
            values << value;
        });
        return values;
    };
    // The list goes to every column that shows the field, so a column shown twice gets it twice.
    auto setList = [](widgets::DBGrid* grid, const char* field, const QStringList& values) {
        const auto& columns = grid->gridModel().columns();
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            if (columns[static_cast<size_t>(c)].field == QLatin1String(field))
                grid->setPickList(c, values);
    };
    setList(w_.PartsGrid, "VENDOR", distinct(data_.PartsTable3, "VENDOR"));
    setList(w_.LaborItemGrid, "SUBC", distinct(data_.LaborTable3, "SUBC"));
    // The flag is cleared only once both lists are set, so the next fill callback rebuilds
    // nothing.
    state_.VendorPickListsStale = false;
}

void CatalogPage::fillScrollHooks(data::ScrollHooks& hooks)
{
    hooks.ShowPartsVendor = [this](const QString& vendor) { VendorText1->setText(vendor.trimmed()); };
    hooks.ShowLaborVendor = [this](const QString& vendor) { VendorText2->setText(vendor.trimmed()); };
    hooks.LaborDisplayItem = [this] { return laborDisplayItem(); };
    // The labor list shows the items of the current rate while its display is on "Labor rate".
    hooks.FilterLaborByRate = [this](bool) {
        ApplyLaborFilter(data::LiveRecordsWhere(
            data::IdTerm(QStringLiteral("RATEID"), state_.CurrentIds[RecordKind::LaborRates])));
    };
}

} // namespace costrel::catalog
