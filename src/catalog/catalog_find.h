#pragma once

#include "platform/dataset/table_component.h"

#include <QString>

#include <cstdint>
#include <vector>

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
    // With an order asked for: the matches' keys in it, one after another in the order of records, as
    // the walk met the records; a list in that order sorts the matches by them without reading any.
    dataset::TableComponent::RecordKeys keys;
};

// Walks every record of all's file and keeps the live ones whose field holds every word of the
// phrase; soft-deleted records never count, so a phrase only they match reports no match. A phrase
// of fewer than 2 characters (after trimming) finds nothing and gives an empty filter. orderTag, when
// not empty, is the tag of the order the matches will be listed in: their keys in it come with them.
FindResult FindByWords(dataset::TableComponent& all, const QString& field, const QString& keyField,
                       const QString& phrase, const QString& orderTag = {});

// The field a find searches for an item of the "By" group: 0 the code, 1 the description, 2 the
// vendor field of the file (VENDOR for parts, SUBC for labor items).
QString FindField(int item, const QString& vendorField);

} // namespace costrel::catalog
