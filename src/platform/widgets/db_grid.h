#pragma once

#include "platform/widgets/data_grid_model.h"

#include <QTableView>

namespace costrel::widgets {

class GridCellDelegate;

// A grid over a data source: the selected row follows the table's cursor and a row chosen in the grid
// moves the cursor (with the table's scroll events).
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);

    void setDataSource(dataset::DataSource* source);
    dataset::DataSource* dataSource() const { return model_.dataSource(); }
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
    // Values of the drop-down of a column while it is edited.
    void setPickList(int column, const QStringList& values);

private:
    void followCursor(int row);
    void rowChosen(const QModelIndex& current);

    DataGridModel model_;
    GridCellDelegate* cellDelegate_ = nullptr;
    bool following_ = false;
};

} // namespace costrel::widgets
