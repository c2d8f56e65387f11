/*
 * Tests the estimate data module's registry of table components and data sources, and the program
 * options record stored in its params table. The TEstimateData tests check the registry itself:
 * each component and source is listed once and found by name, and each sits on the expected
 * database and schema. They also check the stored index orders, master links and file names each
 * component carries. The fixture creates a parameters database in a temporary folder and opens
 * ParamsTable. It then reads results back through a second component opened on the same file, so
 * checks see what was posted rather than what the written component holds in memory.
 */
#include "data/estimate_data.h"

#include "data/database_creation.h"
#include "data/program_options.h"
#include "data/table_schema.h"
#include "platform/dataset/dataset_error.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace costrel::data {
namespace {

using dataset::TableComponent;

// Each component name must be unique across tables(), and table(name) must return the very
// component listed, with nullptr for an unknown name. No component is open after construction, so
// opening is left to the caller.
TEST(EstimateData, HasEveryComponentAndSourceOnceUnderItsName)
{
    TEstimateData data;
    std::set<QString> names;
    for (const TableEntry& entry : data.tables()) {
        EXPECT_TRUE(names.insert(entry.component->name()).second) << entry.component->name().toStdString();
        EXPECT_EQ(data.table(entry.component->name()), entry.component);
        EXPECT_FALSE(entry.component->isOpen());
    }
    // The counts must change whenever a component or data source is added to or removed from the
    // module.
    EXPECT_EQ(names.size(), 99u);
    EXPECT_EQ(data.table(u"PartsTable3"), &data.PartsTable3);
    EXPECT_EQ(data.table(u"NoSuchTable"), nullptr);

    std::set<QString> sourceNames;
    for (dataset::DataSource* source : data.dataSources()) {
        EXPECT_TRUE(sourceNames.insert(source->objectName()).second);
        // Every listed source must already point at a data set after construction.
        EXPECT_NE(source->dataSet(), nullptr) << source->objectName().toStdString();
    }
    EXPECT_EQ(sourceNames.size(), 29u);
    EXPECT_EQ(data.dataSource(u"EstimateSource5")->dataSet(), &data.EstimateTable5);
}

TEST(EstimateData, EveryTableButTheScratchTableHasOneReference)
{
    TEstimateData data;
    std::set<QString> referenceFiles;
    for (const TableEntry& entry : data.tables()) {
        SCOPED_TRACE(entry.component->name().toStdString());
        // Transfer entries carry no schema file and are skipped. Every other entry's schema file
        // must resolve through findSchema.
        if (entry.role == ComponentRole::Transfer) {
            EXPECT_TRUE(entry.schemaFile.isEmpty());
            continue;
        }
        const TableSchema* schema = findSchema(entry.schemaFile);
        ASSERT_NE(schema, nullptr);
        // Only non-reference tables whose schema lives in Database::Data belong on
        // CostrelDatabase. Reference tables always go on ParametersDatabase, even when their
        // schema says Data.
        const bool inData = schema->database == Database::Data && entry.role != ComponentRole::Reference;
        EXPECT_EQ(entry.database, inData ? &data.CostrelDatabase : &data.ParametersDatabase);
        if (entry.role == ComponentRole::Reference) {
            // Reference components open exclusively. Their own file name and the referenceFileName
            // of their schema must map to the same schema, compared through schemaForReference
            // rather than as plain strings.
            EXPECT_TRUE(entry.component->exclusive());
            EXPECT_EQ(schemaForReference(entry.component->tableName()),
                      schemaForReference(schema->referenceFileName));
            // Lowercased so the final set comparison with referenceTableNames() ignores case.
            referenceFiles.insert(entry.component->tableName().toLower());
        } else if (entry.reference) {
            // A table linked to a reference must name the same file as its schema's
            // referenceFileName, ignoring case.
            EXPECT_EQ(entry.reference->tableName().compare(schema->referenceFileName, Qt::CaseInsensitive),
                      0);
        } else {
            // The only table allowed to have neither a reference role nor a linked reference is
            // the one on items.DBF.
            EXPECT_EQ(entry.schemaFile, "items.DBF");
        }
    }
    std::set<QString> expected;
    for (const QString& name : referenceTableNames())
        expected.insert(name.toLower());
    // Every name in referenceTableNames() must be covered by some reference component, and no
    // other name may appear.
    EXPECT_EQ(referenceFiles, expected);
}

// The settings the components carry, as the data module lists them: stored orders, the detail
// tables and their masters, and the file names as each component spells them.
TEST(EstimateData, ComponentsCarryTheirStoredOrdersLinksAndFileNames)
{
    TEstimateData data;
    // Any component missing from this map must have an empty index name, so every indexed
    // component has to be listed here.
    const std::map<QString, QString> indexes = {
        {"RatesTable", "RATE"},       {"AssyTable", "DESC"},        {"IPartsTable", "ASSYID"},
        {"ILaborTable", "ASSYID"},    {"CompanyTable", "NAME"},     {"CompanyTable2", "NAME"},
        {"ProjectsTable", "DESC"},    {"ProjectsTable2", "DESC"},   {"BidTable", "DESC"},
        {"IOtherTable", "BIDID"},     {"IProjectTable", "BIDID"},   {"HourssumTable", "RATE"},
        {"MatssumTable", "MATSDESC"}, {"LocssumTable", "MATSDESC"},
    };
    // Components absent from this map must have no master source; the value is the master's object
    // name.
    const std::map<QString, QString> masters = {
        {"IPartsTable", "AssySource"},
        {"ILaborTable", "AssySource"},
        {"IOtherTable", "BidSource"},
        {"IProjectTable", "BidSource"},
    };
    for (const TableEntry& entry : data.tables()) {
        const QString name = entry.component->name();
        SCOPED_TRACE(name.toStdString());
        const auto index = indexes.find(name);
        EXPECT_EQ(entry.component->indexName(), index == indexes.end() ? QString() : index->second);
        const auto master = masters.find(name);
        dataset::DataSource* source = entry.component->masterSource();
        EXPECT_EQ(source ? source->objectName() : QString(),
                  master == masters.end() ? QString() : master->second);
        // No component carries a filter after construction.
        EXPECT_TRUE(entry.component->filter().isEmpty());
    }
    // The spelling differs between components that share a file, for example "parts.dbf" beside
    // "iparts.DBF". Some names carry no extension, and DestinationTable has an empty name. Only
    // the components listed here are checked.
    const std::map<QString, QString> fileNames = {
        {"PartsTable", "parts.dbf"},
        {"PartsTable4", "parts.dbf"},
        {"RPartsTable", "rparts.dbf"},
        {"IPartsTable", "iparts.DBF"},
        {"ILaborTable2", "ilabor.DBF"},
        {"CompanyTable3", "company.DBF"},
        {"ProjectsTable", "projects.dbf"},
        {"ProjectsTable2", "projects.DBF"},
        {"ProjectsTable4", "projects.DBF"},
        {"RProjectTable", "Rproject.DBF"},
        {"EstimateTable", "estimate.dbf"},
        {"EstimateTable2", "estimate.DBF"},
        {"EstimateTableReference", "Rest.DBF"},
        {"RMyCompanyTable", "rmycomp"},
        {"WorkOrder2aTable", "wo2"},
        {"RWorkOrderTable", "rwo.DBF"},
        {"RBidFormatTable", "Rbidfrmt.dbf"},
        {"CWItemsTable", "items.DBF"},
        {"SourceTable", "joined.dbf"},
        {"DestinationTable", ""},
    };
    for (const auto& [component, file] : fileNames)
        EXPECT_EQ(data.table(component)->tableName(), file) << component.toStdString();
    EXPECT_TRUE(data.SourceTable.exclusive());
    EXPECT_TRUE(data.DestinationTable.exclusive());
    // SourceTable is on RestoreDatabase, a third database alongside the two used by the registry
    // entries.
    EXPECT_EQ(data.SourceTable.database(), &data.RestoreDatabase);
    EXPECT_EQ(data.RestoreDatabase.aliasName(), "CWDbRs");
    EXPECT_EQ(data.CostrelDatabase.aliasName(), "CWXData");
    EXPECT_EQ(data.ParametersDatabase.aliasName(), "CWUXData");
}

TEST(EstimateData, EveryDataSourceShowsItsComponent)
{
    TEstimateData data;
    const std::map<QString, QString> shown = {
        {"CompanySource", "CompanyTable"},
        {"ProjectsSource", "ProjectsTable"},
        {"EstimateSource", "EstimateTable"},
        {"PartsSource", "PartsTable"},
        {"LaborSource", "LaborTable"},
        {"RatesSource", "RatesTable"},
        {"AssySource", "AssyTable"},
        {"EstimatorSource", "EstimatorTable"},
        {"MyCompanySource", "MyCompanyTable"},
        {"BidSource", "BidTable"},
        {"OtherSource", "OtherTable"},
        {"BidFormatSource", "BidFormatTable"},
        {"WorkOrder1Source", "WorkOrder1Table"},
        {"WorkOrder2Source", "WorkOrder2Table"},
        {"ProjectsSource3", "ProjectsTable3"},
        {"EstimateSource5", "EstimateTable5"},
        {"CompanySource2", "CompanyTable2"},
        {"SortSource", "SortTable"},
        {"ESource", "ETable"},
        {"PartsSource2", "PartsTable2"},
        {"LaborSource2", "LaborTable2"},
        {"IPartsSource", "IPartsTable"},
        {"ILaborSource", "ILaborTable"},
        {"ParamsSource", "ParamsTable"},
        {"EstimateSource2", "EstimateTable2"},
        {"EstimateSource3", "EstimateTable3"},
        {"CompanySource3", "CompanyTable3"},
        {"ProjectsSource2", "ProjectsTable2"},
        {"OtherSource2", "OtherTable2"},
    };
    // Equal sizes plus a lookup for each source mean the map and dataSources() hold the same
    // names.
    ASSERT_EQ(data.dataSources().size(), shown.size());
    for (dataset::DataSource* source : data.dataSources()) {
        const auto expected = shown.find(source->objectName());
        ASSERT_NE(expected, shown.end()) << source->objectName().toStdString();
        EXPECT_EQ(source->dataSet(), data.table(expected->second)) << source->objectName().toStdString();
    }
}

TEST(EstimateData, HandlersInstalledAfterConstructionAreCalled)
{
    test::TempFolder folder;
    // The data database must exist in the folder before RatesTable can open.
    createDataDatabase(folder.path());
    TEstimateData data;
    data.CostrelDatabase.setFolder(folder.path());
    QStringList calls;
    // The handlers are assigned only after construction, yet they still fire on open. This means
    // the component reaches them when the event happens. Opening raises before-scroll first, then
    // after-scroll.
    data.RatesTableAfterScroll = [&](TableComponent& table) { calls << "after " + table.name(); };
    data.RatesTableBeforeScroll = [&](TableComponent& table) { calls << "before " + table.name(); };
    data.RatesTable.open();
    EXPECT_EQ(calls, (QStringList{"before RatesTable", "after RatesTable"}));
    // The handlers belong to the RatesTable member only, so RatesTable2 adds no calls.
    data.RatesTable2.open(); // another instance has no handlers
    EXPECT_EQ(calls.size(), 2);
}

class ProgramOptionsTest : public ::testing::Test {
protected:
    // The order matters: the database file is created before setFolder, and both happen before
    // ParamsTable opens. The table stays open for each test.
    ProgramOptionsTest()
    {
        createParametersDatabase(folder.path());
        data.ParametersDatabase.setFolder(folder.path());
        data.ParamsTable.open();
    }
    // A separate TableComponent on the same database and file name, so the options come from the
    // stored record.
    ProgramOptions reread()
    {
        TableComponent other;
        other.setDatabase(&data.ParametersDatabase);
        other.setTableName("params.dbf");
        other.open();
        return ProgramOptions::read(other);
    }

