/*
 * Tests createParametersDatabase and createDataDatabase, which write the dBASE tables of the
 * parameters and data folders from the table schemas and return the names of the files they wrote.
 * Helpers build the expected name lists from the same schemas and render a table definition as
 * text, so a structure mismatch shows as a readable difference. The tests cover fresh creation,
 * reruns over existing installations, repair of altered or missing tables, a folder that cannot be
 * made, and a cross-check with the external Python dbfread reader.
 */
#include "data/database_creation.h"

#include "data/table_schema.h"
#include "platform/dbf/table.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace costrel::data {
namespace {

using test::TempFolder;

// Case-insensitive sort, so two name lists can be compared regardless of the order they were
// produced in.
QStringList sorted(QStringList names)
{
    names.sort(Qt::CaseInsensitive);
    return names;
}

// The parameters database holds the reference tables plus the files of the parameters schemas.
QStringList parametersFileNames()
{
    QStringList names = referenceTableNames();
    for (const TableSchema* table : parametersTableSchemas())
        names.append(table->fileName);
    return names;
}

QStringList dataFileNames()
{
    QStringList names;
    for (const TableSchema* table : dataTableSchemas())
        names.append(table->fileName);
    return names;
}

// The structure of the table a file in the parameters database carries.
const TableSchema& structureOf(const QString& fileName)
{
    // A reference file carries the structure of the data table it refers to; any other name falls
    // back to schemaFor.
    if (const TableSchema* table = schemaForReference(fileName))
        return *table;
    return schemaFor(fileName);
}

int recordCount(const QString& folder, const QString& name)
{
    dbf::Table table;
    table.open(folder, name);
    return table.recordCount();
}

// One line per field as name, type letter and width.decimals, e.g. "DESC C40.0", then one line per
// tag with its expression and " desc" when descending.
std::string described(const dbf::TableDef& definition)
{
    std::string text;
    for (const dbf::FieldDef& field : definition.fields)
        text += field.name + " " + char(field.type) + std::to_string(field.width) + "." +
                std::to_string(field.decimals) + "\n";
    for (const dbf::TagDef& tag : definition.tags)
        text += "tag " + tag.name + " " + tag.expression + (tag.descending ? " desc" : "") + "\n";
    return text;
}

TEST(CreateParametersDatabase, WritesEveryReferenceAndOptionTableInTheSchemaStructure)
{
    TempFolder folder;
    const QString path = folder.file("program");
    EXPECT_EQ(sorted(createParametersDatabase(path)), sorted(parametersFileNames()));
    for (const QString& name : parametersFileNames()) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(dbf::tableExists(path, name));
        EXPECT_EQ(described(dbf::readStructure(path, name)), described(structureOf(name).definition));
        // The tag count is read from the file separately from the structure and must match the
        // schema's tags.
        EXPECT_EQ(dbf::tagCount(path, name), int(structureOf(name).definition.tags.size()));
    }
    EXPECT_TRUE(QFile::exists(path + "/rmycomp.dbf")); // a name without extension gets ".dbf"
    EXPECT_TRUE(QFile::exists(path + "/rwo.DBF"));
    // ritems.DBF is not among the parameters files.
    EXPECT_FALSE(dbf::tableExists(path, "ritems.DBF"));
}

TEST(CreateParametersDatabase, OptionTablesHoldOneBlankRecordAndTheOthersNone)
{
    TempFolder folder;
    createParametersDatabase(folder.path());
    for (const QString& name : parametersFileNames()) {
        SCOPED_TRACE(name.toStdString());
        // params.dbf, qbsetup.dbf and eparams.dbf each hold one record; every other table holds
        // none.
        const bool option = name == "params.dbf" || name == "qbsetup.dbf" || name == "eparams.dbf";
        EXPECT_EQ(recordCount(folder.path(), name), option ? 1 : 0);
    }
    dbf::Table params;
    params.open(folder.path(), "params.dbf");
    // Every field of the single params record is blank.
    params.read(1);
    for (int field = 0; field < params.fieldCount(); ++field)
        EXPECT_TRUE(params.isBlank(field)) << params.fields()[field].name;
}

