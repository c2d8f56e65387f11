#pragma once

// The records that the accounting SDK hands back and takes in: customers, the twelve item kinds,
// group items, sales tax codes and estimates. A value that the company file does not carry is an
// empty optional, as the SDK reports an absent element.

#include <QList>
#include <QString>

#include <optional>

namespace costrel::qbsdk {

// Status codes of a response.
inline constexpr int StatusOk = 0;
inline constexpr int StatusNoMatch = 1;
inline constexpr int StatusNameInUse = 3100;
inline constexpr int StatusObjectNotFound = 3120;
inline constexpr int StatusInvalidItemReference = 3140;
inline constexpr int StatusEditSequenceStale = 3200;
inline constexpr int StatusRequestFailed = 3000;
inline constexpr int StatusSaveFailed = 3180;

// Results of OpenConnection and BeginSession (0: success).
inline constexpr long ErrorNotTheOpenFile = static_cast<long>(0x8004040AL);
inline constexpr long ErrorFileNotFound = static_cast<long>(0x80040408L);
inline constexpr long ErrorNotRunning = static_cast<long>(0x8004041DL);
inline constexpr long ErrorAccessDenied = static_cast<long>(0x80040420L);
inline constexpr long ErrorAdministratorNeeded = static_cast<long>(0x80040418L);
inline constexpr long ErrorNotConnected = static_cast<long>(0x80040401L);

// The item kinds in the order of the item query's ortype.
enum class ItemKind {
    Service = 0,
    NonInventory = 1,
    OtherCharge = 2,
    Inventory = 3,
    InventoryAssembly = 4,
    FixedAsset = 5,
    Subtotal = 6,
    Discount = 7,
    Payment = 8,
    SalesTax = 9,
    SalesTaxGroup = 10,
    Group = 11,
};
inline constexpr int ItemKindCount = 12;

// The name of a kind's return record ("ItemServiceRet"), also its name in a company file.
QString ItemKindName(ItemKind kind);
std::optional<ItemKind> ItemKindFromName(const QString& name);

struct Address {
    QString Addr1, Addr2, Addr3, City, State, Province, PostalCode, Country;
    bool operator==(const Address&) const = default;
};

struct CustomerRet {
    std::optional<QString> ListID, EditSequence, Name, FullName;
    std::optional<QString> ParentListID; // set for a job or sub-customer
    bool IsActive = true;
    QString CompanyName;
    QString Contact, AltContact, Phone, AltPhone, Fax, Email;
    std::optional<Address> BillAddress, ShipAddress;
    bool operator==(const CustomerRet&) const = default;
};

// Description and price of a service, non-inventory or other-charge item: one text and price for
// both sides, or a sales side and a purchase side.
struct SalesOrPurchase {
    QString Desc;
    std::optional<double> Price;        // ORPrice holding a price
    std::optional<double> PricePercent; // ORPrice holding a percentage
    bool operator==(const SalesOrPurchase&) const = default;
};
struct SalesAndPurchase {
    QString SalesDesc, PurchaseDesc;
    std::optional<double> SalesPrice, PurchaseCost;
    bool operator==(const SalesAndPurchase&) const = default;
};
struct ORSalesPurchase {
    std::optional<qbsdk::SalesOrPurchase> SalesOrPurchase;
    std::optional<qbsdk::SalesAndPurchase> SalesAndPurchase;
    bool operator==(const ORSalesPurchase&) const = default;
};

// A line of an assembly or of a group item: the item it names and its quantity.
struct ItemLine {
    std::optional<QString> ItemListID;
    std::optional<double> Quantity;
    bool operator==(const ItemLine&) const = default;
};

struct ItemRet {
    ItemKind ortype = ItemKind::Service;
    std::optional<QString> ListID, EditSequence, Name;
    bool IsActive = true;
    qbsdk::ORSalesPurchase ORSalesPurchase;         // service, non-inventory, other charge
    std::optional<QString> SalesDesc, PurchaseDesc; // inventory, assembly
    std::optional<double> SalesPrice, PurchaseCost; // inventory
    std::optional<double> TaxRate;                  // sales tax, a percentage
    QList<ItemLine> Lines;                          // assembly or group lines
    // Answers only: the full name of each line's item (ItemRef FullName), parallel to Lines.
    QList<std::optional<QString>> LineItemFullNames;
    QString ItemDesc; // group item's description
    // The tax rate as the SDK's text form gives it (GetAsString); empty without a rate.
    QString TaxRateText() const;
    bool operator==(const ItemRet&) const = default;
};

struct SalesTaxCodeRet {
    QString ListID, Name;
    bool IsTaxable = false;
    bool operator==(const SalesTaxCodeRet&) const = default;
};

struct EstimateLineRet {
    QString TxnLineID;
    QString ItemListID;
    QString Desc;
    double Quantity = 0, Rate = 0, Amount = 0;
    QString SalesTaxCodeListID;
    QString ItemFullName = {};
    std::optional<double> MarkupRatePercent = std::nullopt;
    // The tax code named by SalesTaxCodeRef (United States) or by TaxCodeRef (Canada).
    QString SalesTaxCodeName = {}, TaxCodeName = {};
    bool operator==(const EstimateLineRet&) const = default;
};

// A group item placed on an estimate: the group's own line and the lines of its items.
struct EstimateGroupLineRet {
    QString TxnLineID;
    QString ItemGroupListID;
    QString Desc;
    double Quantity = 1;
    QList<EstimateLineRet> Lines;
    bool operator==(const EstimateGroupLineRet&) const = default;
};

struct EstimateRet {
    QString TxnID, EditSequence, RefNumber, CustomerListID, Memo;
    QString TxnDate; // yyyy-MM-dd
    QString ItemSalesTaxListID;
    QList<EstimateLineRet> Lines;
    QList<EstimateGroupLineRet> GroupLines;
    bool operator==(const EstimateRet&) const = default;
};

} // namespace costrel::qbsdk
