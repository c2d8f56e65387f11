#include "platform/widgets/db_grid.h"

#include "platform/dataset/data_source.h"
#include "platform/dataset/table_component.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/column_fit.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/grid_cell_delegate.h"
#include "platform/widgets/grid_indicator.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/pending_edits.h"
#include "platform/widgets/record_edit.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <numeric>

namespace costrel::widgets {

namespace {

bool movesToAnotherCell(const QKeyEvent& event)
{
    switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return false;
    }
}

} // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent)
{
    setModel(&model_);
    // One cell is selected, not the row; the indicator column marks the current record.
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A column wider than the grid (a long name) scrolls into view, not only the columns after it.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    auto* indicator = new GridIndicator(this);
    setVerticalHeader(indicator);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    connect(&model_, &DataGridModel::currentRowChanged, indicator, &GridIndicator::setCurrentRow);
    connect(&model_, &QAbstractItemModel::modelReset, indicator,
            widgets::guarded([this, indicator] { indicator->setCurrentRow(model_.currentRow()); }));
    // A hidden column (width 0) stays hidden: its divider cannot drag it open.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            widgets::guarded([this](int column, int, int width) { columnResized(column, width); }));
    connect(&model_, &DataGridModel::currentRowChanged, this, &DBGrid::followCursor);
    // Columns that show their values whole follow the rows: another estimate, a filter, a typed value.
    auto rowsChanged = [this] {
        valueFitGrowOnly_ = false; // measured afresh
        scheduleValueFit();
    };
    connect(&model_, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::dataChanged, this, rowsChanged);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    // Rows scrolled into view may be wider: their columns grow, and never narrow while scrolling.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, widgets::guarded([this] {
                if (!valueFitPending_)
                    valueFitGrowOnly_ = true;
                scheduleValueFit();
            }));
    // A width dragged by the user stands: the divider is dragged while the header is pressed.
    horizontalHeader()->viewport()->installEventFilter(this);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            widgets::guarded([this](const QModelIndex& current, const QModelIndex&) { rowChosen(current); }));
    connect(selectionModel(), &QItemSelectionModel::currentColumnChanged, this,
            widgets::guarded([this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid())
                    lastColumn_ = current.column();
            }));
}

dataset::TableComponent* DBGrid::table() const
{
    dataset::TableComponent* t = model_.dataSource() ? model_.dataSource()->dataSet() : nullptr;
    return t && t->isOpen() ? t : nullptr;
}

void DBGrid::setEditable(bool editable)
{
    model_.setEditable(editable);
    if (editable && !cellDelegate_) {
        cellDelegate_ = new GridCellDelegate(this);
        cellDelegate_->setBeforeEditor([this](int column) { fillPickList(column); });
        for (int c = 0; c < model_.columnCount(); ++c)
            setItemDelegateForColumn(c, cellDelegate_);
    }
    setEditTriggers(editable ? QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::SelectedClicked
                             : QAbstractItemView::NoEditTriggers);
}

void DBGrid::setPickList(int column, const QStringList& values)
{
    model_.setPickList(column, values);
}

void DBGrid::setPickListFill(const QString& field, std::function<void()> fill)
{
    pickListFills_[field] = std::move(fill);
}

void DBGrid::fillPickList(int column)
{
    if (column < 0 || column >= model_.columnCount())
        return;
    const auto fill = pickListFills_.find(model_.columns()[static_cast<size_t>(column)].field);
    if (fill == pickListFills_.end() || !fill->second)
        return;
    // The editor still opens, with the list it had, when the pass over the file fails.
    try {
        fill->second();
    } catch (const std::exception& error) {
        showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
    }
}

