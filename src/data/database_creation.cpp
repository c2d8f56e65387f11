/*
 * Builds the parameters and data database folders from the table schemas and returns the file
 * names of the tables it wrote. Reference tables are read back with dbf::readStructure and
 * compared field by field and tag by tag with their schema. One that differs or cannot be read is
 * deleted and created again empty. Every other table is created only when it is missing. After
 * that, the three option tables each get a blank first record if they are empty. Both entry points
 * create the folder first and call the progress callback once per table, before that table's work.
 */
#include "data/database_creation.h"

#include "data/table_schema.h"
#include "platform/dbf/table.h"

#include <QDir>

#include <algorithm>

namespace costrel::data {
namespace {

void makeFolder(const QString& folder)
{
    // mkpath also succeeds when the folder already exists, so only a real failure turns into a
    // DbfError with OpenFailed, the one exception type callers expect.
    if (!QDir().mkpath(folder))
        throw dbf::DbfError(dbf::ErrorCode::OpenFailed, folder);
}

bool sameField(const dbf::FieldDef& a, const dbf::FieldDef& b)
{
    // Only name, type, width and decimals take part; two fields that match on these four count as
    // the same.
    return a.name == b.name && a.type == b.type && a.width == b.width && a.decimals == b.decimals;
}

bool sameTag(const dbf::TagDef& a, const dbf::TagDef& b)
{
    return a.name == b.name && a.expression == b.expression && a.descending == b.descending;
}

bool sameDefinition(const dbf::TableDef& a, const dbf::TableDef& b)
{
    // std::equal with both ranges returns false when the lengths differ, and it compares in order.
    // An added, missing or reordered field or tag therefore counts as a different definition.
    return std::equal(a.fields.begin(), a.fields.end(), b.fields.begin(), b.fields.end(), sameField) &&
           std::equal(a.tags.begin(), a.tags.end(), b.tags.begin(), b.tags.end(), sameTag);
}

bool holdsDefinition(const QString& folder, const QString& name, const dbf::TableDef& definition)
{
    try {
        // Any DbfError while reading the existing header counts as a mismatch, so an unreadable
        // table gets replaced instead of stopping the run. Other exceptions pass through.
        return sameDefinition(dbf::readStructure(folder, name), definition);
    } catch (const dbf::DbfError&) {
        return false;
    }
}

// The single-record option tables: every reader and writer works on their first record.
bool isOptionTable(const TableSchema& table)
{
    static const QStringList names = {QStringLiteral("params.dbf"), QStringLiteral("qbsetup.dbf"),
                                      QStringLiteral("eparams.dbf")};
    // The match ignores case, so "PARAMS.DBF" on the disk is treated as an option table too.
    return names.contains(table.fileName, Qt::CaseInsensitive);
}

// Returns true when it had to add the record.
bool ensureOneRecord(const QString& folder, const QString& name)
{
    dbf::Table table;
    table.open(folder, name, dbf::OpenMode::Shared);
    // A table that already holds any record is left untouched. Otherwise the append after
    // clearBuffer writes exactly one blank record.
    if (table.recordCount() > 0)
        return false;
    table.clearBuffer();
    table.append();
    table.close();
    return true;
}

} // namespace

QStringList createParametersDatabase(const QString& folder, const CreationProgress& progress)
{
    makeFolder(folder);
    QStringList written;
    const QStringList references = referenceTableNames();
    const std::vector<const TableSchema*> tables = parametersTableSchemas();
    // The total counts the reference and schema tables together. With 3 references and 6 tables,
    // tell reports done values 1 through 9 of 9, each made as that table's work begins.
    const std::int64_t total = references.size() + static_cast<std::int64_t>(tables.size());
    std::int64_t done = 0;
    auto tell = [&] {
        if (progress)
            progress(++done, total);
    };
    for (const QString& reference : references) {
        tell();
        const dbf::TableDef& definition = schemaForReference(reference)->definition;
        if (dbf::tableExists(folder, reference) && holdsDefinition(folder, reference, definition))
            continue;
        // A reference table that failed the check is deleted first and then created empty, so any
        // records it held are lost.
        if (dbf::tableExists(folder, reference))
            dbf::deleteTable(folder, reference);
        dbf::createTable(folder, reference, definition);
        written.append(reference);
    }
    for (const TableSchema* table : tables) {
        tell();
        bool created = false;
        if (!dbf::tableExists(folder, table->fileName)) {
            dbf::createTable(folder, table->fileName, table->definition);
            created = true;
        }
        if (isOptionTable(*table))
            created = ensureOneRecord(folder, table->fileName) || created;
        if (created)
            written.append(table->fileName);
    }
    return written;
}

QStringList createDataDatabase(const QString& folder, const CreationProgress& progress)
{
    makeFolder(folder);
    QStringList written;
    const std::vector<const TableSchema*> tables = dataTableSchemas();
    // The open order ends with estimate.dbf, the table that marks a valid database.
    for (size_t i = 0; i < tables.size(); ++i) {
        if (progress)
            progress(static_cast<std::int64_t>(i), static_cast<std::int64_t>(tables.size()));
        // An existing table is skipped without any structure check, so its records and layout stay
        // as they are.
        if (dbf::tableExists(folder, tables[i]->fileName))
            continue;
        dbf::createTable(folder, tables[i]->fileName, tables[i]->definition);
        written.append(tables[i]->fileName);
    }
    return written;
}

} // namespace costrel::data
