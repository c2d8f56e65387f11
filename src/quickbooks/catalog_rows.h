#pragma once

// Catalog rows made from QuickBooks items: labor items with rates of their own, parts, tax other
// items, assemblies and their part lines. A row keeps the item's ListID in ITEMLID, so a second
// import of the item updates the row instead of adding another.

#include <QString>

#include <cstdint>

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

class CatalogRowWriter {
public:
    CatalogRowWriter(data::MainState& state, data::TEstimateData& data, ImportCounts& counts);

    // Each passes over an item without a ListID or without a positive price or rate.
    void ImportServiceItem(const QString& name, const QString& description, const QString& listId,
                           float price);
    void ImportPartItem(const QString& name, const QString& description, const QString& listId, float price);
    void ImportSalesTaxItem(int otherItemType, const QString& name, const QString& listId, float ratePercent);
    // The id of the assembly found or written; 0 when none.
    std::int64_t ImportAssembly(const QString& name, const QString& description, const QString& listId);
    // A part line of that assembly; the part is the one imported from the line's item.
    void ImportAssemblyLine(std::int64_t assemblyId, const QString& itemListId, float quantity);

private:
    double stamp() const;
    void refreshOpen(std::initializer_list<const char*> names);

    data::MainState& state_;
    data::TEstimateData& d_;
    ImportCounts& counts_;
};

} // namespace costrel::quickbooks