void DBGrid::setDataSource(dataset::DataSource* source)
{
    for (const QMetaObject::Connection& watch : sourceWatches_)
        disconnect(watch);
    sourceWatches_.clear();
    model_.setDataSource(source);
    if (!source)
        return;
    sourceWatches_ << connect(source, &dataset::DataSource::rowsAboutToChange, this,
                              &DBGrid::settleEditorBeforeRowsChange);
    // Cancel drops the record being edited or the new row: what the open editor holds goes with it.
    sourceWatches_ << connect(source, &dataset::DataSource::aboutToCancel, this, widgets::guarded([this] {
                                  QWidget* editor = editing_.isValid() ? indexWidget(editing_) : nullptr;
                                  if (committing_ || !editor)
                                      return;
                                  refused_ = false;
                                  const QScopedValueRollback settling(settling_, true);
                                  closeEditor(editor, QAbstractItemDelegate::NoHint);
                              }));
    // A new row posted while its editor is open becomes a record of the file: the editor follows it.
    sourceWatches_ << connect(source, &dataset::DataSource::stateChanged, this, widgets::guarded([this] {
                                  dataset::TableComponent* t = table();
                                  if (editing_.isValid() && editingRecord_ == 0 && t &&
                                      t->state() == dataset::TableComponent::State::Browse)
                                      editingRecord_ = t->physicalRecord();
                              }));
}

void DBGrid::setColumns(std::vector<GridColumn> columns)
{
    model_.setColumns(std::move(columns));
    if (cellDelegate_)
        for (int c = 0; c < model_.columnCount(); ++c)
            setItemDelegateForColumn(c, cellDelegate_);
    int charWidth = fontMetrics().averageCharWidth();
    for (int c = 0; c < model_.columnCount(); ++c)
        setColumnWidth(c, model_.columns()[static_cast<size_t>(c)].width * charWidth + 8);
    followCursor(model_.currentRow());
}

void DBGrid::setColumnTitles(const std::vector<std::pair<int, QString>>& titles)
{
    std::vector<GridColumn> columns = model_.columns();
    bool retitled = false;
    for (const auto& [column, title] : titles)
        if (column >= 0 && column < static_cast<int>(columns.size()) &&
            columns[static_cast<size_t>(column)].title != title) {
            columns[static_cast<size_t>(column)].title = title;
            retitled = true;
        }
    if (!retitled)
        return;
    // The new column list resets the header, which forgets hidden columns as well as widths.
    std::vector<int> widths;
    std::vector<bool> hidden;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        hidden.push_back(isColumnHidden(c));
        widths.push_back(hidden.back() ? columnWidth(c) : layoutColumnWidth(c));
    }
    setColumns(std::move(columns));
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        if (hidden[static_cast<size_t>(c)])
            setColumnHidden(c, true);
        else
            setColumnWidth(c, widths[static_cast<size_t>(c)]);
    }
}

void DBGrid::setColumnShownWidth(int column, int width)
{
    if (width <= 0) {
        setColumnHidden(column, true);
        return;
    }
    setColumnHidden(column, false);
    setColumnWidth(column, width);
}

void DBGrid::columnResized(int column, int width)
{
    // A hidden column (width 0) stays hidden: its divider cannot drag it open.
    horizontalHeader()->setSectionResizeMode(column,
                                             width == 0 ? QHeaderView::Fixed : QHeaderView::Interactive);
    if (widening_ || width == 0 || column < 0)
        return;
    if (static_cast<size_t>(column) >= layoutWidths_.size())
        layoutWidths_.resize(static_cast<size_t>(column) + 1, 0);
    layoutWidths_[static_cast<size_t>(column)] = width;
    if (headerPressed_) {
        if (static_cast<size_t>(column) >= userSized_.size())
            userSized_.resize(static_cast<size_t>(column) + 1, false);
        userSized_[static_cast<size_t>(column)] = true;
    }
    applyShownWidth(column);
}