TEST(CreateParametersDatabase, KeepsTheOptionsOfAnExistingInstallation)
{
    TempFolder folder;
    createParametersDatabase(folder.path());
    {
        dbf::Table params;
        // Opened as PARAMS.DBF; the later read through params.dbf sees the change, so both names
        // reach the same file.
        params.open(folder.path(), "PARAMS.DBF");
        params.read(1);
        params.setText("BUDIR", "/backups");
        params.write();
        dbf::Table sorts;
        sorts.open(folder.path(), "sorts.DBF");
        sorts.clearBuffer();
        sorts.setText("NAME", "Code, A-Z");
        sorts.append();
    }
    // A second run over a complete installation writes nothing and returns an empty list.
    EXPECT_TRUE(createParametersDatabase(folder.path()).isEmpty());
    dbf::Table params;
    params.open(folder.path(), "params.dbf");
    ASSERT_EQ(params.recordCount(), 1);
    params.read(1);
    // The option kept its value and the sorts record survived, so neither table was recreated.
    EXPECT_EQ(params.text("BUDIR"), "/backups");
    EXPECT_EQ(recordCount(folder.path(), "sorts.DBF"), 1);
}

TEST(CreateParametersDatabase, ReplacesAReferenceOfAnOlderStructureAndRepairsAnEmptiedOptionTable)
{
    TempFolder folder;
    createParametersDatabase(folder.path());
    // rparts.dbf is rewritten with a single DESC field, a structure older than the schema's.
    dbf::createTable(folder.path(), "rparts.dbf", {{{"DESC", dbf::FieldType::Character, 40, 0}}, {}});
    dbf::emptyTable(folder.path(), "eparams.dbf");
    QFile::remove(folder.file("Rest.DBF"));

    // Only the three altered files are returned: the replaced reference, the refilled option table
    // and the recreated missing table.
    EXPECT_EQ(sorted(createParametersDatabase(folder.path())),
              sorted({"rparts.dbf", "eparams.dbf", "Rest.DBF"}));
    // The reference is rebuilt in the structure of parts.DBF, the table it refers to.
    EXPECT_EQ(described(dbf::readStructure(folder.path(), "rparts.dbf")),
              described(schemaFor(u"parts.DBF").definition));
    EXPECT_EQ(recordCount(folder.path(), "eparams.dbf"), 1);
    EXPECT_TRUE(dbf::tableExists(folder.path(), "Rest.DBF"));
}

TEST(CreateDataDatabase, WritesTheEmptyDataTablesInTheSchemaStructure)
{
    TempFolder folder;
    const QString path = folder.file("data/costrel");
    // The data tables come back in schema order, compared without sorting.
    EXPECT_EQ(createDataDatabase(path), dataFileNames());
    for (const TableSchema* table : dataTableSchemas()) {
        SCOPED_TRACE(table->fileName.toStdString());
        EXPECT_EQ(described(dbf::readStructure(path, table->fileName)), described(table->definition));
        EXPECT_EQ(recordCount(path, table->fileName), 0);
    }
    EXPECT_TRUE(dbf::tableExists(path, "Estimate.dbf")); // the mark of a valid database
    EXPECT_TRUE(QFile::exists(path + "/wo1.dbf"));
    EXPECT_FALSE(dbf::tableExists(path, "params.dbf"));
}

