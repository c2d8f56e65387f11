#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::catalog {

// The outcome of a find by words over one field of a catalog file.
struct FindResult {
    int matches = 0;
    // The view filter of the live matches, ids only: no text the user typed ends up in it.
    QString filter;
    // The file's record numbers of the matches, in file order: the filter passes only these.
    std::vector<int> records;
    // Their ids (keyField), in the same order.
    std::vector<std::int64_t> ids;
    // The file's change counter when the walk began: the records are exactly those the filter passes
    // for as long as the counter stays so.
    std::uint32_t counter = 0;
};

// Walks every record of all's file and keeps the live ones whose field holds every word of the
// phrase; soft-deleted records never count, so a phrase only they match reports no match. A phrase
// of fewer than 2 characters (after trimming) finds nothing and gives an empty filter.
FindResult FindByWords(dataset::TableComponent& all, const QString& field, const QString& keyField,
                       const QString& phrase);

// The field a find searches for an item of the "By" group: 0 the code, 1 the description, 2 the
// vendor field of the file (VENDOR for parts, SUBC for labor items).
QString FindField(int item, const QString& vendorField);

} // namespace costrel::catalog