void DBGrid::applyShownWidth(int column)
{
    if (column < 0 || column >= model_.columnCount() || isColumnHidden(column) || columnWidth(column) == 0)
        return;
    const auto at = static_cast<size_t>(column);
    int minimum = at < minimumShown_.size() ? minimumShown_[at] : 0;
    if (at < valueShown_.size() && !(at < userSized_.size() && userSized_[at]))
        minimum = std::max(minimum, valueShown_[at]);
    if (at < roomLeft_.size() && roomLeft_[at] > 0)
        minimum = std::min(minimum, roomLeft_[at]);
    const int shown = std::max(layoutColumnWidth(column), minimum);
    if (shown != columnWidth(column)) {
        const QScopedValueRollback widening(widening_, true);
        setColumnWidth(column, shown);
    }
}

void DBGrid::setValueFit(int column, int limit, bool givesWay)
{
    if (column < 0)
        return;
    const auto at = static_cast<size_t>(column);
    if (at >= valueLimit_.size()) {
        valueLimit_.resize(at + 1, 0);
        valueShown_.resize(at + 1, 0);
    }
    valueLimit_[at] = std::max(0, limit);
    setGivesWay(column, givesWay);
    if (limit <= 0) {
        valueShown_[at] = 0;
        applyShownWidth(column);
    }
}

void DBGrid::setGivesWay(int column, bool way)
{
    if (column < 0)
        return;
    const auto at = static_cast<size_t>(column);
    if (at >= givesWay_.size()) {
        givesWay_.resize(at + 1, false);
        roomLeft_.resize(at + 1, 0);
    }
    if (givesWay_[at] == way)
        return;
    givesWay_[at] = way;
    roomLeft_[at] = 0;
    valueFitGrowOnly_ = false;
    scheduleValueFit();
}

bool DBGrid::givesWay(int column) const
{
    return column >= 0 && static_cast<size_t>(column) < givesWay_.size() &&
           givesWay_[static_cast<size_t>(column)];
}

int DBGrid::widestValueWidth(int column, int limit) const
{
    if (column < 0 || column >= model_.columnCount())
        return 0;
    const int rows = model_.rowCount();
    const int top = std::clamp(rowAt(0), 0, std::max(0, rows - 1));
    const auto at = static_cast<size_t>(column);
    if (at >= measured_.size())
        measured_.resize(at + 1);
    MeasuredValues& kept = measured_[at];
    const QFontMetrics metrics = fontMetrics();
    if (kept.limit == limit && kept.top == top && kept.rows == rows &&
        kept.values == model_.valuesFetched() && kept.metrics && *kept.metrics == metrics)
        return kept.widest;
    keepWidthsOf(metrics);
    int widest = 0;
    for (int row = top; row < std::min(rows, top + ValueFitRows); ++row) {
        const QString text = model_.data(model_.index(row, column), Qt::DisplayRole).toString();
        if (!text.isEmpty())
            widest = std::max(widest, std::min(limit, keptWidth(text, metrics)));
        if (widest >= limit)
            break;
    }
    kept = {limit, top, rows, widest, model_.valuesFetched(), metrics};
    return widest;
}

void DBGrid::fitColumnsToValues()
{
    const bool growOnly = valueFitPending_ && valueFitGrowOnly_;
    valueFitPending_ = false;
    valueFitGrowOnly_ = false;
    // Out of sight its rows are not read: a start on another tab costs no pass over them.
    if (!isVisible()) {
        valueFitOnShow_ = true;
        return;
    }
    valueFitOnShow_ = false;
    bool changed = false;
    for (int c = 0; c < static_cast<int>(valueLimit_.size()) && c < model_.columnCount(); ++c) {
        const auto at = static_cast<size_t>(c);
        if (valueLimit_[at] <= 0 || isColumnHidden(c) || columnWidth(c) == 0)
            continue;
        const int widest = widestValueWidth(c, valueLimit_[at]);
        valueShown_[at] = growOnly ? std::max(valueShown_[at], widest) : widest;
    }
    shareValueRoom();
    for (int c = 0; c < model_.columnCount(); ++c) {
        const auto at = static_cast<size_t>(c);
        const bool follows = at < valueLimit_.size() && valueLimit_[at] > 0;
        if ((!follows && !givesWay(c)) || isColumnHidden(c) || columnWidth(c) == 0)
            continue;
        const int before = columnWidth(c);
        applyShownWidth(c);
        changed = changed || columnWidth(c) != before;
    }
    if (changed)
        emit valueWidthsChanged();
}

