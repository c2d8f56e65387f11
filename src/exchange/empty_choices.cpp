/*
 * Keeps the Empty database choices consistent and turns them into the confirmation question.
 * ApplyChoiceRule edits an EmptyChoices copy after one box changed. ConfirmationText builds the
 * sentence from the final choices through AppendListItem.
 */
#include "exchange/empty_choices.h"

#include <QStringList>

namespace costrel::exchange {

void ApplyChoiceRule(EmptyChoices& c, EmptyChoice ticked)
{
    switch (ticked) {
    case EmptyChoice::InactiveCustomers:
        // Inactive customers include their estimates and bids, so All customers and every estimate
        // and bid choice go off.
        if (!c.InactiveCustomers)
            return;
        c.AllCustomers = false;
        if (c.EarlyEstimates || c.AllEstimates || c.EarlyBids || c.AllBids)
            c.EarlyEstimates = c.AllEstimates = c.EarlyBids = c.AllBids = false;
        return;
    case EmptyChoice::AllCustomers:
        if (c.AllCustomers)
            c.InactiveCustomers = false;
        return;
    // Each early/all pair excludes its partner, and any estimate or bid choice drops Inactive
    // customers, which already covers them.
    case EmptyChoice::EarlyEstimates:
        if (c.EarlyEstimates)
            c.AllEstimates = c.InactiveCustomers = false;
        return;
    case EmptyChoice::AllEstimates:
        if (c.AllEstimates)
            c.EarlyEstimates = c.InactiveCustomers = false;
        return;
    case EmptyChoice::EarlyBids:
        if (c.EarlyBids)
            c.AllBids = c.InactiveCustomers = false;
        return;
    case EmptyChoice::AllBids:
        if (c.AllBids)
            c.EarlyBids = c.InactiveCustomers = false;
        return;
    case EmptyChoice::SelectedParts:
        if (c.SelectedParts)
            c.AllParts = false;
        return;
    case EmptyChoice::AllParts:
        if (c.AllParts)
            c.SelectedParts = false;
        return;
    case EmptyChoice::SelectedLabor:
        if (c.SelectedLabor)
            c.AllLabor = false;
        return;
    case EmptyChoice::AllLabor:
        if (c.AllLabor)
            c.SelectedLabor = false;
        return;
    }
}

QString AppendListItem(const QString& text, const QString& item, bool last)
{
    if (item.isEmpty())
        return text;
    // Each item leaves a trailing ", " that only the last call cuts: text "erase a, " with last
    // item "x" gives "erase ax".
    if (!last)
        return text + item + QStringLiteral(", ");
    return text.left(text.size() - 2) + item;
}

QString ConfirmationText(const EmptyChoices& c)
{
    auto pick = [](bool on, const char* item) { return on ? QString::fromLatin1(item) : QString(); };
    // Ten fixed slots set the order of the list whatever the order of the tests below. Slot 5
    // holds the bids, after other items, and empty slots are skipped.
    QStringList items(10);
    // This phrase replaces the customer, estimate and bid phrases, so slots 1 and 5 stay empty.
    if (c.InactiveCustomers) {
        items[0] = QStringLiteral("inactive customers, estimates, and bids");
    } else {
        items[0] = pick(c.AllCustomers, "all customers");
        items[1] =
            c.EarlyEstimates ? QStringLiteral("early estimates") : pick(c.AllEstimates, "all estimates");
        items[5] = c.EarlyBids ? QStringLiteral("early bids") : pick(c.AllBids, "all bids");
    }
    items[2] = c.SelectedParts ? QStringLiteral("selected parts, material and assy items")
                               : pick(c.AllParts, "all parts, material and assy items");
    items[3] = c.SelectedLabor ? QStringLiteral("selected labor and assy items")
                               : pick(c.AllLabor, "all labor and assy items");
    items[4] = pick(c.OtherItems, "all other items");
    items[6] = pick(c.BidTemplates, "all bid templates");
    items[7] = pick(c.EstimateFields, "all estimate field definitions");
    items[8] = pick(c.CostFields, "all part field definitions");
    items[9] = pick(c.MyCompany, "my company info");
    // The two trailing spaces are what the final call cuts when no item was chosen.
    QString text = QStringLiteral("This will erase  ");
    for (const QString& item : items)
        text = AppendListItem(text, item, false);
    return AppendListItem(text, QStringLiteral("- do you want to continue?"), true);
}

} // namespace costrel::exchange
