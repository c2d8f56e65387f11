#pragma once

// Small helpers the Bid contents tab's files share.
#include "platform/dataset/table_component.h"
#include "platform/widgets/db_grid.h"

#include <QPushButton>
#include <QString>

#include <algorithm>

namespace costrel::bids::page {

inline QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    return button;
}

inline void place(QWidget* widget, int left, int top, int width, int height)
{
    if (widget)
        widget->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

// The field shown in a grid column; empty for a column the grid does not have.
inline QString columnField(widgets::DBGrid* grid, int column)
{
    const auto& columns = grid->gridModel().columns();
    return column >= 0 && column < static_cast<int>(columns.size())
               ? columns[static_cast<size_t>(column)].field
               : QString();
}

// The column that shows a field; -1 when none does.
inline int columnOf(widgets::DBGrid* grid, const char* field)
{
    const auto& columns = grid->gridModel().columns();
    for (size_t c = 0; c < columns.size(); ++c)
        if (columns[c].field == QLatin1String(field))
            return static_cast<int>(c);
    return -1;
}

// A current row a command may act on: a new row that nothing was typed or chosen in yet is no record
// (it goes when it is left), so a link to it, a copy or a removal of it would point at nothing.
inline bool hasRecordToActOn(const dataset::TableComponent& view)
{
    return view.hasRecord() && !view.holdsOnlyStartingValues();
}

} // namespace costrel::bids::page
