#pragma once

#include "data/record_ids.h"

#include <QString>

#include <vector>

namespace costrel::data {

// An id no record holds: a view filtered to it shows nothing.
inline constexpr RecordId NoMatchId = 9999999999;

// The filter of every view that shows all live records.
inline constexpr QLatin1String LiveRecordsFilter{"NOT DELETEDX"};

// Builds the id-set filter of a view term by term:
//   (PARTID = 5) OR (PARTID = 7) OR (PARTID = 9)
// and completes it to ((PARTID = 5) OR (PARTID = 7) OR (PARTID = 9)) AND (NOT DELETEDX).
class OrFilter {
public:
    // Empties the text before the first term of a new filter.
    void Reset();

    // Adds a term such as "PARTID = 5": the first in parentheses, each further one after " OR ".
    void AppendOrClause(const QString& term);

    const QString& OrFilterText() const { return orFilterText_; }
    // True while no term has been added since the last Reset.
    bool OrFilterFirst() const { return orFilterFirst_; }

    // The completed filter: the terms and NOT DELETEDX, or with no term the one on NoMatchId over
    // keyField, so that the view shows nothing.
    QString ViewFilter(const QString& keyField) const;

private:
    QString orFilterText_;
    bool orFilterFirst_ = true;
};

// "PARTID = 5": the key field, an equals sign and the id in decimal.
QString IdTerm(const QString& keyField, RecordId id);

// The terms of a set of ids as OrFilter joins them: "(PARTID = 5) OR (PARTID = 9)", in the order
// given; empty for no id. Built in one piece, since a find may match most of a large catalog.
QString IdTerms(const QString& keyField, const std::vector<RecordId>& ids);

// "(PARTID = 9999999999) AND (NOT DELETEDX)".
QString NoMatchFilter(const QString& keyField);

// The completed filter of a set of ids on keyField, one term per id in the order given.
QString ViewFilter(const QString& keyField, const std::vector<RecordId>& ids);

// "(" + condition + ") AND (NOT DELETEDX)": the live records that meet a condition.
QString LiveRecordsWhere(const QString& condition);

// The live records whose field equals a user's text (a vendor, section or location name), the text
// written as a quoted literal so that a quote in it is part of the value:
// (VENDOR = 'O''Brien') AND (NOT DELETEDX).
QString LiveRecordsWithText(const QString& field, const QString& text);

} // namespace costrel::data
