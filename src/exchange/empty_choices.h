#pragma once

#include <QDate>
#include <QString>

namespace costrel::exchange {

// The choices of the "Empty database" dialog, with their initial states.
struct EmptyChoices {
    bool InactiveCustomers = false;
    bool AllCustomers = true;
    bool EarlyEstimates = false;
    bool AllEstimates = true;
    bool SelectedParts = false;
    bool AllParts = true;
    bool SelectedLabor = false;
    bool AllLabor = true;
    bool OtherItems = true;
    bool EarlyBids = false;
    bool AllBids = true;
    bool BidTemplates = false;
    bool EstimateFields = false;
    bool CostFields = false;
    bool MyCompany = false;
    // Whole tables are soft-deleted (for the next sync) when set, deleted at once otherwise.
    bool PropagateDelete = false;
    QString PartsVendor, LaborVendor;
    // The limit of the early estimates and bids: those dated before it go.
    QDate Before;
};

// The choices that keep the others consistent when ticked.
enum class EmptyChoice {
    InactiveCustomers,
    AllCustomers,
    EarlyEstimates,
    AllEstimates,
    EarlyBids,
    AllBids,
    SelectedParts,
    AllParts,
    SelectedLabor,
    AllLabor,
};

// Unticks what a ticked choice excludes (nothing when it was unticked).
void ApplyChoiceRule(EmptyChoices& choices, EmptyChoice ticked);

// An empty item leaves the text; otherwise the item and ", " follow it, or for the last item the
// text loses its final two characters and the item follows.
QString AppendListItem(const QString& text, const QString& item, bool last);

// The question before the work: "This will erase  " and what the choices remove.
QString ConfirmationText(const EmptyChoices& choices);

} // namespace costrel::exchange
