#pragma once

// The structure of every table the program keeps: the 25 tables of the data database and the six
// option and scratch tables of the parameters database, each with the reference copy that the
// start-up structure check compares it with. Table creation, the check and the data module all
// take their field and tag lists from here, so a table and its reference can never drift apart.

#include "platform/dataset/record_access.h"
#include "platform/dbf/field.h"

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

namespace costrel::data {

enum class Database { Data, Parameters };

struct TableSchema {
    QString fileName; // as the program names it ("parts.DBF", "wo1"); case is not significant
    Database database = Database::Data;
    std::string key;           // key field (a record id); empty for the tables without one
    QString referenceFileName; // empty copy in the parameters database; empty for items.DBF
    dbf::TableDef definition;  // fields in stored order and index tags
};

// Every table: the data tables in the order the database is opened, then the parameters tables
// (params.dbf, qbsetup.dbf, eparams.dbf, cest.DBF, sorts.DBF, items.DBF).
const std::vector<TableSchema>& allTableSchemas();
std::vector<const TableSchema*> dataTableSchemas();
std::vector<const TableSchema*> parametersTableSchemas();

// Looks a table up by file name without regard to case; a name without an extension matches the
// same name with ".dbf" ("WO1.DBF" finds wo1). findSchema returns nullptr for an unknown name,
// schemaFor throws std::out_of_range.
const TableSchema* findSchema(QStringView fileName);
const TableSchema& schemaFor(QStringView fileName);

// The distinct reference table names (29: wo1 and wo2 share rwo.DBF), in the order of first use.
QStringList referenceTableNames();
// The table whose structure a reference table carries (for rwo.DBF, wo1). nullptr when unknown.
const TableSchema* schemaForReference(QStringView referenceFileName);

// Field lookup by exact name; nullptr when the table has no such field.
const dbf::FieldDef* findField(const TableSchema& schema, std::string_view name);

// The characters a character field of a table holds: what an edit bound to it may take. Throws
// std::out_of_range for a table or field that is not a character field.
int TextFieldWidth(QStringView fileName, std::string_view field);
// A number field of a table as the boxes that edit it check what is typed. Throws std::out_of_range for
// a table or field that is not a number field.
dataset::FieldInfo NumberFieldInfo(QStringView fileName, std::string_view field);

} // namespace costrel::data
