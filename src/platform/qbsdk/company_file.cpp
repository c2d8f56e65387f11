/*
 * Looks up item kinds by name and back, forms new SDK-style ids from the file's counter, and finds
 * customers, items, estimates and tax codes in the in-memory lists. NewListId and HighestIdCounter
 * depend on each other: NewListId turns the counter into an id, and HighestIdCounter reads that
 * counter back out of every id in a file, so the counter can be set above all of them. Every
 * lookup scans its list from the front and returns a pointer into that list, or null.
 */
#include "platform/qbsdk/company_file.h"

#include <QDateTime>

#include <algorithm>

namespace costrel::qbsdk {

namespace {

// Indexed by the ItemKind value, so the order here must follow the enum and the count must equal
// ItemKindCount.
const char* const KindNames[ItemKindCount] = {
    "ItemServiceRet",           "ItemNonInventoryRet", "ItemOtherChargeRet",   "ItemInventoryRet",
    "ItemInventoryAssemblyRet", "ItemFixedAssetRet",   "ItemSubtotalRet",      "ItemDiscountRet",
    "ItemPaymentRet",           "ItemSalesTaxRet",     "ItemSalesTaxGroupRet", "ItemGroupRet",
};

// Returns the first entry that matches. The pointer points into the list, so a later append or
// removal may leave it dangling.
template <typename T, typename Key> T* findIn(QList<T>& list, Key key)
{
    for (T& entry : list)
        if (key(entry))
            return &entry;
    return nullptr;
}

} // namespace

QString ItemKindName(ItemKind kind)
{
    // The kind must be below ItemKindCount, since it indexes KindNames directly.
    return QString::fromLatin1(KindNames[static_cast<int>(kind)]);
}

std::optional<ItemKind> ItemKindFromName(const QString& name)
{
    // Names are compared exactly and with case; anything not in the table, including the empty
    // text, gives nullopt.
    for (int i = 0; i < ItemKindCount; ++i)
        if (name == QLatin1String(KindNames[i]))
            return static_cast<ItemKind>(i);
    return std::nullopt;
}

QString ItemRet::TaxRateText() const
{
    // The SDK's text of a percentage: shortest decimal form, always with a period.
    return TaxRate ? QString::number(*TaxRate, 'g', 15) : QString();
}

// Example: NextId 42 takes counter 42, which gives 0x8000002A, hence "8000002A-1000000042". NextId
// then becomes 43.
QString CompanyFile::NewListId()
{
    // The SDK's ids are a hexadecimal counter and a creation time; the counter alone keeps ours unique.
    const qint64 n = NextId++;
    // The hex part is uppercased before the second argument is filled in, so only the hex digits
    // are affected.
    return QStringLiteral("%1-%2")
        .arg(0x80000000LL + n, 8, 16, QLatin1Char('0'))
        .toUpper()
        .arg(1000000000 + n);
}

namespace {

// Example: "8000002A-1000000042" gives 42. An id with no dash is read whole. Empty, non-hex, or
// "80000000-…" ids give 0.
qint64 idCounter(QStringView id)
{
    const qsizetype dash = id.indexOf(u'-');
    bool ok = false;
    const qint64 hex = id.left(dash < 0 ? id.size() : dash).toLongLong(&ok, 16);
    // A counter beyond the range of new ones can never be handed out again, so it cannot clash.
    return ok && hex > 0x80000000LL && hex - 0x80000000LL < MaxNextId ? hex - 0x80000000LL : 0;
}

} // namespace

qint64 HighestIdCounter(const CompanyFile& file)
{
    qint64 highest = 0;
    // Takes the most of every id's counter, so ids that NewListId did not form count as 0.
    auto see = [&highest](const QString& id) { highest = std::max(highest, idCounter(id)); };
    for (const CustomerRet& c : file.Customers)
        see(c.ListID.value_or(QString()));
    for (const ItemRet& i : file.Items)
        see(i.ListID.value_or(QString()));
    for (const SalesTaxCodeRet& code : file.SalesTaxCodes)
        see(code.ListID);
    for (const EstimateRet& e : file.Estimates) {
        see(e.TxnID);
        for (const EstimateLineRet& line : e.Lines)
            see(line.TxnLineID);
        for (const EstimateGroupLineRet& group : e.GroupLines) {
            see(group.TxnLineID);
            for (const EstimateLineRet& line : group.Lines)
                see(line.TxnLineID);
        }
    }
    return highest;
}

QString CompanyFile::NewTxnLineId()
{
    return NewListId();
}

QString CompanyFile::NextEditSequence(const QString& current)
{
    // Example: "5" becomes "6". An empty or non-numeric sequence restarts at "1000000001".
    bool ok = false;
    const qint64 n = current.toLongLong(&ok);
    return QString::number(ok ? n + 1 : 1000000001);
}

CustomerRet* CompanyFile::customerByListId(const QString& listId)
{
    return findIn(Customers, [&](const CustomerRet& c) { return c.ListID == listId; });
}

CustomerRet* CompanyFile::customerByFullName(const QString& fullName)
{
    return findIn(Customers, [&](const CustomerRet& c) { return fullNameOf(c) == fullName; });
}

ItemRet* CompanyFile::itemByListId(const QString& listId)
{
    return findIn(Items, [&](const ItemRet& i) { return i.ListID == listId; });
}

ItemRet* CompanyFile::itemByFullName(const QString& fullName)
{
    // Only the item's own Name is compared.
    return findIn(Items, [&](const ItemRet& i) { return i.Name == fullName; });
}

EstimateRet* CompanyFile::estimateByTxnId(const QString& txnId)
{
    return findIn(Estimates, [&](const EstimateRet& e) { return e.TxnID == txnId; });
}

const SalesTaxCodeRet* CompanyFile::taxCodeByListId(const QString& listId) const
{
    for (const SalesTaxCodeRet& code : SalesTaxCodes)
        if (code.ListID == listId)
            return &code;
    return nullptr;
}

QString CompanyFile::fullNameOf(const CustomerRet& customer) const
{
    QString name = customer.Name.value_or(QString());
    // Example: "Kitchen" whose parent is "Smith" becomes "Smith:Kitchen".
    const CustomerRet* current = &customer;
    // A parent chain that loops back is cut off rather than followed for ever.
    for (int depth = 0; current->ParentListID && depth < 32; ++depth) {
        const CustomerRet* parent = nullptr;
        // When several customers share the parent id, the last one in the list is taken.
        for (const CustomerRet& c : Customers)
            if (c.ListID == current->ParentListID)
                parent = &c;
        // A parent id that is in no customer ends the walk, keeping the names joined so far.
        if (!parent)
            break;
        name = parent->Name.value_or(QString()) + QLatin1Char(':') + name;
        current = parent;
    }
    return name;
}

} // namespace costrel::qbsdk
