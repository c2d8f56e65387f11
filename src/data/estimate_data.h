#pragma once

// The data module: the two database connections, every table component the program works with and
// the data sources that show them. One object for the whole run; it opens nothing by itself
// (database_open.h opens and closes the tables).
//
// Several components point at one table file. The first of each file is the working component that
// the main window's grid shows; the further instances serve look-ups, scans, new ids, reports and
// bulk work, so that this work never moves the grid's cursor or its filter. Every table but
// items.DBF also has an exclusive component on its empty reference copy in the parameters
// database, which the structure check and Smart restore use.

#include "platform/dataset/data_source.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace costrel::data {

// What a component is for.
enum class ComponentRole {
    Working,   // the instance the main window shows; its cursor is the current record of that kind
    Instance,  // a further cursor on the same file
    Reference, // exclusive, on the empty reference copy in the parameters database
    Transfer,  // no fixed file: re-pointed at run time by backup and restore (never checked)
};

// One table component with what the code that walks all of them needs to know.
struct TableEntry {
    dataset::TableComponent* component = nullptr;
    ComponentRole role = ComponentRole::Instance;
    // The schema file name (TableSchema::fileName) of the table whose structure the component
    // carries: "parts.DBF" for PartsTable and RPartsTable alike, "wo1" for RWorkOrderTable. Empty
    // for the transfer components.
    QString schemaFile;
    // The reference component of that table; nullptr for reference components themselves, for
    // CWItemsTable and for the transfer components.
    dataset::TableComponent* reference = nullptr;
    // The database the component is bound to (the restore database for SourceTable).
    dataset::Database* database = nullptr;
};

class TEstimateData : public QObject {
    Q_OBJECT
public:
    using Handler = dataset::TableComponent::Handler;

    explicit TEstimateData(QObject* parent = nullptr);
    ~TEstimateData() override;
    TEstimateData(const TEstimateData&) = delete;
    TEstimateData& operator=(const TEstimateData&) = delete;

    // Every table component (99), grouped by file: working component, further instances, then the
    // reference; the parameters tables follow the data tables; the transfer components come last.
    const std::vector<TableEntry>& tables() const { return tables_; }
    // Looks a component up by its name ("PartsTable3"); nullptr when there is none.
    dataset::TableComponent* table(QStringView name) const;
    const TableEntry* entryFor(const dataset::TableComponent& component) const;
    // Every data source (29).
    const std::vector<dataset::DataSource*>& dataSources() const { return sources_; }
    dataset::DataSource* dataSource(QStringView name) const;

    // Databases. Declared before the components, so that they outlive them.
    dataset::Database CostrelDatabase{QStringLiteral("costrel")};
    dataset::Database ParametersDatabase{QStringLiteral("Parameters")};
    // The restore folder (alias CWDbRs) that SourceTable reads from; no table of the store lives there.
    dataset::Database RestoreDatabase;

