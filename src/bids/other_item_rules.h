#pragma once

// The rules of other items (general charges, freight, taxes, markups, commissions) that need no
// window: a new item, the duplicate, the refused removal, the change of type, the choices of the
// three detail dialogs by country and type, the detail buttons and the grid hints.
#include "data/record_ids.h"
#include "data/update_stamp.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::bids {

using data::RecordId;
using data::UpdateStamp;
using dataset::TableComponent;

// TYPE of other.DBF.
enum class OtherItemType { General = 0, Freight = 1, Tax = 2, Markup = 3, Commission = 4 };

// Items of the "Type" group, in TYPE order.
const QStringList& OtherTypeChoices();

// Fills the new row of the other-item view (already in insert state). Tax, markup and commission
// items start with the quantity 1; general and freight items leave it blank. Does not post.
void FillNewOtherItem(TableComponent& items, RecordId otherId, int type, UpdateStamp stamp,
                      RecordId organisation);

// Appends a copy of the current item (same description, type, amounts and flags; quantity, price and
// hours as stored; no QuickBooks id), posts it and returns its id. Nothing happens on an empty view
// (0).
RecordId DuplicateOtherItem(TableComponent& items, RecordId newId, UpdateStamp stamp, RecordId organisation);

// Whether any bid, current or not, has a live link to the item; over a view of the whole of
// iother.DBF.
bool OtherItemInUse(TableComponent& allLinks, RecordId otherId);

inline const QString OtherItemInUseText =
    QStringLiteral("An other item cannot be removed until it is removed from all bids using it");

// Soft-deletes the current item of the view; false on an empty view.
bool RemoveOtherItem(TableComponent& items, UpdateStamp stamp);

// The new type of the current item: LABOR is cleared and a tax gets the quantity 1; the details
// keep their values. Posts.
void ChangeOtherItemType(TableComponent& items, int type);

// The "Tax type" choices by country (0 Canada: eight; United States and other: five).
QStringList TaxKindChoices(int country);
// The choice a stored ETAXI opens on: a code beyond the country's choices opens as "Tax exempt".
int TaxKindShown(int etaxi, int country);
// Whether "Calculate Provincial Tax on GST" is offered (Canada only) and, there, enabled for a choice.
bool TaxPiggyOffered(int country);
bool TaxPiggyEnabled(int choice, int country);

// The markup dialog's captions and choices for a markup or a commission.
struct MarkupDialogTexts {
    QString caption;
    QString groupCaption;
    QStringList choices;
    bool exemptBoxShown = false;
};
MarkupDialogTexts MarkupDialogTextsFor(bool markup);

// The "Taxable as" group: 0 "Labor", 1 "Material", 2 "No tax".
const QStringList& TaxabilityChoices();
struct Taxability {
    bool labor = false; // LABOR
    bool untax = false; // UNTAX
};
// The flags a choice stores for a general (0) or freight (1) item; nullopt for other types.
std::optional<Taxability> TaxabilityFor(int type, int choice);
// The choice whose flags equal the stored ones; nullopt when none does.
std::optional<int> TaxabilityChoice(int type, bool labor, bool untax);

// The three detail buttons for the current item's type.
struct DetailButtons {
    bool changes = true; // false: a type above 4 leaves the buttons as they are
    bool markupEnabled = false, taxEnabled = false, taxableEnabled = false;
    QString markupCaption, markupHint; // empty: unchanged
};
DetailButtons DetailButtonsFor(int type);

inline const QString OtherGridBaseHint =
    QStringLiteral("Select Restrict to selected bid to show other items assigned to this bid");
// The other-item grid's hint after a click in a column (a field name) of an item of the type; at
// help level 2 the grid keeps its hint (nullopt).
std::optional<QString> OtherGridCellHint(const QString& field, int type, int helpLevel);

} // namespace costrel::bids
