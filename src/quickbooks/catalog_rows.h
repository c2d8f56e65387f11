#pragma once

// Catalog rows made from QuickBooks items: labor items with rates of their own, parts, tax other
// items, assemblies and their part lines. A row keeps the item's ListID in ITEMLID, so a second
// import of the item updates the row instead of adding another.

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::quickbooks {

struct ImportCounts {
    int NewItemCount = 0;
    int DuplicateItemCount = 0;
    int MissingLineCount = 0;
};

// An item refused before anything of it was written: a value too large for its field. what() says
// which value and which field.
class ItemRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CatalogRowWriter {
public:
    CatalogRowWriter(data::MainState& state, data::TEstimateData& data, ImportCounts& counts);

    // Each passes over an item without a ListID or without a positive price or rate, and refuses one
    // (ItemRefused) whose price, rate or quantity does not fit its field.
    void ImportServiceItem(const QString& name, const QString& description, const QString& listId,
                           double price);
    void ImportPartItem(const QString& name, const QString& description, const QString& listId, double price);
    void ImportSalesTaxItem(int otherItemType, const QString& name, const QString& listId,
                            double ratePercent);
    // The id of the assembly found or written; 0 when none.
    std::int64_t ImportAssembly(const QString& name, const QString& description, const QString& listId);
    // ItemRefused when an assembly line's quantity does not fit its field: checked for every line
    // before the assembly is written.
    void RequireLineQuantityFits(double quantity);
    // A part line of that assembly; the part is the one imported from the line's item.
    void ImportAssemblyLine(std::int64_t assemblyId, const QString& itemListId, double quantity);

private:
    double stamp() const;
    void refreshOpen(std::initializer_list<const char*> names);

    data::MainState& state_;
    data::TEstimateData& d_;
    ImportCounts& counts_;
};

} // namespace costrel::quickbooks
