/*
 * Brings QuickBooks items of one chosen kind into the catalog. ImportQBItemsClick resets the
 * counts and refusals and opens a session on the company file. When it opens, ImportItems sends
 * one item query and passes each item of the wanted kind to importItem, which picks the writer
 * call for that kind. An item refused for a value that does not fit is listed and the run goes on;
 * any other exception ends it with a box. After the session closes, the catalog callback, the
 * counts and the warning boxes follow.
 */
#include "quickbooks/item_import.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/os/exception_text.h"
#include "platform/qbsdk/session_manager.h"
#include "quickbooks/box.h"
#include "quickbooks/edition_code.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

using qbsdk::ItemKind;
using qbsdk::ItemRet;
using widgets::MessageIcon;

namespace {

struct ChoiceTexts {
    ItemKind kind;
    const char* added;
    const char* duplicates;
};

// Indexed by the item type choice, so the order must match ItemTypeChoice and the dialog's radio
// items.
const ChoiceTexts Choices[] = {
    {ItemKind::Service, " New service items imported", " duplicate service items found and updated"},
    {ItemKind::Inventory, " New inventory items imported", " duplicate inventory items found and updated"},
    {ItemKind::NonInventory, " New non-inventory items imported",
     " duplicate non-inventory items found and updated"},
    {ItemKind::OtherCharge, " New other items imported", " duplicate other items found and updated"},
    {ItemKind::SalesTax, " New sales tax items imported", " duplicate tax items found and updated"},
    {ItemKind::InventoryAssembly, " New inventory assemblies imported",
     " duplicate assemblies found and updated"},
};

const ChoiceTexts& choiceTexts(int choice)
{
    // The choice is clamped, so -1 reads the first entry and 7 the last rather than past the
    // table.
    return Choices[qBound(0, choice, 5)];
}

struct DescAndPrice {
    QString desc;
    double price = 0;
};

// Description and price of a service, non-inventory or other-charge item. A price given as a
// percentage is not a price.
DescAndPrice fromSalesPurchase(const ItemRet& item, bool useSales)
{
    DescAndPrice out;
    // A one-sided record gives its only description and price. A two-sided one gives the sales or
    // the purchase side by useSales. With neither, the description is empty and the price 0.
    if (const auto& sp = item.ORSalesPurchase.SalesOrPurchase) {
        out.desc = sp->Desc;
        out.price = sp->Price.value_or(0);
    } else if (const auto& sp = item.ORSalesPurchase.SalesAndPurchase) {
        out.desc = useSales ? sp->SalesDesc : sp->PurchaseDesc;
        out.price = (useSales ? sp->SalesPrice : sp->PurchaseCost).value_or(0);
    }
    return out;
}

} // namespace

QuickBooksItemImport::QuickBooksItemImport(QuickBooksLink& link) : link_(link) {}

QString QuickBooksItemImport::NewItemsText() const
{
    return QString::number(Counts.NewItemCount) + QLatin1String(choiceTexts(ItemType).added);
}

QString QuickBooksItemImport::DuplicateItemsText() const
{
    return Counts.DuplicateItemCount > 0
               ? QString::number(Counts.DuplicateItemCount) + QLatin1String(choiceTexts(ItemType).duplicates)
               : QString();
}

bool QuickBooksItemImport::ImportItems(const QString& countryCode, qbsdk::QBSessionManager& manager,
                                       const ImportProgress& progress)
{
    std::unique_ptr<qbsdk::MsgSetRequest> request =
        manager.CreateMsgSetRequest(countryCode, QuickBooksEditionCode(link_), 0);
    if (!request)
        return false;
    request->Attributes().OnError = 1;
    request->AppendItemQueryRq();
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager, *request, &answer);
    if (!response)
        return false;
    if (!ResponseSucceeded(*response, QStringLiteral("No QuickBooks items were found")))
        return false;
    CatalogRowWriter writer(*link_.State, *link_.Data, Counts);
    // Only items of the chosen kind are written; the query itself returns every kind.
    const ItemKind wanted = choiceTexts(ItemType).kind;
    const qint64 total = response->Detail.Items.size();
    qint64 done = 0;
    for (const ItemRet& item : response->Detail.Items) {
        // Progress is asked before each item with the count done so far, e.g. 0 of 250 before the
        // first. A false there stops before that item and keeps those already written.
        if (progress && !progress(done, total))
            break;
        // row counts every item in the answer, skipped kinds included, so a refusal names the
        // item's position in QuickBooks' whole answer, from 1.
        const qint64 row = ++done;
        if (item.ortype != wanted)
            continue;
        const QString listId = item.ListID.value_or(QString());
        const QString name = item.Name.value_or(QString());
        try {
            importItem(writer, item, name, listId);
        } catch (const ItemRefused& refusal) {
            RefusedItems
                << QStringLiteral("Row %1, item \"%2\": %3").arg(row).arg(name, os::exceptionText(refusal));
        }
    }
    return true;
}

