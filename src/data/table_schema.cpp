/*
 * Builds one registry of table structures on first use, from the data field lists and then the
 * parameters field lists, and answers every lookup from it: by file name, by reference file name
 * and by field name. File names are compared after trimming, lower-casing and adding ".dbf" to a
 * name with no dot. The registry lives to the end of the program, so the pointers the lookups
 * return stay valid.
 */
#include "data/table_schema.h"

#include "data/schema_fields.h"

#include <stdexcept>

namespace costrel::data {
namespace {

// Data tables come first and the parameters tables follow, which is the order allTableSchemas
// promises.
std::vector<TableSchema> buildRegistry()
{
    std::vector<TableSchema> all = schema::dataTables();
    for (TableSchema& table : schema::parametersTables())
        all.push_back(std::move(table));
    return all;
}

// "wo1" and "WO1.DBF" name the same file: the engine adds ".dbf" to a name without an extension.
QString normalisedName(QStringView fileName)
{
    // Example: " wo1 " and "WO1.DBF" both become "wo1.dbf", while a name with any dot, such as
    // "a.b", keeps the extension it has.
    QString name = fileName.trimmed().toString().toLower();
    if (!name.contains(QLatin1Char('.')))
        name += QStringLiteral(".dbf");
    return name;
}

std::vector<const TableSchema*> schemasIn(Database database)
{
    std::vector<const TableSchema*> result;
    for (const TableSchema& table : allTableSchemas())
        if (table.database == database)
            result.push_back(&table);
    return result;
}

} // namespace

const std::vector<TableSchema>& allTableSchemas()
{
    // Built once, on the first call; function-local static initialisation runs only once even when
    // threads race.
    static const std::vector<TableSchema> registry = buildRegistry();
    return registry;
}

std::vector<const TableSchema*> dataTableSchemas()
{
    return schemasIn(Database::Data);
}

std::vector<const TableSchema*> parametersTableSchemas()
{
    return schemasIn(Database::Parameters);
}

const TableSchema* findSchema(QStringView fileName)
{
    const QString wanted = normalisedName(fileName);
    // Each registered name is normalised again on every call, and the first match in registry
    // order wins.
    for (const TableSchema& table : allTableSchemas())
        if (normalisedName(table.fileName) == wanted)
            return &table;
    return nullptr;
}

const TableSchema& schemaFor(QStringView fileName)
{
    if (const TableSchema* table = findSchema(fileName))
        return *table;
    throw std::out_of_range("no table named " + fileName.toString().toStdString());
}

// seen holds normalised names, so two spellings of the same reference count once; names keeps the
// first spelling met, and tables without a reference are skipped.
QStringList referenceTableNames()
{
    QStringList names;
    QStringList seen;
    for (const TableSchema& table : allTableSchemas()) {
        if (table.referenceFileName.isEmpty())
            continue;
        const QString normalised = normalisedName(table.referenceFileName);
        if (seen.contains(normalised))
            continue;
        seen.append(normalised);
        names.append(table.referenceFileName);
    }
    return names;
}

// When several tables share a reference, only the earliest in registry order is returned.
const TableSchema* schemaForReference(QStringView referenceFileName)
{
    const QString wanted = normalisedName(referenceFileName);
    for (const TableSchema& table : allTableSchemas())
        if (!table.referenceFileName.isEmpty() && normalisedName(table.referenceFileName) == wanted)
            return &table;
    return nullptr;
}

// Exact and case-sensitive, unlike the file-name lookups.
const dbf::FieldDef* findField(const TableSchema& schema, std::string_view name)
{
    for (const dbf::FieldDef& field : schema.definition.fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

int TextFieldWidth(QStringView fileName, std::string_view field)
{
    const dbf::FieldDef* found = findField(schemaFor(fileName), field);
    // A missing field and a field of another type give the same error, and schemaFor already
    // throws this type for an unknown table.
    if (!found || found->type != dbf::FieldType::Character)
        throw std::out_of_range(std::string(field) + " is not a character field");
    return found->width;
}

dataset::FieldInfo NumberFieldInfo(QStringView fileName, std::string_view field)
{
    const dbf::FieldDef* found = findField(schemaFor(fileName), field);
    if (!found || found->type != dbf::FieldType::Numeric)
        throw std::out_of_range(std::string(field) + " is not a number field");
    // The decimals decide the kind: width 10 with 2 decimals gives Float, and width 10 with 0
    // decimals gives Integer.
    return {QString::fromLatin1(field.data(), static_cast<qsizetype>(field.size())),
            found->decimals > 0 ? dataset::FieldKind::Float : dataset::FieldKind::Integer, found->width,
            found->decimals};
}

} // namespace costrel::data
