#pragma once

#include <QString>

#include <optional>

namespace costrel::catalog {

// Hints of the catalog grids for a click in the column of a field. Help level 0 adds the grid's
// general advice after two line feeds, level 1 gives the text alone; at level 2 the grid keeps the
// hint it has (nullopt).
std::optional<QString> PartsGridCellHint(const QString& field, int helpLevel, const QString& vendorFieldName);
std::optional<QString> LaborGridCellHint(const QString& field, int helpLevel, const QString& vendorFieldName);
std::optional<QString> RateGridCellHint(const QString& field, int helpLevel);

// The hint of the "Parts cost basis" group, by help level.
QString CostBasisGroupHint(int helpLevel);

inline const QString PartsGridTitleHint =
    QStringLiteral("Select an item then double-click to put into the estimate");
inline const QString LaborGridTitleHint =
    QStringLiteral("Select a labor item then double-click to put into the estimate");
inline const QString RateGridHint =
    QStringLiteral("Select a hourly rate, change it and all corresponding labor items rate will change");

} // namespace costrel::catalog
