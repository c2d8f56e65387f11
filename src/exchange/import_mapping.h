#pragma once

#include "exchange/source_rows.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace costrel::exchange {

// Whether a mapping list's text names a source column: both trimmed, the text not empty, equal
// without regard to case.
bool MapsColumn(const QString& listText, const QString& columnName);

// The column a mapping list names; -1 when its text is empty or names no column of the source.
int MappedColumn(const SourceRows& rows, const QString& listText);

// Whether a mapping list's text is empty after trimming (it maps nothing).
inline bool IsUnmapped(const QString& listText)
{
    return listText.trimmed().isEmpty();
}

// A number of a source cell: empty (after trimming) reads as 0; the local number format first, then
// the plain form with "." for decimals, both with or without thousands separators ("1,250.00").
// No value when the cell holds no number.
std::optional<double> ReadSourceNumber(const QString& value);

// The texts of the wizard's customer mapping lists.
struct CustomerMapping {
    QString CustomerName, ContactName, ContactPhone, ContactEmail, Addr1, Addr2, City, Zip5, Zip4, Country,
        State;
    bool CombineZip = false;
};

// The texts of the wizard's part and labor mapping lists.
struct CatalogMapping {
    QString CodeField, CostBasisField, DescField, MaterialUnitPriceField, OtherRateField, LaborHourValueField,
        LaborRateField;
};

// Whether any list of the mapping names a column of the source: without one an import has nothing to
// read (the lists are emptied whenever a file is opened).
bool MapsAnyColumn(const SourceRows& rows, const CustomerMapping& mapping);
bool MapsAnyColumn(const SourceRows& rows, const CatalogMapping& mapping);
// What the import says instead of running when nothing is mapped.
inline const QString NothingMappedText =
    QStringLiteral("No list names a column of the source file, so nothing was imported. Choose the source "
                   "columns in the lists, then click \"Do import\" again.");

// How an import run ended.
struct ImportOutcome {
    int PartsAdded = 0, LaborAdded = 0, CustomersAdded = 0;
    // Source rows whose records were written (added or updated).
    int RowsStored = 0;
    // Empty when every row was imported; else why the import stopped at a row (the rows before it
    // stay written).
    QString error;
    // Texts longer than their fields, stored cut: how many, and the first of them as
    // "Row <n>, column "<name>"".
    int valuesCut = 0;
    QStringList firstCuts;
};

} // namespace costrel::exchange