void DBGrid::setFillColumn(int column, int margin)
{
    if (column == fillColumn_ && margin == fillMargin_)
        return;
    fillColumn_ = column;
    fillMargin_ = margin;
    valueFitGrowOnly_ = false;
    scheduleValueFit();
}

void DBGrid::shareValueRoom()
{
    std::fill(roomLeft_.begin(), roomLeft_.end(), 0);
    if (fillColumn_ < 0 || fillColumn_ >= model_.columnCount())
        return;
    std::vector<int> columns;
    std::vector<int> wanted;
    std::vector<int> floors;
    for (int c = 0; c < model_.columnCount(); ++c) {
        if (c == fillColumn_ || isColumnHidden(c) || columnWidth(c) == 0)
            continue;
        const auto at = static_cast<size_t>(c);
        const int least = at < minimumShown_.size() ? minimumShown_[at] : 0;
        const bool followsValues =
            at < valueLimit_.size() && valueLimit_[at] > 0 && !(at < userSized_.size() && userSized_[at]);
        const int asked = std::max({layoutColumnWidth(c), least, followsValues ? valueShown_[at] : 0});
        // A column that gives way keeps its layout width and its title whole; the others keep all
        // they ask for.
        const int floor =
            givesWay(c) ? std::max(layoutColumnWidth(c), horizontalHeader()->sectionSizeHint(c)) : asked;
        columns.push_back(c);
        floors.push_back(std::min(floor, asked));
        wanted.push_back(asked);
    }
    const bool fillShown = !isColumnHidden(fillColumn_) && columnWidth(fillColumn_) > 0;
    const int room = width() - fillMargin_ - (fillShown ? MinimumFillColumnWidth(*this, fillColumn_) : 0);
    // Where the least widths leave the fill column less than its twenty characters but its title, the
    // codes and names keep their least widths and the fill column takes the rest; where they leave
    // it less than its title, the grid scrolls sideways anyway and nothing is cut for it.
    const int leastTotal = std::accumulate(floors.begin(), floors.end(), 0);
    const int titleRoom =
        width() - fillMargin_ - (fillShown ? horizontalHeader()->sectionSizeHint(fillColumn_) : 0);
    const std::vector<int> shared =
        leastTotal > room && leastTotal <= titleRoom ? floors : SharedWidths(wanted, floors, room);
    for (size_t i = 0; i < columns.size(); ++i)
        if (givesWay(columns[i]) && shared[i] < wanted[i])
            roomLeft_[static_cast<size_t>(columns[i])] = shared[i];
}

void DBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A wider or narrower grid leaves its value-fitted columns another room.
    if (fillColumn_ >= 0 && event->size().width() != event->oldSize().width()) {
        valueFitGrowOnly_ = false;
        scheduleValueFit();
    }
}

void DBGrid::scheduleValueFit()
{
    if (valueFitPending_ ||
        (std::none_of(valueLimit_.begin(), valueLimit_.end(), [](int limit) { return limit > 0; }) &&
         std::none_of(givesWay_.begin(), givesWay_.end(), [](bool way) { return way; })))
        return;
    valueFitPending_ = true;
    QTimer::singleShot(0, this, widgets::guarded([this] {
                           if (valueFitPending_)
                               fitColumnsToValues();
                       }));
}

bool DBGrid::viewportEvent(QEvent* event)
{
    // A value cut by its column shows whole in a hint over its cell.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex cell = indexAt(help->pos());
        const QString text = cell.isValid() ? cell.data(Qt::DisplayRole).toString() : QString();
        // Cut by its column, or by the edge of the list where the column is wider than the list.
        constexpr int TextMargin = 4; // the cell's margin either side of its text
        const QRect box = visualRect(cell);
        const int textRight = box.left() + TextMargin + fontMetrics().horizontalAdvance(text);
        if (!text.isEmpty() &&
            (box.left() < 0 || textRight + TextMargin > std::min(box.right() + 1, viewport()->width()))) {
            QToolTip::showText(help->globalPos(), text, viewport(), visualRect(cell));
            return true;
        }
    }
    return QTableView::viewportEvent(event);
}

