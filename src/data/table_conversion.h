#pragma once

// The record work of a table rebuild, on engine tables: copying records into a table of the new
// structure field by field by name, and giving the rebuilt records the starting values of the
// fields the old structure lacked.

#include "data/update_stamp.h"

#include <QSet>
#include <QString>

#include <functional>

namespace costrel::dbf {
class Table;
}

namespace costrel::data {

class RecordIds;

// Field names of a table in upper case, for "did the old table carry this field" questions.
QSet<QString> FieldNamesOf(const dbf::Table& table);

// Appends every live record of `from` to `to`: each field of `to` starts at the empty value of its
// type, then every field of `from` with a field of the same name in `to` is copied through the old
// field's type (a date whose day number is 0 stays empty). Throws dbf::DbfError when a value does
// not fit its new field. `to` must be open exclusively.
void CopyRecordsByName(dbf::Table& from, dbf::Table& to);

// Copies one value of the current record of `from` into the buffer of `to`, through the source
// field's type. Texts are cut to a narrower character field.
void CopyFieldValue(const dbf::Table& from, int fromField, dbf::Table& to, int toField);

struct ConversionContext {
    // Upper-case names of the fields the table had before the rebuild. Only the fields missing
    // here get starting values: a table that already carried stamps, soft deletes and flags with
    // live values keeps them.
    QSet<QString> oldFields;
    UpdateStamp stamp = 0; // the one stamp of this rebuild
    RecordIds* ids = nullptr;
    bool fieldNamesReset = false; // out: fields.dbf got its starting names back
};

// Gives the rebuilt records of a table their starting values, chosen by the table's file name
// ("ESTIMATE.DBF", "PARTS.DBF", ... any other table gets the stamps only). Reduces the one-record
// tables (fields, cfields, mycomp) to their newest record. Throws when the table lacks a field its
// conversion writes; the caller then keeps the plain copy.
void ConvertRebuiltTable(dbf::Table& table, const QString& fileName, ConversionContext& context);

// CopyRecordsByName and ConvertRebuiltTable in one pass: each record is converted before it is
// appended, so the rebuilt table is written once. Throws like either; `to` must be open exclusively.
void CopyAndConvertRecords(dbf::Table& from, dbf::Table& to, const QString& fileName,
                           ConversionContext& context);

// Deletes all records but the one with the greatest UPDATE (among equal ones the later). Returns
// the record number kept, 0 for an empty table.
int ReduceToNewestRecord(dbf::Table& table);

// "mmm dd, yyyy" with English month names, as the program writes dates into text fields.
QString DateText(const QDate& date);

// The day number of a date (day 0 is 30 December 1899), as dates travel in number fields.
double DayNumber(const QDate& date);
QDate DateOfDayNumber(double dayNumber);

} // namespace costrel::data