TEST(CreateDataDatabase, LeavesExistingTablesAndTheirRecordsAlone)
{
    TempFolder folder;
    // An interrupted creation: some tables there, one of them with a record, no estimate.dbf.
    dbf::createTable(folder.path(), "PARTS.DBF", schemaFor(u"parts.DBF").definition);
    // PARTS.DBF is in upper case while the schema names parts.DBF.
    dbf::createTable(folder.path(), "taxes.DBF", schemaFor(u"taxes.DBF").definition);
    {
        dbf::Table parts;
        parts.open(folder.path(), "parts.DBF");
        parts.clearBuffer();
        parts.setText("CODE", "AB-1");
        parts.append();
    }
    QStringList expected = dataFileNames();
    expected.removeAll("parts.DBF");
    expected.removeAll("taxes.DBF");
    // Only the missing tables are created; parts and taxes are present and so not returned.
    EXPECT_EQ(createDataDatabase(folder.path()), expected);
    dbf::Table parts;
    parts.open(folder.path(), "parts.DBF");
    ASSERT_EQ(parts.recordCount(), 1);
    parts.read(1);
    EXPECT_EQ(parts.text("CODE"), "AB-1");
    EXPECT_EQ(QDir(folder.path()).entryList({"parts.dbf"}, QDir::Files).size(), 1); // no second file
    // A rerun once every table exists writes nothing.
    EXPECT_TRUE(createDataDatabase(folder.path()).isEmpty());
}

TEST(CreateDatabases, FolderThatCannotBeMadeIsAnError)
{
    TempFolder folder;
    // A plain file stands where a folder is needed, so neither folder can be made and both calls
    // throw DbfError.
    const QString blocked = folder.write("file", "not a folder");
    EXPECT_THROW(createDataDatabase(blocked + "/data"), dbf::DbfError);
    EXPECT_THROW(createParametersDatabase(blocked + "/program"), dbf::DbfError);
}

// An independent dBASE reader must see the fields as the schema gives them.
QJsonObject readWithDbfread(const QString& folder)
{
    // The script prints one JSON object mapping each .dbf file's lower-cased name to its fields as
    // [name, type, length, decimals].
    const QString script = QStringLiteral(R"(
import json, os, sys
from dbfread import DBF
folder = sys.argv[1]
result = {}
for name in sorted(os.listdir(folder)):
    if not name.lower().endswith('.dbf'):
        continue
    table = DBF(os.path.join(folder, name), load=False)
    result[name.lower()] = [[f.name, f.type, f.length, f.decimal_count] for f in table.fields]
print(json.dumps(result))
)");
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, folder});
    // On a run over 60 seconds or a failing exit the test is marked failed and an empty object is
    // returned, so the lookups that follow fail too.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "dbfread failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

void expectReadAsSchema(const QJsonObject& read, const QString& fileName, const TableSchema& schema)
{
    SCOPED_TRACE(fileName.toStdString());
    // A schema name without an extension, e.g. "rmycomp", is looked up as "rmycomp.dbf" to match
    // the lower-cased keys.
    const QString key = (fileName.contains('.') ? fileName : fileName + ".dbf").toLower();
    ASSERT_TRUE(read.contains(key));
    const QJsonArray fields = read.value(key).toArray();
    // The field count, then each field in order, must match what the schema declares.
    ASSERT_EQ(fields.size(), qsizetype(schema.definition.fields.size()));
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QJsonArray field = fields[i].toArray();
        const dbf::FieldDef& expected = schema.definition.fields[size_t(i)];
        EXPECT_EQ(field[0].toString().toStdString(), expected.name);
        EXPECT_EQ(field[1].toString(), QString(QChar(char(expected.type)))) << expected.name;
        EXPECT_EQ(field[2].toInt(), expected.width) << expected.name;
        EXPECT_EQ(field[3].toInt(), expected.decimals) << expected.name;
    }
}

TEST(CreateDatabases, AnIndependentReaderSeesTheSchemaFields)
{
    TempFolder folder;
    const QString program = folder.file("program");
    const QString data = folder.file("data");
    createParametersDatabase(program);
    createDataDatabase(data);

    const QJsonObject parameters = readWithDbfread(program);
    // The reader must see as many tables as the schemas list, no more.
    EXPECT_EQ(parameters.size(), parametersFileNames().size());
    for (const QString& name : parametersFileNames())
        expectReadAsSchema(parameters, name, structureOf(name));

    const QJsonObject dataTables = readWithDbfread(data);
    EXPECT_EQ(dataTables.size(), dataFileNames().size());
    for (const TableSchema* table : dataTableSchemas())
        expectReadAsSchema(dataTables, table->fileName, *table);
}

} // namespace
} // namespace costrel::data