void DBGrid::verticalScrollbarValueChanged(int value)
{
    if (viewport()->underMouse())
        QTableView::verticalScrollbarValueChanged(value);
    else if (value == verticalScrollBar()->maximum() && model()->canFetchMore(rootIndex()))
        model()->fetchMore(rootIndex());
}

void DBGrid::horizontalScrollbarValueChanged(int value)
{
    if (viewport()->underMouse())
        QTableView::horizontalScrollbarValueChanged(value);
    else if (value == horizontalScrollBar()->maximum() && model()->canFetchMore(rootIndex()))
        model()->fetchMore(rootIndex());
}

void DBGrid::setRowsWhenShown(bool whenShown)
{
    if (!whenShown) {
        model_.setInSight({});
        model_.catchUp();
        return;
    }
    model_.setInSight([this] { return isVisible() || !window()->isVisible(); });
}

void DBGrid::showEvent(QShowEvent* event)
{
    model_.catchUp();
    QTableView::showEvent(event);
    if (valueFitOnShow_)
        fitColumnsToValues();
}

bool DBGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && editing_.isValid()) {
        QWidget* editor = indexWidget(editing_);
        if (editor && (watched == editor || editor->isAncestorOf(qobject_cast<QWidget*>(watched))) &&
            ChangesText(*static_cast<QKeyEvent*>(event)) && !holdRecordForEditorKey(editor))
            return true;
    }
    if (watched == horizontalHeader()->viewport()) {
        if (event->type() == QEvent::MouseButtonPress)
            headerPressed_ = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            headerPressed_ = false;
    }
    return QTableView::eventFilter(watched, event);
}

void DBGrid::setMinimumShownWidth(int column, int width)
{
    if (column < 0)
        return;
    if (static_cast<size_t>(column) >= minimumShown_.size())
        minimumShown_.resize(static_cast<size_t>(column) + 1, 0);
    minimumShown_[static_cast<size_t>(column)] = std::max(0, width);
    applyShownWidth(column);
}

int DBGrid::layoutColumnWidth(int column) const
{
    if (column < 0 || column >= model_.columnCount() || isColumnHidden(column) || columnWidth(column) == 0)
        return 0;
    if (static_cast<size_t>(column) < layoutWidths_.size() && layoutWidths_[static_cast<size_t>(column)] > 0)
        return layoutWidths_[static_cast<size_t>(column)];
    return columnWidth(column);
}

int DBGrid::cellWidthFor(const QString& text) const
{
    const QFontMetrics metrics = fontMetrics();
    keepWidthsOf(metrics);
    return keptWidth(text, metrics);
}

void DBGrid::keepWidthsOf(const QFontMetrics& metrics) const
{
    if (!textWidthsMetrics_ || *textWidthsMetrics_ != metrics) {
        textWidths_.clear();
        textWidthsMetrics_ = metrics;
    }
}

int DBGrid::keptWidth(const QString& text, const QFontMetrics& metrics) const
{
    // The cell's text margins, its grid line and the frame of the editor that opens in it.
    constexpr int CellPadding = 18;
    // Kept within bounds: a grid scrolled through many rows measures many texts.
    constexpr qsizetype KeptWidths = 4096;
    if (textWidths_.size() >= KeptWidths)
        textWidths_.clear();
    const auto kept = textWidths_.constFind(text);
    if (kept != textWidths_.constEnd())
        return kept.value();
    const int width = metrics.horizontalAdvance(text) + CellPadding;
    textWidths_.insert(text, width);
    return width;
}