    // Data database.
    dataset::TableComponent RatesTable, RatesTable2, RRatesTable;
    dataset::TableComponent PartsTable, PartsTable2, PartsTable3, PartsTable4, RPartsTable;
    dataset::TableComponent LaborTable, LaborTable2, LaborTable3, LaborTable4, RLaborTable;
    dataset::TableComponent AssyTable, AssyTable2, RAssyTable;
    dataset::TableComponent IPartsTable, IPartsTable2, RIPartsTable;
    dataset::TableComponent ILaborTable, ILaborTable2, RILaborTable;
    dataset::TableComponent CompanyTable, CompanyTable2, CompanyTable3, RCompanyTable;
    dataset::TableComponent ProjectsTable, ProjectsTable2, ProjectsTable3, ProjectsTable4, RProjectTable;
    dataset::TableComponent EstimateTable, EstimateTable2, EstimateTable3, EstimateTable4, EstimateTable5,
        EstimateTable6, EstimateTableReference;
    dataset::TableComponent EstimatorTable, EstimatorTable2, REstimatorTable;
    dataset::TableComponent WorkOrder1Table, WorkOrder1aTable, WorkOrder2Table, WorkOrder2aTable,
        RWorkOrderTable;
    dataset::TableComponent MyCompanyTable, MyCompanyTable2, RMyCompanyTable;
    dataset::TableComponent BidTable, BidTable2, BidTable3, RBidTable;
    dataset::TableComponent OtherTable, OtherTable2, OtherTable3, OtherTable4, ROtherTable;
    dataset::TableComponent IOtherTable, IOtherTable2, RIOtherTable;
    dataset::TableComponent IProjectTable, IProjectTable2, RIProjectTable;
    dataset::TableComponent BidFormatTable, BidFormatTable2, BidFormatTable3, RBidFormatTable;
    dataset::TableComponent HourssumTable, RHourssumTable;
    dataset::TableComponent MatssumTable, RMatssumTable;
    dataset::TableComponent LocssumTable, RLocssumTable;
    dataset::TableComponent TaxesTable, RTaxesTable;
    dataset::TableComponent MarkupsTable, RMarkupsTable;
    dataset::TableComponent FieldsTable, RFieldsTable;
    dataset::TableComponent CostFieldsTable, CostFieldsTable2, RCostFieldsTable;
    // Parameters database.
    dataset::TableComponent ParamsTable, RParamsTable;
    dataset::TableComponent ETable, RETable;
    dataset::TableComponent QBSetupTable, RQBSetupTable;
    dataset::TableComponent SortTable, RSortTable;
    dataset::TableComponent CestTable, CestTable2, RCestTable;
    dataset::TableComponent CWItemsTable;
    // Without a fixed file: DestinationTable (data database, exclusive) is pointed at the live file
    // of a table being restored, SourceTable (restore database, default joined.dbf, exclusive) at
    // the restored file; DataSourceTable and DataTargetTable are never opened.
    dataset::TableComponent DestinationTable, SourceTable, DataSourceTable, DataTargetTable;

    // Data sources. Declared after the components they show.
    dataset::DataSource CompanySource, ProjectsSource, EstimateSource, PartsSource, LaborSource, RatesSource,
        AssySource, EstimatorSource, MyCompanySource, BidSource, OtherSource, BidFormatSource,
        WorkOrder1Source, WorkOrder2Source, ProjectsSource3, EstimateSource5, CompanySource2, SortSource,
        ESource, PartsSource2, LaborSource2, IPartsSource, ILaborSource, ParamsSource, EstimateSource2,
        EstimateSource3, CompanySource3, ProjectsSource2, OtherSource2;

    // Event handlers. The components call these while they are set; empty ones do nothing.
    // Calculated fields.
    Handler PartsTableCalcFields, PartsTable2CalcFields, LaborTableCalcFields, LaborTable2CalcFields,
        ProjectsTableCalcFields, EstimateTableCalcFields, OtherTableCalcFields;
    // Scroll pairs.
    Handler PartsTableBeforeScroll, PartsTableAfterScroll;
    Handler PartsTable2BeforeScroll, PartsTable2AfterScroll;
    Handler LaborTableBeforeScroll, LaborTableAfterScroll;
    Handler LaborTable2BeforeScroll, LaborTable2AfterScroll;
    Handler RatesTableBeforeScroll, RatesTableAfterScroll;
    Handler AssyTableBeforeScroll, AssyTableAfterScroll;
    Handler CompanyTableBeforeScroll, CompanyTableAfterScroll;
    Handler ProjectsTableBeforeScroll, ProjectsTableAfterScroll;
    Handler EstimateTableBeforeScroll, EstimateTableAfterScroll;
    Handler EstimatorTableBeforeScroll, EstimatorTableAfterScroll;
    Handler BidTableBeforeScroll, BidTableAfterScroll;
    Handler OtherTableBeforeScroll, OtherTableAfterScroll;
    Handler BidFormatTableBeforeScroll, BidFormatTableAfterScroll;

private:
    // The constructor's steps: the table components by subsystem, their orders, sources and handlers.
    void bindCatalogTables();
    void bindEstimateTables();
    void bindBidTables();
    void bindSettingsTables();
    void setStoredOrders();
    void bindSources();
    void bindDetailsAndHandlers();
    void bindTable(dataset::TableComponent& component, const QString& name, ComponentRole role,
                   dataset::Database* database, const QString& fileName, const QString& schemaFile,
                   dataset::TableComponent* reference);
    void bindSource(dataset::DataSource& source, const QString& name, dataset::TableComponent& table);
    void bindHandlers(dataset::TableComponent& component, Handler* calcFields, Handler* beforeScroll,
                      Handler* afterScroll);

    std::vector<TableEntry> tables_;
    std::vector<dataset::DataSource*> sources_;
};

} // namespace costrel::data
