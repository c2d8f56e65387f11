#pragma once

// Texts of the Bid contents tab: the grid hints, the panel captions of the "Display" choice and the
// counts in the status bars.
#include <QString>

#include <optional>

namespace costrel::bids {

inline const QString BidGridBaseHint =
    QStringLiteral("Select a bid and select Restrict to selected bid to show related other items");
inline const QString BidGridFirstHint =
    QStringLiteral("Select a bid and select Restrict to selected bid to show bid contents.\n\nYou must "
                   "create a bid to make a customer bid document.");
inline const QString CustomerGrid2BaseHint =
    QStringLiteral("Select a customer to show related estimates and bids");
inline const QString ProjectGrid2BaseHint =
    QStringLiteral("Click Estimate tab for more info on this estimate");

enum class BidTabGrid { Bids, Customers, Estimates };

// The grid's hint after a click in the column of a field; at help level 2 the grid keeps its hint
// (nullopt). Help level 0 adds the grid's base hint after two line feeds, except on the estimate grid.
std::optional<QString> BidTabCellHint(BidTabGrid grid, const QString& field, int helpLevel);
QString BidTabBaseHint(BidTabGrid grid);

// Captions of the estimate and other-item panels by the "Display" choice.
QString EstimatePanelCaption(bool restricted, const QString& bidName);
QString OtherPanelCaption(bool restricted, const QString& bidName);

// Panel 0 of the main status bar: "0 bids", or "3 bids, <DESC> selected".
QString BidCountText(int count, const QString& currentDescription);

} // namespace costrel::bids