void DBGrid::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int across = horizontalScrollBar()->value();
    const int left = index.isValid() ? columnViewportPosition(index.column()) : -1;
    QTableView::scrollTo(index, hint);
    // A narrow column only peeking in at the right is brought whole into sight as before.
    const int room = viewport()->width() - left;
    if (hint == EnsureVisible && left >= 0 && room >= viewport()->width() / 3)
        horizontalScrollBar()->setValue(across);
}

void DBGrid::followCursor(int row)
{
    // An open editor keeps its cell; the grid follows the cursor when the editor closes.
    if (following_ || editing_.isValid())
        return;
    const QScopedValueRollback following(following_, true);
    if (row >= 0 && row < model_.rowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column() : lastColumn_;
        QModelIndex target = model_.index(row, std::clamp(column, 0, std::max(0, model_.columnCount() - 1)));
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        scrollTo(target);
    } else {
        selectionModel()->clearSelection();
    }
}

void DBGrid::rowChosen(const QModelIndex& current)
{
    if (following_ || !current.isValid())
        return;
    dataset::TableComponent* t = table();
    if (!t || t->currentRow() == current.row())
        return;
    try {
        t->moveToRow(current.row());
    } catch (const std::exception& error) {
        showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
    }
    followCursor(t->currentRow());
}

bool DBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (editing_.isValid() || !index.isValid() || !(model_.flags(index) & Qt::ItemIsEditable))
        return QTableView::edit(index, trigger, event);
    // The editor is opened on the table's current record only.
    dataset::TableComponent* t = table();
    if (!t || t->currentRow() != index.row())
        return false;
    bool opened = false;
    {
        const QScopedValueRollback focusMove(editorFocusMove_, true);
        opened = QTableView::edit(index, trigger, event);
        if (!opened && (trigger == AnyKeyPressed || trigger == EditKeyPressed) &&
            !editTriggers().testFlag(CurrentChanged)) {
            // A click on the current cell opens its editor only after the double-click time. A key typed
            // in that time opens it at once (the view drops the wait on a change of cell), rather than
            // being taken as a search that moves to another row.
            QTableView::edit(index, CurrentChanged, nullptr);
            opened = QTableView::edit(index, trigger, event);
        }
    }
    if (!opened)
        return false;
    if (state() == EditingState && indexWidget(index)) {
        editing_ = index;
        editingRecord_ = t->physicalRecord();
        model_.holdRows(true);
        QWidget* editor = indexWidget(index);
        editor->installEventFilter(this);
        for (QWidget* inner : editor->findChildren<QWidget*>())
            inner->installEventFilter(this);
    }
    return true;
}

bool DBGrid::opensCellEditor(const QKeyEvent& event) const
{
    const QModelIndex cell = currentIndex();
    dataset::TableComponent* t = table();
    if (editing_.isValid() || !cell.isValid() || !t || !t->isOpen() || t->currentRow() != cell.row() ||
        !(model_.flags(cell) & Qt::ItemIsEditable))
        return false;
    if (event.key() == Qt::Key_F2 && event.modifiers() == Qt::NoModifier)
        return editTriggers().testFlag(EditKeyPressed);
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event.text();
    return !text.isEmpty() && text.at(0).isPrint() && editTriggers().testFlag(AnyKeyPressed);
}

bool DBGrid::holdRecordForTyping()
{
    dataset::TableComponent* t = table();
    return !t || t->isEditing() || BeginRecordEdit(*t);
}

bool DBGrid::holdRecordForEditorKey(QWidget* editor)
{
    dataset::TableComponent* t = table();
    if (!t || !t->isOpen() || t->isEditing())
        return true;
    // The editor stands on the record it was opened on; anything else is for the store to sort out.
    if (t->physicalRecord() != editingRecord_)
        return true;
    if (!BeginRecordEdit(*t)) {
        // Held elsewhere: the editor goes, with nothing typed into it.
        refused_ = false;
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
        return false;
    }
    // The record as stored now, which another workstation may have changed since the cell was drawn,
    // is what the key changes.
    const QString loaded = GridCellDelegate::editorText(editor);
    if (editing_.isValid() && editing_.data(Qt::DisplayRole).toString().trimmed() != loaded.trimmed())
        if (QAbstractItemDelegate* delegate = itemDelegateForIndex(editing_))
            delegate->setEditorData(editor, editing_);
    return true;
}

