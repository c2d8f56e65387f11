#pragma once

// The named report sort orders of sorts.DBF: the default orders and how they follow the estimate
// fields in use, and the field numbers the table sort of the estimate copy needs.

#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::data {
struct MainState;
}

namespace costrel::setup {

struct SortKey {
    const char* direction; // "Asc" or "Des"
    const char* caption;
};

struct DefaultSortOrder {
    const char* identity;   // ONAME
    const char* fixedName;  // NAME of the orders that do not follow a field; null for the others
    const char* nameSuffix; // appended to the field's name
    int fieldSlot;          // the estimate field the order follows (0: always there)
    std::array<SortKey, 4> keys;
};

// The nine default sort orders, in the order EnsureDefaultSorts treats them.
const std::array<DefaultSortOrder, 9>& DefaultSortOrders();

// The captions the key columns offer (the index caption is valid too but not offered).
const QStringList& SortKeyCaptions();

// The 1-based position of a key's field in cest.DBF; 0 when the caption is unknown (letter case
// counts).
int KnownSortColumnNumber(const QString& caption);

// As above, but an unknown caption is reported in a box and sorts by code.
int SortColumnNumber(const QString& caption);

// The names of the estimate fields the default orders follow, as the field boxes show them,
// indexed by slot (2 Index, 3 Assembly, 4 Vendor, 5 Section, 6 Location); "Do not use" for a field
// that is off.
using SortFieldBoxes = std::array<QString, 7>;

// Makes the default orders match the fields in use: missing ones are created with the default keys,
// those of a field switched off are deleted, the others are left as the user set them. reset first
// deletes every order. Then the key columns are recomputed.
void EnsureDefaultSorts(data::MainState& state, dataset::TableComponent& sorts, const SortFieldBoxes& boxes,
                        bool reset);

// Gives the order with that identity the new name (cut to the field's 15 characters).
void RenameSort(dataset::TableComponent& sorts, const QString& identity, const QString& name);

// The names the default orders of the fields take from the field boxes (texts not trimmed).
void RenameFieldSorts(dataset::TableComponent& sorts, const SortFieldBoxes& boxes);

// Recomputes SF1 to SF4 of every order from its key captions.
void ComputeSortColumns(dataset::TableComponent& sorts);

} // namespace costrel::setup
