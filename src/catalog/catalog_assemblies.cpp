/*
 * Builds the assembly panels and item controls of the parts and labor catalog pages in code, and
 * wires their navigators, buttons, choice groups and grids to Operations and Views. The
 * constructor builds both pages first; FindControls then collects the widgets by object name for
 * Views, so the names given here are the names the rest of the code looks up. The event filter
 * passes resize, move and layout events to the two placement methods and focus changes to Views'
 * grid handlers. CreateLineWindow and CreateFindWindow hand ownership of their windows to the
 * caller and keep plain pointers that the callbacks use.
 */
#include "catalog/catalog_assemblies.h"

#include "catalog/find_assy.h"
#include "catalog/set_assy_detail.h"
#include "data/estimate_data.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>

namespace costrel::catalog {

using widgets::NavigateButton;

namespace {

// Set as the grid's tooltip after a header click, and added under the column hint at help level 0.
const QString GridHint =
    QStringLiteral("Select an assembly and double-click it to put all items into the estimate");

// A null root gives null. findChild searches all descendants, not only direct children.
template <typename T> T* child(QWidget* root, const char* name)
{
    return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// The object name matters because the placement code and FindControls look widgets up by that
// name.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

// With word wrap on, heightForWidth reports the height that placeAssemblyPanel gives the bar.
QLabel* makeStatusBar(QWidget* parent, const char* name)
{
    auto* bar = new QLabel(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setFrameShape(QFrame::Panel);
    bar->setFrameShadow(QFrame::Sunken);
    // A long assembly code takes the bar to a second line rather than cutting its text.
    bar->setWordWrap(true);
    return bar;
}

// A group whose items run down in one column, or in two columns top to bottom (as the sort choices
// do, so that the setup's rebuild of the items keeps the two columns).
widgets::RadioGroup* makeGroup(QWidget* parent, const char* name, const QString& title,
                               const QStringList& items, const QString& hint = {}, bool twoColumns = false)
{
    auto* group = new widgets::RadioGroup(title, parent);
    group->setObjectName(QString::fromLatin1(name));
    group->setItems(items);
    if (twoColumns) {
        // The buttons are collected before the old layout is deleted. They are children of the
        // group, not of the layout, so deleting the layout leaves them in place.
        const QList<QAbstractButton*> buttons = group->findChildren<QAbstractButton*>();
        delete group->layout();
        auto* grid = new QGridLayout(group);
        // Gives the rows needed for two columns, rounded up. Example: five items make three rows,
        // with items 0 to 2 in column 0 and items 3 and 4 in column 1.
        const int rows = (static_cast<int>(buttons.size()) + 1) / 2;
        for (int i = 0; i < buttons.size(); ++i)
            grid->addWidget(buttons[i], i % rows, i / rows);
    }
    // The first item starts selected.
    group->setItemIndex(0);
    group->setToolTip(hint);
    if (QLayout* layout = group->layout()) {
        layout->setContentsMargins(6, 0, 6, 0);
        layout->setSpacing(0);
    }
    return group;
}

} // namespace

CatalogAssemblies::CatalogAssemblies(data::MainState& state, data::TEstimateData& data, QWidget* root)
    : QObject(root), Views(state, data), Operations(state, data, Views), state_(state), data_(data),
      root_(root)
{
    // Both pages are built before FindControls runs, so the controls it finds include the widgets
    // made here.
    for (bool partsPage : {true, false}) {
        buildAssemblyPanel(partsPage);
        buildItemControls(partsPage);
    }
    FindControls();
    if (auto* rates = child<QWidget>(root_, "LaborRateGrid"))
        rates->installEventFilter(this);
    // While the line window edits a line, it follows the current item of the item grids as well.
    for (auto [name, partsPage] : {std::pair{"PartsGrid", true}, std::pair{"LaborItemGrid", false}})
        if (auto* grid = child<QTableView>(root_, name))
            connect(grid, &QTableView::clicked, this,
                    widgets::guarded([this, partsPage] { Operations.AssyGridCellClick(partsPage); }));
    // Reads findWindow_ at call time, so it is false until CreateFindWindow has run.
    Views.FindWindowOpen = [this] { return findWindow_ && findWindow_->FindWindowOpen; };
    // Reads NoteAssemblyChanged at call time, so the member can be set after construction.
    Operations.NoteAssemblyChanged = [this](data::RecordId id) {
        if (NoteAssemblyChanged)
            NoteAssemblyChanged(id);
    };

    // The code is kept in upper case whenever the shown code changes; code, description and count
    // edits are noted for the flush.
    auto codeShown = [this] {
        // Only Browse state counts, so a row being inserted or edited does not have its code
        // rewritten in the middle of the edit.
        if (data_.AssyTable.isOpen() && data_.AssyTable.state() == dataset::TableComponent::State::Browse)
            Operations.AssyCodeIndicatorChange();
    };
    connect(&data_.AssySource, &dataset::DataSource::scrolled, this, codeShown);
    connect(&data_.AssySource, &dataset::DataSource::stateChanged, this, codeShown);
    connect(&data_.AssySource, &dataset::DataSource::recordEdited, this, widgets::guarded([this](int field) {
        // A field index out of range means the whole record changed rather than one typed value,
        // so nothing is noted.
        if (field < 0 || field >= data_.AssyTable.fields().count())
            return; // the whole record changed (an edit begun or cancelled), no typed value
        const QString name = data_.AssyTable.fields().at(field).name;
        // The record edited, not the one last scrolled to: a new row's id is its own.
        if ((name == u"CODE" || name == u"DESC" || name == u"COUNT") && NoteAssemblyChanged &&
            data_.AssyTable.currentRow() >= 0)
            NoteAssemblyChanged(data_.AssyTable.integer(QStringLiteral("ASSYID")));
    }));
}

CatalogAssemblies::~CatalogAssemblies() = default;

void CatalogAssemblies::FindControls()
{
    Views.controls() = CatalogControls::find(root_);
}

void CatalogAssemblies::buildAssemblyPanel(bool partsPage)
{
    // A page without this panel gets no navigator, buttons or bars.
    QGroupBox* panel = child<QGroupBox>(root_, partsPage ? "AssyPanel" : "AssyPanel2");
    if (!panel)
        return;
    auto* grid = child<widgets::DBGrid>(panel, partsPage ? "AssyGrid1" : "AssyGrid2");
    if (grid)
        grid->setEditable(true); // code and description are typed in place
    auto* navigator = new widgets::DBNavigator(panel);
    navigator->setObjectName(partsPage ? QStringLiteral("AssyNavigator1") : QStringLiteral("AssyNavigator2"));
    navigator->setDataSource(&data_.AssySource);
    navigator->setVisibleButtons({NavigateButton::First, NavigateButton::Prior, NavigateButton::Next,
                                  NavigateButton::Last, NavigateButton::Insert});
    const std::pair<NavigateButton, const char*> hints[] = {{NavigateButton::First, "First assembly"},
                                                            {NavigateButton::Prior, "Prior assembly"},
                                                            {NavigateButton::Next, "Next assembly"},
                                                            {NavigateButton::Last, "Last assembly"},
                                                            {NavigateButton::Insert, "Add assembly"}};
    for (const auto& [button, hint] : hints)
        if (QToolButton* b = navigator->button(button))
            b->setToolTip(QString::fromLatin1(hint));
    // Returning true lets the navigator carry on with the action.
    navigator->setBeforeAction([this](NavigateButton button) {
        Operations.AssyNavigatorBeforeAction(button == NavigateButton::Insert);
        return true;
    });
    navigator->setOnClick([this, grid](NavigateButton button) {
        if (grid && data_.AssyTable.isOpen() && data_.AssyTable.recNo() == 1)
            grid->viewport()->update();
        Operations.AssyNavigatorClick(button == NavigateButton::Insert);
    });
    // A failed action of any kind resets the busy hold that BeforeAction may have taken for an
    // insert.
    navigator->setOnFailure([this](NavigateButton) { Operations.AssyNavigatorFailed(); });

    auto* remove = makeButton(panel, partsPage ? "DeleteAssy1" : "DeleteAssy2", QStringLiteral("\u2716"),
                              QStringLiteral("Remove an assembly"));
    auto* duplicate = makeButton(panel, partsPage ? "DupAssy" : "DupAssy2", QStringLiteral("\u2750"),
                                 QStringLiteral("Duplicate selected assembly"));
    connect(remove, &QPushButton::clicked, this, widgets::guarded([this] { Operations.DeleteAssy1Click(); }));
    connect(duplicate, &QPushButton::clicked, this, widgets::guarded([this] { Operations.DupAssyClick(); }));

    struct LineButton {
        const char* name;
        const char* caption;
        const char* hint;
        void (AssemblyOperations::*handler)();
    };
    const LineButton partButtons[] = {
        {"AddPartToAssy", "Add part", "Add selected part to this assembly",
         &AssemblyOperations::AddPartToAssyClick},
        {"EditPartInAssy", "Edit part", "Edit assembly part estimate quantity and / or length",
         &AssemblyOperations::EditPartInAssyClick},
        {"RemovePartFromThisAssy", "Remove part", "Remove selected part from this assembly",
         &AssemblyOperations::RemovePartFromThisAssyClick}};
    const LineButton laborButtons[] = {
        {"AddLaborToAssy", "Add labor", "Add selected labor item to this assembly",
         &AssemblyOperations::AddLaborToAssyClick},
        {"EditLaborInAssy", "Edit labor", "Edit assembly labor item estimate quantity",
         &AssemblyOperations::EditLaborInAssyClick},
        {"RemoveLaborFromAssy", "Remove labor", "Removed selected labor item from this assembly",
         &AssemblyOperations::RemoveLaborFromAssyClick}};
    for (const LineButton& line : partsPage ? partButtons : laborButtons) {
        auto* button =
            makeButton(panel, line.name, QString::fromLatin1(line.caption), QString::fromLatin1(line.hint));
        // Each button calls its handler through a pointer to a member of Operations.
        connect(button, &QPushButton::clicked, this,
                widgets::guarded([this, handler = line.handler] { (Operations.*handler)(); }));
    }
    // The Edit and Remove buttons start disabled. The list names both pages' buttons, but only
    // this panel's buttons are found.
    for (const char* name :
         {"EditPartInAssy", "RemovePartFromThisAssy", "EditLaborInAssy", "RemoveLaborFromAssy"})
        if (auto* button = child<QWidget>(panel, name))
            button->setEnabled(false);

    // The parts page gets bars 3 and 4 and the labor page bars 1 and 2, the pairs that
    // UpdateAssemblyCaptions fills.
    makeStatusBar(panel, partsPage ? "AssyStatusBar3" : "AssyStatusBar1");
    makeStatusBar(panel, partsPage ? "AssyStatusBar4" : "AssyStatusBar2");
    const QString item = partsPage ? QStringLiteral("part") : QStringLiteral("labor item");
    // Item 0, All, shows the whole list; item 1 shows the assemblies related to the current item.
    auto* display =
        makeGroup(panel, partsPage ? "AssySelection1" : "AssySelection2", QStringLiteral("Display"),
                  {QStringLiteral("All"), QStringLiteral("Related to selected ") + item},
                  QStringLiteral("Select All to display complete assembly list.\r\rSelect Related to "
                                 "selected ") +
                      item + QStringLiteral(" to display just the assemblies that contain the selected ") +
                      (partsPage ? QStringLiteral("part / material item.") : QStringLiteral("labor item.")));
    display->setOnClick(
        [this, partsPage] { partsPage ? Views.AssySelection1Click() : Views.AssySelection2Click(); });

    if (grid) {
        connect(grid, &QTableView::clicked, this,
                widgets::guarded([this, partsPage](const QModelIndex& index) {
                    assyGridCellClick(partsPage, index.column());
                }));
        // A header click sets the tooltip to GridHint.
        connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid,
                widgets::guarded([grid] { grid->setToolTip(GridHint); }));
        // Focus events on the grid start Views' grid-enter handler, and resize and move events of
        // the grid and panel start the placement code.
        grid->installEventFilter(this);
    }
    panel->installEventFilter(this);
    placeAssemblyPanel(partsPage);
}

void CatalogAssemblies::buildItemControls(bool partsPage)
{
    QGroupBox* panel = child<QGroupBox>(root_, partsPage ? "MaterialsPanel" : "LaborPanel");
    if (!panel)
        return;
    // Item 1, Assembly, is the choice that filterItemsInAssembly and UpdateAssemblyCaptions test
    // for.
    auto* selection =
        makeGroup(panel, partsPage ? "PartsSelection" : "LaborItemSelection", QStringLiteral("Display"),
                  {QStringLiteral("All"), QStringLiteral("Assembly")});
    selection->setOnClick(
        [this, partsPage] { partsPage ? Views.PartsSelectionClick() : Views.LaborItemSelectionClick(); });
    auto* items = makeGroup(
        panel, partsPage ? "VendorFilterPanel1" : "VendorFilterPanel2",
        partsPage ? QStringLiteral("Display part / material items") : QStringLiteral("Display labor items"),
        {QStringLiteral("All"), partsPage ? QStringLiteral("Cost basis") : QStringLiteral("Labor rate"),
         QStringLiteral("Vendor")},
        partsPage ? QStringLiteral("Control which part / material items are displayed")
                  : QStringLiteral("Control which labor items are displayed"));
    items->setOnClick(
        [this, partsPage] { partsPage ? Views.VendorFilterPanel1Click() : Views.VendorFilterPanel2Click(); });
    auto* change = makeButton(panel, partsPage ? "ChangePartsVendor" : "ChangeLaborVendor",
                              QStringLiteral("Change Vendor"),
                              QStringLiteral("Change all selected records to a new vendor name"));
    // The Change Vendor button starts disabled.
    change->setEnabled(false);
    connect(change, &QPushButton::clicked, this, widgets::guarded([this, partsPage] {
                partsPage ? Views.ChangePartsVendorClick() : Views.ChangeLaborVendorClick();
            }));
    panel->installEventFilter(this);
    // The sort choice and the grid are watched because their moves change where the item controls
    // go.
    for (const char* name :
         {partsPage ? "PartsSortBy" : "LaborSortBy", partsPage ? "PartsGrid" : "LaborItemGrid"})
        if (auto* watched = child<QWidget>(panel, name))
            watched->installEventFilter(this);
    placeItemControls(partsPage);
}

// Under the assembly grid: the navigator with Remove and Duplicate, the line buttons (Remove 50
// below the navigator, "Find" beside it), the two count bars and the Display group.
void CatalogAssemblies::placeAssemblyPanel(bool partsPage)
{
    QGroupBox* panel = child<QGroupBox>(root_, partsPage ? "AssyPanel" : "AssyPanel2");
    QWidget* grid = child<QWidget>(panel, partsPage ? "AssyGrid1" : "AssyGrid2");
    if (!panel || !grid)
        return;
    // Placement starts 7 pixels below the assembly grid.
    const int top = grid->y() + grid->height() + 7;
    const int width = panel->width() - 12; // the count bars reach 4 short of the panel's edge
    auto at = [panel](const char* name, int x, int y, int w, int h) {
        if (auto* widget = child<QWidget>(panel, name))
            widget->setGeometry(x, y, std::max(10, w), h);
    };
    at(partsPage ? "AssyNavigator1" : "AssyNavigator2", 8, top, 125, 24);
    at(partsPage ? "DeleteAssy1" : "DeleteAssy2", 138, top, 26, 24);
    at(partsPage ? "DupAssy" : "DupAssy2", 168, top, 26, 24);
    at(partsPage ? "AddPartToAssy" : "AddLaborToAssy", 8, top + 25, 75, 24);
    at(partsPage ? "EditPartInAssy" : "EditLaborInAssy", 93, top + 25, 75, 24);
    at(partsPage ? "RemovePartFromThisAssy" : "RemoveLaborFromAssy", 8, top + 50, 83, 24);
    // "Find" 10 after "Remove part", whenever the grid above them moves (a new cost basis choice
    // moves the panel as well as a resize of the window).
    if (auto* find = child<QWidget>(panel, partsPage ? "CallFind1" : "CallFind2"))
        find->setGeometry(8 + 83 + 10, top + 50, find->width(), find->height());
    // Each count bar as tall as its text needs at the bar's width; what follows moves down.
    auto barHeight = [panel, width](const char* name) {
        const auto* bar = child<QLabel>(panel, name);
        return bar && !bar->text().isEmpty() ? std::max(18, bar->heightForWidth(std::max(10, width))) : 18;
    };
    const char* first = partsPage ? "AssyStatusBar3" : "AssyStatusBar1";
    const char* second = partsPage ? "AssyStatusBar4" : "AssyStatusBar2";
    const int firstHeight = barHeight(first);
    const int secondHeight = barHeight(second);
    // The extra height beyond two 18-pixel bars. Example: if the first bar wraps to 32, below is
    // 14, the Display group starts at top+128 instead of top+114, and it is 14 shorter.
    const int below = firstHeight + secondHeight - 36;
    at(first, 8, top + 77, width, firstHeight);
    at(second, 8, top + 77 + firstHeight, width, secondHeight);
    // The group fills the panel down to the bottom, with 52 as its least height.
    at(partsPage ? "AssySelection1" : "AssySelection2", 8, top + 114 + below, width,
       std::max(52, panel->height() - top - 116 - below));
}

// The Display and item groups right of the sort choice (the find group runs under it); the change
// button after the buttons under the grid.
void CatalogAssemblies::placeItemControls(bool partsPage)
{
    QGroupBox* panel = child<QGroupBox>(root_, partsPage ? "MaterialsPanel" : "LaborPanel");
    if (!panel)
        return;
    QWidget* sort = child<QWidget>(panel, partsPage ? "PartsSortBy" : "LaborSortBy");
    // Without a sort choice, this fallback rectangle measured from the panel's bottom stands in
    // for its bounds.
    const QRect sortBounds = sort ? sort->geometry() : QRect(8, panel->height() - 130, 370, 60);
    auto at = [panel](const char* name, int x, int y, int w, int h) {
        if (auto* widget = child<QWidget>(panel, name))
            widget->setGeometry(x, y, std::max(10, w), h);
    };
    const int top = sortBounds.top() - 6;
    const int height = std::max(68, sortBounds.height() + 8);
    // The Display choice as wide as its captions need, at least the design's 84.
    QWidget* display = child<QWidget>(panel, partsPage ? "PartsSelection" : "LaborItemSelection");
    const int displayWidth = std::max(84, display ? display->sizeHint().width() : 0);
    // The item choice's title shows whole: the sort choice gives up what it can spare for it.
    int left = sortBounds.right() + 4;
    QWidget* items = child<QWidget>(panel, partsPage ? "VendorFilterPanel1" : "VendorFilterPanel2");
    // The room is the width left for the item group after the Display group and an 8-pixel margin
    // at the panel's right edge.
    const int room = panel->width() - 8 - (left + displayWidth + 3);
    if (sort && items && items->minimumSizeHint().width() > room) {
        // Its columns closer together, as the choices on the Estimate tab have them.
        if (auto* columns = qobject_cast<QGridLayout*>(sort->layout()))
            columns->setHorizontalSpacing(2);
        // The sort choice gives up at most its spare width and at most the shortfall. Example:
        // width 300, least width 260 and a shortfall of 30 leave it 270 wide, and left moves back
        // 32 because the gap also drops from 4 to 2.
        const int spare = sort->width() - sort->minimumSizeHint().width();
        const int width =
            sort->width() - std::min(std::max(0, spare), items->minimumSizeHint().width() - room);
        if (width != sort->width())
            sort->resize(width, sort->height());
        left = sort->geometry().right() + 2;
    }
    at(partsPage ? "PartsSelection" : "LaborItemSelection", left, top, displayWidth, height);
    // The item group takes the rest of the row, up to 8 pixels short of the panel's edge.
    at(partsPage ? "VendorFilterPanel1" : "VendorFilterPanel2", left + displayWidth + 3, top,
       panel->width() - 8 - (left + displayWidth + 3), height);
    // The change button ends the row of buttons under the grid: after "Add all", which stands 8 after
    // the record mover, up to the grid's right edge.
    QWidget* grid = child<QWidget>(panel, partsPage ? "PartsGrid" : "LaborItemGrid");
    QWidget* mover = child<QWidget>(panel, partsPage ? "MovePartsRecordDown" : "MoveLaborRecordDown");
    if (grid && mover) {
        QWidget* addAll = child<QWidget>(panel, partsPage ? "AddAllParts" : "AddAllLabor");
        // The left edge is placed after the mover's right edge plus 8, the Add all button's width
        // (or 60 without that button) and 6.
        const int left = mover->geometry().right() + 1 + 8 + (addAll ? addAll->width() : 60) + 6;
        // The button is 25 pixels high and reaches the grid's right edge.
        at(partsPage ? "ChangePartsVendor" : "ChangeLaborVendor", left, mover->y(),
           grid->geometry().right() + 1 - left, 25);
    }
}

bool CatalogAssemblies::eventFilter(QObject* watched, QEvent* event)
{
    // The watched widget is compared with both pages' widgets, and only the layout it belongs to
    // is placed again.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
        for (bool partsPage : {true, false}) {
            QWidget* items = child<QWidget>(root_, partsPage ? "MaterialsPanel" : "LaborPanel");
            QWidget* sort = child<QWidget>(root_, partsPage ? "PartsSortBy" : "LaborSortBy");
            QWidget* itemGrid = child<QWidget>(root_, partsPage ? "PartsGrid" : "LaborItemGrid");
            if (watched == items || watched == sort || watched == itemGrid)
                placeItemControls(partsPage);
            QWidget* panel = child<QWidget>(root_, partsPage ? "AssyPanel" : "AssyPanel2");
            QWidget* grid = child<QWidget>(root_, partsPage ? "AssyGrid1" : "AssyGrid2");
            if (watched == panel || watched == grid)
                placeAssemblyPanel(partsPage);
        }
    } else if (event->type() == QEvent::LayoutRequest) {
        // A count bar's new text may need another line.
        for (bool partsPage : {true, false}) {
            if (watched == child<QWidget>(root_, partsPage ? "AssyPanel" : "AssyPanel2"))
                placeAssemblyPanel(partsPage);
        }
    } else if (event->type() == QEvent::FocusIn && !widgets::DBGrid::isOwnEditorFocusChange(watched)) {
        widgets::runShowingFailure([&] {
            if (watched == Views.controls().AssyGrid1)
                Views.AssyGrid1Enter();
            else if (watched == Views.controls().AssyGrid2)
                Views.AssyGrid2Enter();
            else if (watched == child<QWidget>(root_, "LaborRateGrid"))
                Views.LaborRateGridEnter();
        });
    }
    // Returning false lets every event carry on to its widget as usual.
    return false;
}

QString CatalogAssemblies::CellHint(const QString& field, int helpLevel, const QString& current)
{
    // Help level 2 and above keep the current tooltip. Level 1 gives only the column hint, and
    // level 0 adds GridHint after a blank line.
    if (helpLevel >= 2)
        return current;
    const QString upper = field.toUpper();
    // Any column other than CODE or DESC gives an empty hint. At level 0 the tooltip is then only
    // the blank line and GridHint.
    const QString column = upper == u"CODE" ? QStringLiteral("Type-in a alphanumeric code for this assembly")
                           : upper == u"DESC" ? QStringLiteral("Type-in a description for this assembly")
                                              : QString();
    return helpLevel == 0 ? column + QStringLiteral("\n\n") + GridHint : column;
}

void CatalogAssemblies::assyGridCellClick(bool partsPage, int column)
{
    auto* grid =
        qobject_cast<widgets::DBGrid*>(partsPage ? Views.controls().AssyGrid1 : Views.controls().AssyGrid2);
    if (grid) {
        // Column 0 shows CODE and column 1 DESC; any other column takes no column hint.
        const QString field = column == 0   ? QStringLiteral("CODE")
                              : column == 1 ? QStringLiteral("DESC")
                                            : QString();
        grid->setToolTip(CellHint(field, state_.HelpLevel, grid->toolTip()));
    }
    Operations.AssyGridCellClick(partsPage);
}

LineCaptions CatalogAssemblies::captionsFor(LineKind kind) const
{
    LineCaptions captions;
    // A component counts as current only when it is open and on a row; otherwise its captions stay
    // empty.
    auto current = [](const dataset::TableComponent& t) { return t.isOpen() && t.currentRow() >= 0; };
    if (current(data_.AssyTable))
        captions.assemblyCode = data_.AssyTable.text(QStringLiteral("CODE"));
    const dataset::TableComponent& items = kind == LineKind::Part ? data_.PartsTable : data_.LaborTable;
    if (current(items)) {
        captions.itemCode = items.text(QStringLiteral("CODE"));
        // Only a part item fills the cost basis, read from TYPE.
        if (kind == LineKind::Part)
            captions.costBasis = static_cast<int>(items.integer(QStringLiteral("TYPE")));
    }
    return captions;
}

std::unique_ptr<TSetAssyDetail> CatalogAssemblies::CreateLineWindow()
{
    // The caller owns the window. lineWindow_ only points at it for the callbacks.
    auto window = std::make_unique<TSetAssyDetail>(state_, data_, root_);
    lineWindow_ = window.get();
    bindLineWindow();
    return window;
}

void CatalogAssemblies::bindLineWindow()
{
    // With no window, the request ends as if the user had cancelled. SetLineDetail's first
    // argument is true for labor.
    Operations.AskNewLine = [this](LineKind kind) -> std::optional<LineValues> {
        if (!lineWindow_)
            return std::nullopt;
        return lineWindow_->SetLineDetail(kind == LineKind::Labor, captionsFor(kind));
    };
    Operations.EditLine = [this](const LineEditRequest& request) {
        if (lineWindow_)
            lineWindow_->EditLineDetail(request, captionsFor(request.kind));
    };
    Operations.LineWindowOpen = [this] { return lineWindow_ && lineWindow_->WindowOpen; };
    // The line window is closed through its Cancel action, and only while it is open.
    Operations.CloseLineWindow = [this] {
        if (lineWindow_ && lineWindow_->WindowOpen)
            lineWindow_->CancelClick();
    };
}

std::unique_ptr<TFindAssy> CatalogAssemblies::CreateFindWindow()
{
    // The caller owns the window, and findWindow_ lets ShowFindAssembly and FindWindowOpen reach
    // it.
    auto window = std::make_unique<TFindAssy>(state_, data_, Views, root_);
    findWindow_ = window.get();
    return window;
}

void CatalogAssemblies::ShowFindAssembly()
{
    // Before CreateFindWindow has run, there is no window to show and nothing happens.
    if (findWindow_)
        findWindow_->ShowDialog();
}

} // namespace costrel::catalog