void DBGrid::releaseUntouchedRecord()
{
    // A cancel or a change of the rows under way ends the edit itself.
    if (settling_)
        return;
    dataset::TableComponent* t = table();
    if (!t || !t->isOpen() || t->state() != dataset::TableComponent::State::Edit || t->modified())
        return;
    try {
        t->postChanges(); // nothing to store: the edit ends and the record is let go
    } catch (const std::exception& error) {
        showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
    }
}

bool DBGrid::isOwnEditorFocusChange(const QObject* widget)
{
    auto* grid = qobject_cast<const DBGrid*>(widget);
    return grid && grid->editorFocusMove_;
}

bool DBGrid::storeEditor(QWidget* editor)
{
    // Nothing typed, nothing written: the editor may show a value as formatted, not as stored.
    if (!GridCellDelegate::changedByUser(editor))
        return true;
    dataset::TableComponent* t = table();
    // The value goes to the record the editor was opened on, wherever its row is now; a record no
    // row shows any longer takes nothing.
    const int row = t ? t->rowOfRecord(editingRecord_) : -1;
    if (row < 0)
        return true;
    const QScopedValueRollback committing(committing_, true);
    switch (model_.storeCellText(row, editing_.column(), GridCellDelegate::editorText(editor))) {
    case DataGridModel::CellStore::ValueRefused:
        return false; // the editor stays open for the value to be put right
    case DataGridModel::CellStore::Failed:
        // Told; typing again cannot help, so the editor closes.
        settleAfterTableFailure(*t);
        return true;
    case DataGridModel::CellStore::Stored:
        break;
    }
    try {
        t->postChanges();
    } catch (const std::exception& error) {
        if (!t->writeRefused()) {
            showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
            return false;
        }
        dropUnwritableChange(*t, error);
    }
    return true;
}

void DBGrid::commitData(QWidget* editor)
{
    // A focus change while a refusal shows its message asks again; the first answer stands.
    if (committing_ || !editing_.isValid() || indexWidget(editing_) != editor)
        return;
    refused_ = !storeEditor(editor);
    if (refused_) {
        // A click on a button first takes the focus from the editor, which stores the value, then
        // asks the grid to store it again before the button acts: the refusal is shown once.
        refusalShown_ = true;
        QTimer::singleShot(0, this, [this] { refusalShown_ = false; });
    }
}

void DBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (committing_)
        return;
    if (refused_) {
        refused_ = false;
        if (editor)
            editor->setFocus();
        return;
    }
    // A second close of an editor already closed (a queued Return after a click elsewhere).
    if (!editing_.isValid() || indexWidget(editing_) != editor)
        return;
    const int column = editing_.column();
    editing_ = QPersistentModelIndex();
    {
        const QScopedValueRollback focusMove(editorFocusMove_, true);
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    lastColumn_ = column;
    model_.holdRows(false);
    followCursor(model_.currentRow());
    releaseUntouchedRecord();
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        dropUntypedNewRow();
        return;
    }
    if (hint != QAbstractItemDelegate::EditNextItem && hint != QAbstractItemDelegate::EditPreviousItem)
        return;
    const QModelIndex next = nextEditableCell(currentIndex(), hint == QAbstractItemDelegate::EditNextItem);
    if (!next.isValid())
        return;
    setCurrentIndex(next);
    const QModelIndex now = currentIndex();
    if (now.isValid())
        edit(now, AllEditTriggers, nullptr);
}

