#pragma once

// The table routines of the record stamps and ids: new ids free in a table's whole file,
// re-stamping every record of the data database, and emptying one table.

#include "data/record_ids.h"

#include <QString>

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

// What a re-stamp makes of the records.
enum class StampKind {
    // One new UPDATE, so that the next sync sends them all. A record whose UPDATE is 0 is a default
    // nobody edited and keeps 0, so that any record of the organisation wins over it.
    Edited,
    // A first run's: the records it made or wrote (MainState::FirstRunMade: the tables it created,
    // the ids it wrote), defaults of every installation, get UPDATE 0 (StampAllTables gives the bid
    // templates, which bids name by key, a new UPDATE even so); every record the folder held, whatever
    // clock stamped it, gets one new UPDATE, as with Edited, so that the next sync sends it.
    Defaults,
};

// Gives every record of one table the state's organisation id, CREATION 0 and the UPDATE of kind.
// work is walked (its filter switched off meanwhile); view, when it is another component, is
// refreshed. Components that were closed are closed again.
// records, when given, hears now and then how many of the file's records were walked (its answer
// is not asked: a re-stamp runs to its end).
void StampTable(MainState& state, dataset::TableComponent& view, dataset::TableComponent& work,
                StampKind kind = StampKind::Edited,
                const std::function<bool(qint64 done, qint64 total)>& records = {});

// StampTable over the 25 tables of the data database, in their fixed order. progress, when given,
// hears the file name of each table before it is walked, with its position and the count.
void StampAllTables(MainState& state, TEstimateData& data,
                    const std::function<void(const QString& table, int index, int count)>& progress = {},
                    StampKind kind = StampKind::Edited,
                    const std::function<bool(qint64 done, qint64 total)>& records = {});

// Empties a component after switching its filter off (it stays off): soft marks every record
// deleted with a fresh UPDATE of its own, otherwise every record is deleted.
void DeleteAllRecords(MainState& state, dataset::TableComponent& table, bool soft);

} // namespace costrel::data
