#pragma once

#include "platform/widgets/data_grid_model.h"

#include <QTableView>

namespace costrel::widgets {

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

private:
    void followCursor(int row);
    void rowChosen(const QModelIndex& current);

    DataGridModel model_;
    bool following_ = false;
};

} // namespace costrel::widgets
