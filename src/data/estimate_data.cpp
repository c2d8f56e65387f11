/*
 * Builds the data module's fixed wiring: it names the three database aliases and then, in a set
 * order, binds every table component (its name, role, database, file and reference) and records
 * each one in tables_. After that it sets stored index orders and caption fields, points each data
 * source at its table (recorded in sources_), links the detail tables to their masters and
 * installs forwarding hooks for the event handlers. The order of the bind calls is the order of
 * tables() and dataSources(). The name and pointer look-ups walk these vectors. The destructor
 * closes the databases first and only then unhooks the details, before members start being
 * destroyed.
 */
#include "data/estimate_data.h"

namespace costrel::data {

namespace {

// Alias names the three databases carry from construction; nothing here opens them, so the aliases
// only take effect when the tables are opened elsewhere.
const QString dataAlias = QStringLiteral("CWXData");
const QString parametersAlias = QStringLiteral("CWUXData");
const QString restoreAlias = QStringLiteral("CWDbRs");

} // namespace

// Binds a component under its own name, so that the list and the names can never disagree.
#define COSTREL_TABLE(component, role, database, file, schema, reference)                                    \
    bindTable(component, QStringLiteral(#component), ComponentRole::role, database, QStringLiteral(file),    \
              QStringLiteral(schema), reference)
// #source turns the member name into text, so CompanySource is given the object name
// "CompanySource", which is the string dataSource() matches.
#define COSTREL_SOURCE(source, table) bindSource(source, QStringLiteral(#source), table)

// Every step only configures components, and none of them opens a file, so constructing the module
// does not touch the disk through the tables.
TEstimateData::TEstimateData(QObject* parent) : QObject(parent)
{
    CostrelDatabase.setAliasName(dataAlias);
    ParametersDatabase.setAliasName(parametersAlias);
    RestoreDatabase.setAliasName(restoreAlias);

    // The file names are kept as the components always carried them; case is not significant.
    bindCatalogTables();
    // Each bind group records its files in the same way: the working component first, then the
    // instances, then the reference. tables() relies on this order to come out grouped by file.
    bindEstimateTables();
    bindBidTables();
    bindSettingsTables();
    // Stored orders and caption fields are set after binding, so they land on components that
    // already carry their file name.
    setStoredOrders();
    setCaptionFields();
    // bindSources must run before bindDetailsAndHandlers, because the latter hands AssySource and
    // BidSource to the detail tables as masters; by then those sources already show AssyTable and
    // BidTable.
    bindSources();
    bindDetailsAndHandlers();
}

// Catalog files: each working component and its instances sit on the data database, and each
// reference sits on the parameters database with its own r-prefixed file but the same schema file
// name.
void TEstimateData::bindCatalogTables()
{
    dataset::Database* data = &CostrelDatabase;
    dataset::Database* parameters = &ParametersDatabase;
    // The last argument is the reference whose structure this component is checked against; here
    // RatesTable and RatesTable2 both point at RRatesTable.
    COSTREL_TABLE(RatesTable, Working, data, "rates.DBF", "rates.DBF", &RRatesTable);
    COSTREL_TABLE(RatesTable2, Instance, data, "rates.DBF", "rates.DBF", &RRatesTable);
    // Reference entries pass nullptr as their own reference; bindTable makes them exclusive
    // because of their Reference role.
    COSTREL_TABLE(RRatesTable, Reference, parameters, "rrates.DBF", "rates.DBF", nullptr);

    // The file is "parts.dbf" but the schema name is "parts.DBF"; the constructor's note that case
    // is not significant covers this.
    COSTREL_TABLE(PartsTable, Working, data, "parts.dbf", "parts.DBF", &RPartsTable);
    COSTREL_TABLE(PartsTable2, Instance, data, "parts.dbf", "parts.DBF", &RPartsTable);
    COSTREL_TABLE(PartsTable3, Instance, data, "parts.dbf", "parts.DBF", &RPartsTable);
    COSTREL_TABLE(PartsTable4, Instance, data, "parts.dbf", "parts.DBF", &RPartsTable);
    COSTREL_TABLE(RPartsTable, Reference, parameters, "rparts.dbf", "parts.DBF", nullptr);

    COSTREL_TABLE(LaborTable, Working, data, "labor.dbf", "labor.dbf", &RLaborTable);
    COSTREL_TABLE(LaborTable2, Instance, data, "labor.dbf", "labor.dbf", &RLaborTable);
    COSTREL_TABLE(LaborTable3, Instance, data, "labor.dbf", "labor.dbf", &RLaborTable);
    COSTREL_TABLE(LaborTable4, Instance, data, "labor.dbf", "labor.dbf", &RLaborTable);
    COSTREL_TABLE(RLaborTable, Reference, parameters, "rlabor.dbf", "labor.dbf", nullptr);

    COSTREL_TABLE(AssyTable, Working, data, "assy.DBF", "assy.DBF", &RAssyTable);
    COSTREL_TABLE(AssyTable2, Instance, data, "assy.DBF", "assy.DBF", &RAssyTable);
    COSTREL_TABLE(RAssyTable, Reference, parameters, "rassy.dbf", "assy.DBF", nullptr);

    COSTREL_TABLE(IPartsTable, Working, data, "iparts.DBF", "iparts.dbf", &RIPartsTable);
    COSTREL_TABLE(IPartsTable2, Instance, data, "iparts.DBF", "iparts.dbf", &RIPartsTable);
    COSTREL_TABLE(RIPartsTable, Reference, parameters, "riparts.DBF", "iparts.dbf", nullptr);

    COSTREL_TABLE(ILaborTable, Working, data, "ilabor.DBF", "ilabor.dbf", &RILaborTable);
    COSTREL_TABLE(ILaborTable2, Instance, data, "ilabor.DBF", "ilabor.dbf", &RILaborTable);
    COSTREL_TABLE(RILaborTable, Reference, parameters, "rilabor.DBF", "ilabor.dbf", nullptr);
}

// Binds the estimate files in the same layout as the catalog files; each schema name is the data
// file's name, whatever case that file is bound with.
void TEstimateData::bindEstimateTables()
{
    dataset::Database* data = &CostrelDatabase;
    dataset::Database* parameters = &ParametersDatabase;
    COSTREL_TABLE(CompanyTable, Working, data, "company.DBF", "company.dbf", &RCompanyTable);
    COSTREL_TABLE(CompanyTable2, Instance, data, "company.DBF", "company.dbf", &RCompanyTable);
    COSTREL_TABLE(CompanyTable3, Instance, data, "company.DBF", "company.dbf", &RCompanyTable);
    COSTREL_TABLE(RCompanyTable, Reference, parameters, "rcompany.dbf", "company.dbf", nullptr);

    // Only ProjectsTable is bound with the lower-case "projects.dbf"; its instances use
    // "projects.DBF".
    COSTREL_TABLE(ProjectsTable, Working, data, "projects.dbf", "projects.dbf", &RProjectTable);
    COSTREL_TABLE(ProjectsTable2, Instance, data, "projects.DBF", "projects.dbf", &RProjectTable);
    COSTREL_TABLE(ProjectsTable3, Instance, data, "projects.DBF", "projects.dbf", &RProjectTable);
    COSTREL_TABLE(ProjectsTable4, Instance, data, "projects.DBF", "projects.dbf", &RProjectTable);
    COSTREL_TABLE(RProjectTable, Reference, parameters, "Rproject.DBF", "projects.dbf", nullptr);

    COSTREL_TABLE(EstimateTable, Working, data, "estimate.dbf", "estimate.dbf", &EstimateTableReference);
    COSTREL_TABLE(EstimateTable2, Instance, data, "estimate.DBF", "estimate.dbf", &EstimateTableReference);
    COSTREL_TABLE(EstimateTable3, Instance, data, "estimate.dbf", "estimate.dbf", &EstimateTableReference);
    COSTREL_TABLE(EstimateTable4, Instance, data, "estimate.dbf", "estimate.dbf", &EstimateTableReference);
    COSTREL_TABLE(EstimateTable5, Instance, data, "estimate.dbf", "estimate.dbf", &EstimateTableReference);
    COSTREL_TABLE(EstimateTable6, Instance, data, "estimate.dbf", "estimate.dbf", &EstimateTableReference);
    // This reference breaks the R prefix pattern: it is named EstimateTableReference, and the
    // working and instance components refer to it by that name.
    COSTREL_TABLE(EstimateTableReference, Reference, parameters, "Rest.DBF", "estimate.dbf", nullptr);

    COSTREL_TABLE(EstimatorTable, Working, data, "estnames.dbf", "estnames.dbf", &REstimatorTable);
    COSTREL_TABLE(EstimatorTable2, Instance, data, "estnames.dbf", "estnames.dbf", &REstimatorTable);
    COSTREL_TABLE(REstimatorTable, Reference, parameters, "restnames.dbf", "estnames.dbf", nullptr);

    // wo1 and wo2 share one layout and so one reference.
    COSTREL_TABLE(WorkOrder1Table, Working, data, "wo1", "wo1", &RWorkOrderTable);
    COSTREL_TABLE(WorkOrder1aTable, Instance, data, "wo1", "wo1", &RWorkOrderTable);
    // wo2 gets a working component of its own, so both note files have a grid cursor, yet both
    // still refer to RWorkOrderTable.
    COSTREL_TABLE(WorkOrder2Table, Working, data, "wo2", "wo2", &RWorkOrderTable);
    COSTREL_TABLE(WorkOrder2aTable, Instance, data, "wo2", "wo2", &RWorkOrderTable);
    // Its schema name is "wo1" even though it also serves wo2, so code that walks by schema name
    // finds it under wo1 only.
    COSTREL_TABLE(RWorkOrderTable, Reference, parameters, "rwo.DBF", "wo1", nullptr);
}

// Bid files, then the single-cursor summary and sync files; those have only a working component
// and a reference.
void TEstimateData::bindBidTables()
{
    dataset::Database* data = &CostrelDatabase;
    dataset::Database* parameters = &ParametersDatabase;
    COSTREL_TABLE(MyCompanyTable, Working, data, "mycomp.dbf", "mycomp.dbf", &RMyCompanyTable);
    COSTREL_TABLE(MyCompanyTable2, Instance, data, "mycomp.dbf", "mycomp.dbf", &RMyCompanyTable);
    COSTREL_TABLE(RMyCompanyTable, Reference, parameters, "rmycomp", "mycomp.dbf", nullptr);

    COSTREL_TABLE(BidTable, Working, data, "bid.dbf", "bid.dbf", &RBidTable);
    COSTREL_TABLE(BidTable2, Instance, data, "bid.dbf", "bid.dbf", &RBidTable);
    COSTREL_TABLE(BidTable3, Instance, data, "bid.dbf", "bid.dbf", &RBidTable);
    COSTREL_TABLE(RBidTable, Reference, parameters, "rbid.DBF", "bid.dbf", nullptr);

    COSTREL_TABLE(OtherTable, Working, data, "other.DBF", "other.DBF", &ROtherTable);
    COSTREL_TABLE(OtherTable2, Instance, data, "other.DBF", "other.DBF", &ROtherTable);
    COSTREL_TABLE(OtherTable3, Instance, data, "other.DBF", "other.DBF", &ROtherTable);
    COSTREL_TABLE(OtherTable4, Instance, data, "other.DBF", "other.DBF", &ROtherTable);
    COSTREL_TABLE(ROtherTable, Reference, parameters, "rother.DBF", "other.DBF", nullptr);

    COSTREL_TABLE(IOtherTable, Working, data, "iother.DBF", "iother.DBF", &RIOtherTable);
    COSTREL_TABLE(IOtherTable2, Instance, data, "iother.DBF", "iother.DBF", &RIOtherTable);
    COSTREL_TABLE(RIOtherTable, Reference, parameters, "riother.DBF", "iother.DBF", nullptr);

    COSTREL_TABLE(IProjectTable, Working, data, "iproj.dbf", "iproj.dbf", &RIProjectTable);
    COSTREL_TABLE(IProjectTable2, Instance, data, "iproj.dbf", "iproj.dbf", &RIProjectTable);
    COSTREL_TABLE(RIProjectTable, Reference, parameters, "riproj.dbf", "iproj.dbf", nullptr);

    COSTREL_TABLE(BidFormatTable, Working, data, "bidfrmt.dbf", "bidfrmt.dbf", &RBidFormatTable);
    COSTREL_TABLE(BidFormatTable2, Instance, data, "bidfrmt.dbf", "bidfrmt.dbf", &RBidFormatTable);
    COSTREL_TABLE(BidFormatTable3, Instance, data, "bidfrmt.dbf", "bidfrmt.dbf", &RBidFormatTable);
    COSTREL_TABLE(RBidFormatTable, Reference, parameters, "Rbidfrmt.dbf", "bidfrmt.dbf", nullptr);

    // From here on, most files get only a working component and its reference. cfields.DBF also
    // gets CostFieldsTable2.
    COSTREL_TABLE(HourssumTable, Working, data, "hourssum.DBF", "hourssum.DBF", &RHourssumTable);
    COSTREL_TABLE(RHourssumTable, Reference, parameters, "rhourssum.DBF", "hourssum.DBF", nullptr);
    COSTREL_TABLE(MatssumTable, Working, data, "matssum.DBF", "matssum.DBF", &RMatssumTable);
    COSTREL_TABLE(RMatssumTable, Reference, parameters, "rmatssum.DBF", "matssum.DBF", nullptr);
    COSTREL_TABLE(LocssumTable, Working, data, "locssum.DBF", "locssum.DBF", &RLocssumTable);
    COSTREL_TABLE(RLocssumTable, Reference, parameters, "rlocssum.dbf", "locssum.DBF", nullptr);
    COSTREL_TABLE(TaxesTable, Working, data, "taxes.DBF", "taxes.DBF", &RTaxesTable);
    COSTREL_TABLE(RTaxesTable, Reference, parameters, "rtaxes.DBF", "taxes.DBF", nullptr);
    COSTREL_TABLE(MarkupsTable, Working, data, "markups.DBF", "markups.DBF", &RMarkupsTable);
    COSTREL_TABLE(RMarkupsTable, Reference, parameters, "rmarkups.DBF", "markups.DBF", nullptr);
    COSTREL_TABLE(FieldsTable, Working, data, "fields.dbf", "fields.dbf", &RFieldsTable);
    COSTREL_TABLE(RFieldsTable, Reference, parameters, "rfields.dbf", "fields.dbf", nullptr);
    COSTREL_TABLE(CostFieldsTable, Working, data, "cfields.DBF", "cfields.DBF", &RCostFieldsTable);
    COSTREL_TABLE(CostFieldsTable2, Instance, data, "cfields.DBF", "cfields.DBF", &RCostFieldsTable);
    COSTREL_TABLE(RCostFieldsTable, Reference, parameters, "rcfields.DBF", "cfields.DBF", nullptr);
}

// Binds the parameters files: both the working and the reference components sit on the parameters
// database. Then come the four transfer components, which are last in tables().
void TEstimateData::bindSettingsTables()
{
    dataset::Database* data = &CostrelDatabase;
    dataset::Database* parameters = &ParametersDatabase;
    COSTREL_TABLE(ParamsTable, Working, parameters, "params.dbf", "params.dbf", &RParamsTable);
    COSTREL_TABLE(RParamsTable, Reference, parameters, "rparams.DBF", "params.dbf", nullptr);
    COSTREL_TABLE(ETable, Working, parameters, "eparams.dbf", "eparams.dbf", &RETable);
    COSTREL_TABLE(RETable, Reference, parameters, "reparams.dbf", "eparams.dbf", nullptr);
    COSTREL_TABLE(QBSetupTable, Working, parameters, "qbsetup.dbf", "qbsetup.dbf", &RQBSetupTable);
    COSTREL_TABLE(RQBSetupTable, Reference, parameters, "rqbsetup.dbf", "qbsetup.dbf", nullptr);
    COSTREL_TABLE(SortTable, Working, parameters, "sorts.DBF", "sorts.DBF", &RSortTable);
    COSTREL_TABLE(RSortTable, Reference, parameters, "rsorts.DBF", "sorts.DBF", nullptr);
    COSTREL_TABLE(CestTable, Working, parameters, "cest.DBF", "cest.DBF", &RCestTable);
    COSTREL_TABLE(CestTable2, Instance, parameters, "cest.DBF", "cest.DBF", &RCestTable);
    COSTREL_TABLE(RCestTable, Reference, parameters, "rcest.DBF", "cest.DBF", nullptr);
    // CWItemsTable is a working component with no reference, so its entry's reference stays
    // nullptr.
    COSTREL_TABLE(CWItemsTable, Working, parameters, "items.DBF", "items.DBF", nullptr);

    // Transfer components get an empty file and an empty schema name. Of the four, only
    // SourceTable is given a default file, and it is bound to RestoreDatabase rather than the data
    // database.
    COSTREL_TABLE(DestinationTable, Transfer, data, "", "", nullptr);
    COSTREL_TABLE(SourceTable, Transfer, &RestoreDatabase, "joined.dbf", "", nullptr);
    COSTREL_TABLE(DataSourceTable, Transfer, data, "", "", nullptr);
    COSTREL_TABLE(DataTargetTable, Transfer, data, "", "", nullptr);
    // Exclusive mode is set after bindTable, because bindTable writes exclusive as false for every
    // role except Reference; setting it any earlier would be overwritten.
    DestinationTable.setExclusive(true);
    SourceTable.setExclusive(true);
}

// Only the listed working components get a stored index. The ASSYID and BIDID indexes on the
// detail tables match the link fields given to setMasterSource in bindDetailsAndHandlers.
void TEstimateData::setStoredOrders()
{
    RatesTable.setIndexName(QStringLiteral("RATE"));
    AssyTable.setIndexName(QStringLiteral("DESC"));
    IPartsTable.setIndexName(QStringLiteral("ASSYID"));
    ILaborTable.setIndexName(QStringLiteral("ASSYID"));
    CompanyTable.setIndexName(QStringLiteral("NAME"));
    CompanyTable2.setIndexName(QStringLiteral("NAME"));
    ProjectsTable.setIndexName(QStringLiteral("DESC"));
    ProjectsTable2.setIndexName(QStringLiteral("DESC"));
    BidTable.setIndexName(QStringLiteral("DESC"));
    IOtherTable.setIndexName(QStringLiteral("BIDID"));
    IProjectTable.setIndexName(QStringLiteral("BIDID"));
    HourssumTable.setIndexName(QStringLiteral("RATE"));
    MatssumTable.setIndexName(QStringLiteral("MATSDESC"));
    LocssumTable.setIndexName(QStringLiteral("MATSDESC"));
}

// Only working components get a caption field, and each one's name is given exactly once across
// the three groups.
void TEstimateData::setCaptionFields()
{
    const QString code = QStringLiteral("CODE"), desc = QStringLiteral("DESC"), name = QStringLiteral("NAME");
    for (dataset::TableComponent* t : {&PartsTable, &LaborTable, &EstimateTable})
        t->setCaptionField(code);
    for (dataset::TableComponent* t : {&RatesTable, &AssyTable, &ProjectsTable, &BidTable, &OtherTable})
        t->setCaptionField(desc);
    for (dataset::TableComponent* t : {&CompanyTable, &EstimatorTable})
        t->setCaptionField(name);
}

// Twenty-nine sources; this call order is the order of dataSources(). Most show working
// components, and the numbered ones show a specific further instance.
void TEstimateData::bindSources()
{
    COSTREL_SOURCE(CompanySource, CompanyTable);
    COSTREL_SOURCE(ProjectsSource, ProjectsTable);
    COSTREL_SOURCE(EstimateSource, EstimateTable);
    COSTREL_SOURCE(PartsSource, PartsTable);
    COSTREL_SOURCE(LaborSource, LaborTable);
    COSTREL_SOURCE(RatesSource, RatesTable);
    COSTREL_SOURCE(AssySource, AssyTable);
    COSTREL_SOURCE(EstimatorSource, EstimatorTable);
    COSTREL_SOURCE(MyCompanySource, MyCompanyTable);
    COSTREL_SOURCE(BidSource, BidTable);
    COSTREL_SOURCE(OtherSource, OtherTable);
    COSTREL_SOURCE(BidFormatSource, BidFormatTable);
    COSTREL_SOURCE(WorkOrder1Source, WorkOrder1Table);
    COSTREL_SOURCE(WorkOrder2Source, WorkOrder2Table);
    COSTREL_SOURCE(ProjectsSource3, ProjectsTable3);
    COSTREL_SOURCE(EstimateSource5, EstimateTable5);
    COSTREL_SOURCE(CompanySource2, CompanyTable2);
    COSTREL_SOURCE(SortSource, SortTable);
    COSTREL_SOURCE(ESource, ETable);
    COSTREL_SOURCE(PartsSource2, PartsTable2);
    COSTREL_SOURCE(LaborSource2, LaborTable2);
    COSTREL_SOURCE(IPartsSource, IPartsTable);
    COSTREL_SOURCE(ILaborSource, ILaborTable);
    COSTREL_SOURCE(ParamsSource, ParamsTable);
    COSTREL_SOURCE(EstimateSource2, EstimateTable2);
    COSTREL_SOURCE(EstimateSource3, EstimateTable3);
    COSTREL_SOURCE(CompanySource3, CompanyTable3);
    COSTREL_SOURCE(ProjectsSource2, ProjectsTable2);
    COSTREL_SOURCE(OtherSource2, OtherTable2);
}

void TEstimateData::bindDetailsAndHandlers()
{
    // The assembly lines follow the assembly grid, the bid links follow the bid grid.
    IPartsTable.setMasterSource(&AssySource, QStringLiteral("ASSYID"));
    ILaborTable.setMasterSource(&AssySource, QStringLiteral("ASSYID"));
    IOtherTable.setMasterSource(&BidSource, QStringLiteral("BIDID"));
    IProjectTable.setMasterSource(&BidSource, QStringLiteral("BIDID"));

    // A calculated-field hook is installed only where a handler member is passed; RatesTable,
    // AssyTable and the others passing nullptr get none. Scroll hooks are installed for every
    // table listed here.
    bindHandlers(PartsTable, &PartsTableCalcFields, &PartsTableBeforeScroll, &PartsTableAfterScroll);
    bindHandlers(PartsTable2, &PartsTable2CalcFields, &PartsTable2BeforeScroll, &PartsTable2AfterScroll);
    bindHandlers(LaborTable, &LaborTableCalcFields, &LaborTableBeforeScroll, &LaborTableAfterScroll);
    bindHandlers(LaborTable2, &LaborTable2CalcFields, &LaborTable2BeforeScroll, &LaborTable2AfterScroll);
    bindHandlers(RatesTable, nullptr, &RatesTableBeforeScroll, &RatesTableAfterScroll);
    bindHandlers(AssyTable, nullptr, &AssyTableBeforeScroll, &AssyTableAfterScroll);
    bindHandlers(CompanyTable, nullptr, &CompanyTableBeforeScroll, &CompanyTableAfterScroll);
    bindHandlers(ProjectsTable, &ProjectsTableCalcFields, &ProjectsTableBeforeScroll,
                 &ProjectsTableAfterScroll);
    bindHandlers(EstimateTable, &EstimateTableCalcFields, &EstimateTableBeforeScroll,
                 &EstimateTableAfterScroll);
    bindHandlers(EstimatorTable, nullptr, &EstimatorTableBeforeScroll, &EstimatorTableAfterScroll);
    bindHandlers(BidTable, nullptr, &BidTableBeforeScroll, &BidTableAfterScroll);
    bindHandlers(OtherTable, &OtherTableCalcFields, &OtherTableBeforeScroll, &OtherTableAfterScroll);
    bindHandlers(BidFormatTable, nullptr, &BidFormatTableBeforeScroll, &BidFormatTableAfterScroll);
}

#undef COSTREL_TABLE
#undef COSTREL_SOURCE

// Runs before any member is destroyed; the members then go in reverse declaration order, so the
// data sources are destroyed before the table components.
TEstimateData::~TEstimateData()
{
    // Close before the data sources go, so that no detail table hears from a master being torn down.
    CostrelDatabase.close();
    ParametersDatabase.close();
    RestoreDatabase.close();
    // Detaching here keeps the detail tables from holding master pointers into AssySource and
    // BidSource, which are destroyed before the components themselves.
    for (dataset::TableComponent* detail : {&IPartsTable, &ILaborTable, &IOtherTable, &IProjectTable})
        detail->setMasterSource(nullptr, {});
}

// Records one component. For example, RPartsTable gets the object name "RPartsTable", the
// parameters database and the file "rparts.dbf", is made exclusive, and is stored as {RPartsTable,
// Reference, "parts.DBF", nullptr, &ParametersDatabase}.
void TEstimateData::bindTable(dataset::TableComponent& component, const QString& name, ComponentRole role,
                              dataset::Database* database, const QString& fileName, const QString& schemaFile,
                              dataset::TableComponent* reference)
{
    component.setObjectName(name);
    component.setDatabase(database);
    component.setTableName(fileName);
    // This sets exclusive to false for every non-Reference role, which is why later exclusive
    // settings must come after this call.
    component.setExclusive(role == ComponentRole::Reference);
    tables_.push_back({&component, role, schemaFile, reference, database});
}

// Gives the source its name, points it at the table, and appends it to sources_ in call order.
void TEstimateData::bindSource(dataset::DataSource& source, const QString& name,
                               dataset::TableComponent& table)
{
    source.setObjectName(name);
    source.setDataSet(&table);
    sources_.push_back(&source);
}

// Each lambda keeps a pointer to a Handler member of this object and reads it at call time. A
// handler assigned after construction therefore takes effect, and the hooks stay valid only while
// this object lives.
void TEstimateData::bindHandlers(dataset::TableComponent& component, Handler* calcFields,
                                 Handler* beforeScroll, Handler* afterScroll)
{
    // Through the members, so that handlers installed later take effect without re-binding.
    if (calcFields)
        component.setOnCalcFields([calcFields](dataset::TableComponent& table) {
            // An empty handler is skipped, so a component can fire the event before any handler
            // has been set.
            if (*calcFields)
                (*calcFields)(table);
        });
    component.setBeforeScroll([beforeScroll](dataset::TableComponent& table) {
        if (*beforeScroll)
            (*beforeScroll)(table);
    });
    component.setAfterScroll([afterScroll](dataset::TableComponent& table) {
        if (*afterScroll)
            (*afterScroll)(table);
    });
}

// Linear search by object name, returning the first match. Names come from the member names, so
// each name occurs once.
dataset::TableComponent* TEstimateData::table(QStringView name) const
{
    for (const TableEntry& entry : tables_)
        if (entry.component->objectName() == name)
            return entry.component;
    return nullptr;
}

// Matches on the component's address rather than its name, so it finds only components bound
// through bindTable; any other component yields nullptr.
const TableEntry* TEstimateData::entryFor(const dataset::TableComponent& component) const
{
    for (const TableEntry& entry : tables_)
        if (entry.component == &component)
            return &entry;
    return nullptr;
}

// Linear search over sources_ by the object name that COSTREL_SOURCE set; an unknown name yields
// nullptr.
dataset::DataSource* TEstimateData::dataSource(QStringView name) const
{
    for (dataset::DataSource* source : sources_)
        if (source->objectName() == name)
            return source;
    return nullptr;
}

} // namespace costrel::data
