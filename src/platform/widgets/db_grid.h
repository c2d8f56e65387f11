#pragma once

#include "platform/widgets/data_grid_model.h"

#include <QFontMetrics>
#include <QHash>
#include <QPersistentModelIndex>
#include <QTableView>

#include <functional>
#include <map>
#include <optional>

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::widgets {

class GridCellDelegate;

// A grid over a data source: the selected row follows the table's cursor and a row chosen in the grid
// moves the cursor (with the table's scroll events).
//
// Editing works as in a spreadsheet: a typed key or F2 opens the cell's editor; Return, Tab, a click
// elsewhere or a key that leaves the cell stores the value and posts the record; Esc drops what was
// typed (and, with no editor open, a change or new row the table still holds). A value that does not
// read as the field's kind is refused with a message and its editor stays open. While an editor is open
// the rows stay as they are; changes of the table show when it closes.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setDataSource(dataset::DataSource* source);
    dataset::DataSource* dataSource() const { return model_.dataSource(); }
    // A grid on a page of its own (a tab not shown) reads its table's rows only when it is shown: hidden
    // in a shown window, it follows no change of the rows until then. Off by default.
    void setRowsWhenShown(bool whenShown);
    // Sets the columns and their widths in characters of the grid's font.
    void setColumns(std::vector<GridColumn> columns);
    DataGridModel& gridModel() { return model_; }
    // Lets the user type into the cells of the table's own fields (a typed value posts when the row is
    // left); off by default. Editing starts with a typed key, F2 or a click in the current cell.
    void setEditable(bool editable);
    bool editable() const { return model_.editable(); }
    // New titles for some columns (by index); widths, hidden columns, pick lists and read-only marks
    // stay as they are.
    void setColumnTitles(const std::vector<std::pair<int, QString>>& titles);
    // Width 0 hides a column; any other width shows it at that width.
    void setColumnShownWidth(int column, int width);
    // The screen never shows the column narrower than `width` (0: no minimum), so that its values show
    // whole, while the width its layout gave it (set here or dragged by the user) is kept apart.
    void setMinimumShownWidth(int column, int width);
    // The column shows its values whole: never narrower than the widest of them among the rows the
    // grid reads (up to ValueFitRows from the top row shown), each counted up to `limit` pixels, unless
    // the user has dragged the column's width. Measured afresh as the rows change; rows scrolled into
    // view only widen it. `limit` 0 ends it. A column that `givesWay` (a name, cut at its end) shows
    // less where the grid has no more room (see setFillColumn).
    // A few screens of rows: a find or a filter measures little more than it shows.
    static constexpr int ValueFitRows = 60;
    void setValueFit(int column, int limit, bool givesWay = false);
    // A column that gives way shows what its values or its least shown width ask for only as far as
    // the grid has room (see setFillColumn), never narrower than its layout width and its title: a
    // value it cuts ends in "…", and shows whole in its hint and its editor.
    void setGivesWay(int column, bool givesWay);
    // The column that fills the grid, which the layout gives what the others leave of the grid's width
    // less `margin` (and never less than its least width): the columns that give way to it share what
    // room the others leave them, and no more, so that no column is pushed past the grid's edge by a
    // long name. -1 ends it.
    void setFillColumn(int column, int margin);
    // Measures the value-fitted columns again now (rather than with the next turn of the event loop).
    // A grid out of sight (on a tab not shown) measures them when it is shown, before it paints.
    void fitColumnsToValues();
    // The width a column needs for the widest of its values among the rows the grid reads, each up
    // to `limit`.
    int widestValueWidth(int column, int limit) const;
    // The width the column's layout gives it, which may be less than it shows with; 0 when hidden.
    int layoutColumnWidth(int column) const;
    // The width a cell of this grid needs to show the text whole, with room for its editor.
    int cellWidthFor(const QString& text) const;
    // Values of the drop-down of a column while it is edited.
    void setPickList(int column, const QStringList& values);
    // Called whenever an editor opens on the column of `field`, before the editor reads its pick list:
    // a list that costs a pass over a file is set there when it is first needed, not beforehand.
    void setPickListFill(const QString& field, std::function<void()> fill);

    // Stores the value of an open cell editor and posts its record. False when the value is refused:
    // the message has been shown and the editor stays open. True when no editor is open.
    // `refusalNote` is added to the message of a value refused now (why the window stays as it is).
    bool commitEdit(const QString& refusalNote = {});
    bool isCellEditorOpen() const { return editing_.isValid(); }
    // Whether a focus event of this widget comes from the grid opening or closing its own cell editor:
    // for the rest of the window the focus stays in the grid then.
    static bool isOwnEditorFocusChange(const QObject* widget);
    // Makes the first cell of the current row that takes typing the current cell (the column of the
    // field set by setFirstTypedField when it takes typing) and gives the grid the focus, so that what
    // is typed next lands there.
    void focusFirstEditableCell();
    // The field whose column a new row is typed in first, where the columns before it are set otherwise.
    void setFirstTypedField(const QString& field) { firstTypedField_ = field; }

    // Brings a cell into sight. A cell whose left edge is in sight already, with a third of the grid's
    // width or more from there, is read from there: the grid then keeps its sideways place, so that a
    // long column (a description) does not push the columns before it (a code) out of sight when it
    // becomes current.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

signals:
    // The grid changed the width some of its columns show with, to follow their values.
    void valueWidthsChanged();

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A scroll moves the hover to the cell now under the pointer, which the base asks the display
    // server for (a wait for its answer) at every scroll, a find's or a filter's too: asked only while
    // the pointer is over the cells.
    void verticalScrollbarValueChanged(int value) override;
    void horizontalScrollbarValueChanged(int value) override;

private:
    void followCursor(int row);
    void columnResized(int column, int width);
    void rowChosen(const QModelIndex& current);
    dataset::TableComponent* table() const;
    bool storeEditor(QWidget* editor);
    void settleEditorBeforeRowsChange();
    void fillPickList(int column);
    // The next (or previous) cell that takes typing after `from`, on its row or the rows after it.
    QModelIndex nextEditableCell(const QModelIndex& from, bool forward) const;
    // After Esc closed an editor: a new row that holds only its starting values goes too.
    void dropUntypedNewRow();
    // The change of a stored record starts at its first key (see BeginRecordEdit): whether a key
    // typed on the grid opens the current cell's editor, and whether a key typed into an editor opened
    // without one (a click, Tab) may change it. False: the key is not to be taken.
    bool opensCellEditor(const QKeyEvent& event) const;
    bool holdRecordForTyping();
    bool holdRecordForEditorKey(QWidget* editor);
    // An editor closed with nothing stored from it lets its record go, for others to change.
    void releaseUntouchedRecord();

    DataGridModel model_;
    GridCellDelegate* cellDelegate_ = nullptr;
    bool following_ = false;
    QPersistentModelIndex editing_; // the cell of the open editor
    int editingRecord_ = 0;         // the file's record the editor was opened on; 0 for a new row
    QList<QMetaObject::Connection> sourceWatches_;
    int lastColumn_ = 0; // the current column, kept across a reset of the rows
    bool committing_ = false;
    bool refused_ = false;
    bool refusalShown_ = false; // the refusal of the open editor's value was shown in this event
    bool editorFocusMove_ = false;
    bool settling_ = false;         // an editor closed by a cancel or a change of the rows
    std::vector<int> layoutWidths_; // per column, as the layout set it
    std::vector<int> minimumShown_; // per column, 0 for none
    std::map<QString, std::function<void()>> pickListFills_; // by field
    bool widening_ = false;
    // Shows the column at the larger of its layout width and the least widths it was given.
    void applyShownWidth(int column);
    void scheduleValueFit();
    // Cuts the widths the columns that give way ask for down to the room the fill column leaves.
    void shareValueRoom();
    bool givesWay(int column) const;
    int fillColumn_ = -1;
    int fillMargin_ = 0;
    std::vector<int> valueLimit_; // per column, 0 when the column does not follow its values
    std::vector<int> valueShown_; // per column, the width its values need
    std::vector<bool> givesWay_;  // per column, its values shown only as far as the grid has room
    std::vector<int> roomLeft_;   // per column that gives way, the most it shows with; 0 for no cap
    std::vector<bool> userSized_; // per column, its width dragged by the user
    bool valueFitPending_ = false;
    bool valueFitGrowOnly_ = false; // the pending fit comes from scrolling only
    bool valueFitOnShow_ = false;   // asked for while out of sight
    bool headerPressed_ = false;
    // The widths of texts measured with the grid's font metrics: the same rows are measured at every
    // fit.
    // The widths measured with `metrics`, the grid's font metrics (kept only while they stay so), and
    // the width of one text with them.
    void keepWidthsOf(const QFontMetrics& metrics) const;
    int keptWidth(const QString& text, const QFontMetrics& metrics) const;
    mutable QHash<QString, int> textWidths_;
    mutable std::optional<QFontMetrics> textWidthsMetrics_;
    // Per column, its widest value as last measured, and what it was measured on: the same rows, unchanged
    // since (their values fetched afresh), from the same top row, up to the same limit. The window fits
    // every grid's columns again whenever any of them changes.
    struct MeasuredValues {
        int limit = 0, top = -1, rows = -1, widest = 0;
        std::uint64_t values = 0;
        std::optional<QFontMetrics> metrics;
    };
    mutable std::vector<MeasuredValues> measured_;
    QString firstTypedField_;
};

} // namespace costrel::widgets