void DBGrid::dropUntypedNewRow()
{
    // Esc on a new row that holds nothing typed yet drops the row with the typing: the file never
    // sees it.
    dataset::TableComponent* t = table();
    if (!t || !t->isOpen() || !t->holdsOnlyStartingValues())
        return;
    try {
        t->cancel();
    } catch (const std::exception& error) {
        showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
    }
}

QModelIndex DBGrid::nextEditableCell(const QModelIndex& from, bool forward) const
{
    if (!from.isValid())
        return {};
    const QHeaderView* header = horizontalHeader();
    const int columns = model_.columnCount();
    int row = from.row();
    int visual = header->visualIndex(from.column());
    for (;;) {
        visual += forward ? 1 : -1;
        if (visual < 0 || visual >= columns) {
            row += forward ? 1 : -1;
            if (row < 0 || row >= model_.rowCount())
                return {};
            visual = forward ? 0 : columns - 1;
        }
        const int column = header->logicalIndex(visual);
        const QModelIndex cell = model_.index(row, column);
        if (!isColumnHidden(column) && columnWidth(column) > 0 && (model_.flags(cell) & Qt::ItemIsEditable))
            return cell;
    }
}

void DBGrid::settleEditorBeforeRowsChange()
{
    QWidget* editor = editing_.isValid() ? indexWidget(editing_) : nullptr;
    if (committing_ || !editor)
        return;
    // The rows are about to change under the editor: what was typed is stored while its record is
    // still the current one, and the editor closes, so it never stands on another record's row. A
    // refused value has shown its message; there is no staying open for it now.
    storeEditor(editor);
    refused_ = false;
    const QScopedValueRollback settling(settling_, true);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DBGrid::commitEdit(const QString& refusalNote)
{
    QWidget* editor = editing_.isValid() ? indexWidget(editing_) : nullptr;
    if (!editor)
        return true;
    if (refusalShown_) {
        editor->setFocus();
        return false;
    }
    model_.setRefusalNote(refusalNote);
    commitData(editor);
    model_.setRefusalNote({});
    if (refused_) {
        refused_ = false;
        editor->setFocus();
        return false;
    }
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DBGrid::focusFirstEditableCell()
{
    setFocus(Qt::OtherFocusReason);
    const int row = model_.currentRow();
    if (row < 0 || row >= model_.rowCount())
        return;
    QModelIndex target = model_.index(row, horizontalHeader()->logicalIndex(0));
    const std::vector<GridColumn>& columns = model_.columns();
    for (size_t column = 0; !firstTypedField_.isEmpty() && column < columns.size(); ++column)
        if (columns[column].field == firstTypedField_)
            target = model_.index(row, static_cast<int>(column));
    if (!(model_.flags(target) & Qt::ItemIsEditable) || isColumnHidden(target.column()))
        target = nextEditableCell(target, true);
    if (target.isValid() && target.row() == row)
        setCurrentIndex(target);
}

void DBGrid::mousePressEvent(QMouseEvent* event)
{
    // The value being typed is stored before the click moves anywhere; a refused one keeps its editor.
    if (!commitEdit()) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void DBGrid::keyPressEvent(QKeyEvent* event)
{
    // Return in an editor is stored by the editor's own delegate; nothing more is to be done here.
    if (editing_.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    if (editing_.isValid()) {
        // The editor leaves to the grid the keys it has no use for. Those that move to another cell
        // (arrows, page keys) move only after the value is stored; any other (Shift held for a
        // capital, a function key) leaves the editor open with what was typed.
        if (!movesToAnotherCell(*event)) {
            event->ignore();
            return;
        }
        if (!commitEdit()) {
            event->accept();
            return;
        }
    }
    // A key that opens the current cell's editor first starts the change of its record.
    if (opensCellEditor(*event) && !holdRecordForTyping()) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        dataset::TableComponent* t = table();
        if (t && t->isEditing()) {
            try {
                t->cancel();
            } catch (const std::exception& error) {
                showMessage(os::exceptionText(error), QStringLiteral("Error"), MessageIcon::Error);
            }
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace costrel::widgets
