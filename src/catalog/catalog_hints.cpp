/*
 * Builds the tooltip texts of the catalog grids for a click in a field's column, and the hint of
 * the cost basis group, shaped by the help level. Each grid maps field names to a fixed text, and
 * the vendor column's text is built from the user's name for that field. byLevel then decides
 * whether the grid's general advice is appended or no hint is given at all.
 */
#include "catalog/catalog_hints.h"

#include <utility>

namespace costrel::catalog {
namespace {

// Level 2 or above gives nullopt, so the grid keeps its hint. Level 0 appends the advice after a
// blank line. Any other level, 1 or a negative one, gives the text alone. Example: "Type-in the
// unit price for this item" at level 0 becomes that text, two line feeds, then the double-click
// advice.
std::optional<QString> byLevel(const QString& text, int helpLevel, const QString& advice)
{
    if (helpLevel >= 2)
        return std::nullopt;
    return helpLevel == 0 ? text + QStringLiteral("\n\n") + advice : text;
}

QString pickFrom(const QString& vendorFieldName)
{
    return QStringLiteral("Type-in new or left-click and pick a ") + vendorFieldName +
           QStringLiteral(" from pull-down list");
}

} // namespace

std::optional<QString> PartsGridCellHint(const QString& field, int helpLevel, const QString& vendorFieldName)
{
    const std::pair<const char*, const char*> texts[] = {
        {"cBasis", "To change, select a parts cost basis and click Change button"},
        {"PRICE", "Type-in the unit price for this item"},
        {"S3", "Indicate whether item is taxable or not"},
        {"DESC", "Type-in a description for this item"},
        {"CODE", "Type-in a alphanumeric code to identify this part / material item"},
        {"WEIGHTPER", "Type-in the unit weight for this item"},
    };
    // The vendor column is not in the table, so its text is set first. A field that matches no
    // entry keeps an empty text, and at level 0 its hint is then only the advice after two line
    // feeds.
    QString text = field == u"VENDOR" ? pickFrom(vendorFieldName) : QString();
    // Every entry is checked without stopping, so a name listed twice would take its last text.
    for (const auto& [name, hint] : texts)
        if (field == QLatin1String(name))
            text = QString::fromLatin1(hint);
    return byLevel(text, helpLevel, QStringLiteral("Double-click to put this item into the estimate"));
}

std::optional<QString> LaborGridCellHint(const QString& field, int helpLevel, const QString& vendorFieldName)
{
    const std::pair<const char*, const char*> texts[] = {
        {"cRate", "To change, select an hourly rate and click Change button"},
        {"HOURS", "Type-in the numbers of hours (whole or fractional) to do this task"},
        {"DESC", "Type-in a description for this labor task"},
        {"CODE", "Type-in a alphanumeric code to identify this labor task"},
    };
    QString text = field == u"SUBC" ? pickFrom(vendorFieldName) : QString();
    for (const auto& [name, hint] : texts)
        if (field == QLatin1String(name))
            text = QString::fromLatin1(hint);
    return byLevel(text, helpLevel, QStringLiteral("Double-click to put labor item into the estimate"));
}

std::optional<QString> RateGridCellHint(const QString& field, int helpLevel)
{
    QString text;
    if (field == u"RATE")
        text = QStringLiteral("Type-in a labor rate");
    else if (field == u"DESC")
        text = QStringLiteral("Type-in a description for this labor rate");
    return byLevel(text, helpLevel, RateGridHint);
}

// Only level 0 gives a hint, and any other level gives an empty string. The cell hints differ:
// they give nullopt at level 2.
QString CostBasisGroupHint(int helpLevel)
{
    if (helpLevel != 0)
        return {};
    return QStringLiteral(
        "Select a cost basis and click the Change button to change an existing part / material "
        "cost basis\n\nSelect a cost basis before adding a new part / material item");
}

} // namespace costrel::catalog