void QuickBooksItemImport::importItem(CatalogRowWriter& writer, const ItemRet& item, const QString& name,
                                      const QString& listId)
{
    switch (item.ortype) {
    case ItemKind::SalesTax:
        // A missing tax rate is written as 0.
        writer.ImportSalesTaxItem(TaxOtherItemType, name, listId, item.TaxRate.value_or(0));
        break;
    case ItemKind::InventoryAssembly: {
        // The purchase description is used unless it is missing or empty; then the sales
        // description is used.
        const QString desc = item.PurchaseDesc.value_or(QString()).isEmpty()
                                 ? item.SalesDesc.value_or(QString())
                                 : *item.PurchaseDesc;
        // Every line quantity is checked before the assembly row is written, so a refusal here
        // leaves no partial assembly behind.
        for (const qbsdk::ItemLine& line : item.Lines)
            if (line.ItemListID && line.Quantity)
                writer.RequireLineQuantityFits(*line.Quantity);
        const std::int64_t assemblyId = writer.ImportAssembly(name, desc, listId);
        // A non-positive id gives no assembly to attach lines to, so its lines are neither written
        // nor counted as missing.
        if (assemblyId <= 0)
            break;
        for (const qbsdk::ItemLine& line : item.Lines) {
            // A line without an item or a quantity names nothing to write: it counts as missing.
            if (!line.ItemListID || !line.Quantity) {
                ++Counts.MissingLineCount;
                continue;
            }
            writer.ImportAssemblyLine(assemblyId, *line.ItemListID, *line.Quantity);
        }
        break;
    }
    case ItemKind::Service: {
        const DescAndPrice v = fromSalesPurchase(item, UseSales);
        writer.ImportServiceItem(name, v.desc, listId, v.price);
        break;
    }
    case ItemKind::Inventory: {
        // Inventory items carry their sales and purchase fields on the item itself, not in a
        // sales-or-purchase record.
        const QString desc = (UseSales ? item.SalesDesc : item.PurchaseDesc).value_or(QString());
        const double price = (UseSales ? item.SalesPrice : item.PurchaseCost).value_or(0);
        writer.ImportPartItem(name, desc, listId, price);
        break;
    }
    // Non-inventory and other-charge items land here and are written as parts.
    default: {
        const DescAndPrice v = fromSalesPurchase(item, UseSales);
        writer.ImportPartItem(name, v.desc, listId, v.price);
        break;
    }
    }
}

bool QuickBooksItemImport::ImportQBItemsClick(const std::function<void()>& showCounts,
                                              const ImportProgress& progress)
{
    data::MainState& state = *link_.State;
    // Counts and refusals start empty, so the texts and boxes speak only of this import.
    Counts = {};
    RefusedItems.clear();
    {
        QuickBooksSession session(link_);
        session.manager().setProgress(progress);
        const SessionOutcome outcome = session.open(state.QuickBooksSettings.CompanyFile);
        if (outcome == SessionOutcome::EditionRefused)
            return false;
        if (outcome == SessionOutcome::CountryRefused) {
            // The next session checks the edition again.
            state.QuickBooksSettings.Verified = false;
            return false;
        }
        // progress(0, 0) gives a chance to cancel once the file is open, before any item is
        // queried.
        if (outcome == SessionOutcome::Open && (!progress || progress(0, 0))) {
            try {
                ImportItems(session.countryCode(), session.manager(), progress);
            } catch (const std::exception& error) {
                ShowBox(os::exceptionText(error), QStringLiteral("QuickBooks import stopped"),
                        MessageIcon::Error);
            }
        }
    }
    // This runs even when the session did not open or the import stopped, so the views show
    // whatever was written; the two refused outcomes return before it.
    if (link_.CatalogImported)
        link_.CatalogImported(ItemType);
    if (showCounts)
        showCounts();
    if (!RefusedItems.isEmpty()) {
        // At most 10 refusals are listed; e.g. 14 refusals give ten lines and "and 4 more".
        constexpr int listed = 10;
        QStringList lines = RefusedItems.mid(0, listed);
        if (RefusedItems.size() > listed)
            lines << QStringLiteral("and %1 more").arg(RefusedItems.size() - listed);
        ShowBox(QStringLiteral("%1 QuickBooks items were not imported:\n").arg(RefusedItems.size()) +
                    lines.join(QLatin1Char('\n')),
                QStringLiteral("QuickBooks items not imported"), MessageIcon::Warning);
    }
    if (Counts.MissingLineCount > 0)
        ShowBox(QString::number(Counts.MissingLineCount) + QStringLiteral(" assembly line items not found"),
                QStringLiteral("Incomplete inventory assembly import"), MessageIcon::Warning);
    // True whenever the edition and country checks passed, even if the file did not open or the
    // import stopped.
    return true;
}

} // namespace costrel::quickbooks
