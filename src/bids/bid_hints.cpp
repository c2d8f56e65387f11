/*
 * Chooses the Bid contents tab's texts from the grid, the field clicked, the help level and the
 * "Display" choice; BidTabCellHint uses BidTabBaseHint to append a grid's base hint.
 */
#include "bids/bid_hints.h"

namespace costrel::bids {

QString BidTabBaseHint(BidTabGrid grid)
{
    switch (grid) {
    case BidTabGrid::Bids:
        return BidGridBaseHint;
    case BidTabGrid::Customers:
        return CustomerGrid2BaseHint;
    case BidTabGrid::Estimates:
        // The estimate grid falls through to the return after the switch, which also serves any
        // value outside the three grids.
        break;
    }
    return ProjectGrid2BaseHint;
}

std::optional<QString> BidTabCellHint(BidTabGrid grid, const QString& field, int helpLevel)
{
    if (helpLevel >= 2)
        return std::nullopt;
    QString text;
    switch (grid) {
    // The estimate grid's cell hint is its base hint alone at any level below 2, never doubled.
    case BidTabGrid::Estimates:
        return ProjectGrid2BaseHint;
    case BidTabGrid::Customers:
        text = QStringLiteral("Click Customers tab for more info on this customer");
        break;
    case BidTabGrid::Bids:
        if (field == QLatin1String("DESC"))
            text = QStringLiteral("Type-in a description for this bid");
        else if (field == QLatin1String("SDATE"))
            text = QStringLiteral("Double-click to edit date for this bid");
        else if (field == QLatin1String("BIDNO"))
            text = QStringLiteral("Double-click to edit bid number");
        else if (field == QLatin1String("S3"))
            text = QStringLiteral("Double-click to change approved status");
        else
            return std::nullopt;
        break;
    }
    // Level 1 gives the text alone; level 0 or below adds a blank line and the base hint, e.g. the
    // DESC hint followed by the bid grid's base hint.
    return helpLevel == 1 ? text : text + QStringLiteral("\n\n") + BidTabBaseHint(grid);
}

QString EstimatePanelCaption(bool restricted, const QString& bidName)
{
    return restricted ? QStringLiteral("Estimates assigned to ") + bidName + QStringLiteral(" bid")
                      : QStringLiteral("Estimates assigned to this customer");
}

QString OtherPanelCaption(bool restricted, const QString& bidName)
{
    return restricted ? QStringLiteral("Other items assigned to ") + bidName + QStringLiteral(" bid")
                      : QStringLiteral("All other items");
}

QString BidCountText(int count, const QString& currentDescription)
{
    // With no bids the description is left out: "0 bids".
    QString text = QString::number(count) + QStringLiteral(" bids");
    if (count > 0)
        text += QStringLiteral(", ") + currentDescription + QStringLiteral(" selected");
    return text;
}

} // namespace costrel::bids