    // Members are destroyed in reverse order. Declaring folder before data makes the tables close
    // before the temporary folder goes away.
    test::TempFolder folder;
    TEstimateData data;
};

TEST_F(ProgramOptionsTest, FieldNamesAreThoseOfTheTableInStoredOrder)
{
    QStringList stored;
    // ProgramOptions::fieldNames() must match the schema's field names in stored order.
    for (const dbf::FieldDef& field : schemaFor(u"params.dbf").definition.fields)
        stored << QString::fromStdString(field.name);
    EXPECT_EQ(ProgramOptions::fieldNames(), stored);
}

TEST_F(ProgramOptionsTest, AFreshRecordReadsBlank)
{
    // createParametersDatabase leaves one blank record, and it reads back equal to
    // default-constructed options.
    EXPECT_EQ(ProgramOptions::read(data.ParamsTable), ProgramOptions{});
}

TEST_F(ProgramOptionsTest, WritesOnlyTheNamedFields)
{
    ProgramOptions first = ProgramOptions::read(data.ParamsTable);
    first.BUDIR = "/backups";
    // BUDIR is stored here so the later partial write can be shown to leave it alone.
    first.writeAll(data.ParamsTable);

    ProgramOptions exit = ProgramOptions::read(data.ParamsTable);
    exit.PAGE = 5;
    exit.CID = 1234;
    exit.COUNT2 = 99;
    exit.SUBTITLE1 = "Crew A";
    exit.RTS = true;
    exit.RIDATE1 = QDate(2024, 2, 29);
    exit.BUDIR = "/stale copy"; // not among the fields written
    // Only the listed names are posted. The in-memory BUDIR differs from the file, yet the file
    // keeps "/backups".
    exit.write(data.ParamsTable, {"PAGE", "CID", "COUNT2", "SUBTITLE1", "RTS", "RIDATE1"});

    ProgramOptions stored = reread();
    EXPECT_EQ(stored.PAGE, 5);
    EXPECT_EQ(stored.CID, 1234);
    EXPECT_EQ(stored.COUNT2, 99);
    EXPECT_EQ(stored.SUBTITLE1, "Crew A");
    EXPECT_TRUE(stored.RTS);
    EXPECT_EQ(stored.RIDATE1, QDate(2024, 2, 29));
    EXPECT_EQ(stored.BUDIR, "/backups");
}

TEST_F(ProgramOptionsTest, ABadWriteChangesNothing)
{
    ProgramOptions options;
    options.PAGE = 3;
    options.writeAll(data.ParamsTable);

    options.PAGE = 6;
    // write is all or nothing. An unknown field throws DataSetError even though PAGE comes first
    // in the list.
    EXPECT_THROW(options.write(data.ParamsTable, {"PAGE", "NOSUCHFIELD"}), dataset::DataSetError);
    options.SUBTITLE1 = QString(61, 'x'); // one more than the field holds
    // Unlike writeEach, write does not cut a text that is too long; it throws instead.
    EXPECT_ANY_THROW(options.write(data.ParamsTable, {"PAGE", "SUBTITLE1"}));

    // After both failures, no edit is left pending, PAGE still reads 3, and no record was
    // appended.
    EXPECT_FALSE(data.ParamsTable.isEditing());
    EXPECT_EQ(reread().PAGE, 3);
    EXPECT_EQ(data.ParamsTable.recordCount(), 1);
}

// The save at the close: a text longer than its field is cut to the field's size, and a value that
// still cannot be stored, or a field the table lacks, is named while every other field is written.
TEST_F(ProgramOptionsTest, WriteEachCutsLongTextsAndStoresAroundWhatItCannot)
{
    ProgramOptions options;
    options.PAGE = 3;
    options.CID = 12;
    options.writeAll(data.ParamsTable);

    options.PAGE = 7;
    options.CID = 1e15; // more digits than its N(11,0) holds
    options.SUBTITLE1 = QString(65, 'x');
    options.SUBTITLE2 = QString(60, 'y'); // exactly full
    options.WOTITLE = QString(101, 't');
    options.SMT = true;
    // writeEach handles each field on its own. The 65- and 101-character texts are cut to 60 and
    // 100, while the 60-character text fits as is. CID cannot be stored and NOSUCHFIELD does not
    // exist. Both are returned as "NAME: ..." entries in list order, while PAGE and SMT are still
    // written.
    const QStringList notStored = options.writeEach(
        data.ParamsTable, {"PAGE", "CID", "SUBTITLE1", "SUBTITLE2", "NOSUCHFIELD", "WOTITLE", "SMT"});

    ASSERT_EQ(notStored.size(), 2) << notStored.join('\n').toStdString();
    EXPECT_TRUE(notStored[0].startsWith("CID: ")) << notStored[0].toStdString();
    EXPECT_TRUE(notStored[1].startsWith("NOSUCHFIELD: ")) << notStored[1].toStdString();
    EXPECT_FALSE(data.ParamsTable.isEditing());
    const ProgramOptions stored = reread();
    EXPECT_EQ(stored.PAGE, 7);
    // The value that failed leaves the stored 12 in place.
    EXPECT_EQ(stored.CID, 12);
    EXPECT_EQ(stored.SUBTITLE1, QString(60, 'x'));
    EXPECT_EQ(stored.SUBTITLE2, QString(60, 'y'));
    EXPECT_EQ(stored.WOTITLE, QString(100, 't'));
    EXPECT_TRUE(stored.SMT);
    EXPECT_EQ(data.ParamsTable.recordCount(), 1);
}

TEST_F(ProgramOptionsTest, AnEmptyTableGetsItsRecordOnTheFirstWrite)
{
    data.ParamsTable.first();
    // Deleting the single record leaves the table empty, and reading an empty table still gives
    // default options.
    data.ParamsTable.deleteRecord();
    ASSERT_TRUE(data.ParamsTable.isEmpty());
    EXPECT_EQ(ProgramOptions::read(data.ParamsTable), ProgramOptions{});

    ProgramOptions options;
    options.SF6 = true;
    // write appends the missing record before posting SF6.
    options.write(data.ParamsTable, {"SF6"});
    EXPECT_TRUE(reread().SF6);
}

TEST(ProgramOptions, FieldsByName)
{
    ProgramOptions options;
    // setValue and value work on field names without any table.
    options.setValue("TAX", 2);
    // This rejected setValue throws DataSetError and leaves TAX at the 2 set before.
    EXPECT_THROW(options.setValue("USENAME", QString()), dataset::DataSetError);
    EXPECT_EQ(options.TAX, 2);
    EXPECT_EQ(options.value("TAX").toInt(), 2);
    // An unknown name in value() throws as well, rather than returning an empty variant.
    EXPECT_THROW(options.value("NOPE"), dataset::DataSetError);
}

} // namespace
} // namespace costrel::data
