#pragma once

// The table routines of the record stamps and ids: new ids free in a table's whole file,
// re-stamping every record of the data database, and emptying one table.

#include "data/record_ids.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::data {

struct MainState;
class TEstimateData;

// A record id that no record of the table's file holds in keyField: records the component's filter
// or master link hides and soft-deleted ones count as well, so an id drawn on a component filtered
// to one estimate never repeats another estimate's item. A closed component is opened for the
// look-up and closed again (also when the look-up fails); an open one keeps its current record.
// Throws RecordIdError when every candidate was taken (the table grew under us).
RecordId NewUniqueId(MainState& state, dataset::TableComponent& table, const QString& keyField);

// Records of a table done of total, told every few thousand records while a long table is walked,
// so that the window can paint between; the walk does not stop (the return value is ignored).
using RecordProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// Gives every record of one table the state's organisation id, one new UPDATE and CREATION 0, so
// that the next sync sends them all. work is walked (its filter switched off meanwhile); view, when
// it is another component, is refreshed. Components that were closed are closed again.
void StampTable(MainState& state, dataset::TableComponent& view, dataset::TableComponent& work,
                const RecordProgress& records = {});

// StampTable over the 25 tables of the data database, in their fixed order. progress, when given,
// hears the file name of each table before it is walked, with its position and the count.
void StampAllTables(MainState& state, TEstimateData& data,
                    const std::function<void(const QString& table, int index, int count)>& progress = {},
                    const RecordProgress& records = {});

// Empties a component after switching its filter off (it stays off): soft marks every record
// deleted with a fresh UPDATE of its own, otherwise every record is deleted.
void DeleteAllRecords(MainState& state, dataset::TableComponent& table, bool soft);

} // namespace costrel::data
