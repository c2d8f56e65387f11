#pragma once

// "Import QuickBooks items": the items of one kind brought into the catalog inside one session.

#include "quickbooks/catalog_rows.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace costrel::qbsdk {
class QBSessionManager;
struct ItemRet;
} // namespace costrel::qbsdk

namespace costrel::quickbooks {

class QuickBooksLink;

// The choices of "Choose item type to import", in order.
enum ItemTypeChoice {
    ServiceToLabor = 0,
    InventoryToParts = 1,
    NonInventoryToParts = 2,
    OtherChargeToParts = 3,
    SalesTaxToOther = 4,
    AssembliesToAssemblies = 5,
};

// The other item type of a tax item.
inline constexpr int TaxOtherItemType = 2;

class QuickBooksItemImport {
public:
    explicit QuickBooksItemImport(QuickBooksLink& link);

    int ItemType = ServiceToLabor;
    bool UseSales = false;
    ImportCounts Counts;
    // Items refused by the last import, each with its row in QuickBooks' answer and the field its value
    // does not fit.
    QStringList RefusedItems;

    // Hears how far a long step has come, done of total; false asks it to stop where it may.
    using ImportProgress = std::function<bool(qint64 done, qint64 total)>;

    // Sends the item query in the open, verified session and writes the items of the chosen kind;
    // true when QuickBooks answered with status 0.
    // progress hears the items done of those returned, before each; false stops the import there
    // (the items written stay).
    bool ImportItems(const QString& countryCode, qbsdk::QBSessionManager& manager,
                     const ImportProgress& progress = {});

    // The whole import: the session, the items, the views refreshed and the counts as texts.
    // showCounts runs once the views are refreshed, before the boxes about refused items and missing
    // assembly lines. A failure to write (a full disk) stops the import with its reason in a box; the
    // items written before it stay.
    // False when the version check or the country stopped it (the status texts stay as they were).
    // progress hears the opening of the company file and the items; the import stops between two
    // items when it returns false.
    bool ImportQBItemsClick(const std::function<void()>& showCounts = {},
                            const ImportProgress& progress = {});
    QString NewItemsText() const;
    // Empty without duplicates.
    QString DuplicateItemsText() const;

private:
    // Writes one item of the chosen kind; ItemRefused when a value of it does not fit its field.
    void importItem(CatalogRowWriter& writer, const qbsdk::ItemRet& item, const QString& name,
                    const QString& listId);

    QuickBooksLink& link_;
};

} // namespace costrel::quickbooks
