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

    // Data database. Each file's components are listed above its first one; what each serves is said
    // above its declaration. "Bulk work" is the passes over every record of the file among those of
    // import, Smart restore, emptying, pack, stamping and cloud sync; "change-list flush" is the
    // stamping of noted changes (ChangeTracking). The reference components (R...) are exclusive, on
    // the empty copy in the parameters database, for the structure check and upgrade and the layout
    // Smart restore reads. A walk that must see every record a component appended uses a cursor of
    // its own or the file itself, never a component another user may have filtered.

    // rates.DBF: RatesTable, RatesTable2; reference RRatesTable.
    // The labor rate grid of the Labor tab, in RATE order (RatesSource), and its scroll pair.
    dataset::TableComponent RatesTable;
    // Rates by RATEID: the rate shown with each labor item (calculated field), new RATEID, the rates of
    // an estimate's refresh, of labor or an assembly put into an estimate and of the bid sums, the
    // change-list flush and bulk work.
    dataset::TableComponent RatesTable2;
    dataset::TableComponent RRatesTable; // the empty copy rrates.DBF

    // parts.dbf: PartsTable, PartsTable2, PartsTable3, PartsTable4; reference RPartsTable.
    // The parts grid of the Parts and materials tab (PartsSource): its edits, scroll pair and calculated
    // fields.
    dataset::TableComponent PartsTable;
    // The parts read when an assembly is put into an estimate; calculated field cBasis by slot name.
    dataset::TableComponent PartsTable2;
    // Parts by PARTID: new ids, find, the vendor pick list, estimate refresh from the catalog, the
    // QuickBooks item import, soft-deleted records for reuse, the change-list flush.
    dataset::TableComponent PartsTable3;
    // Bulk work: catalog and assembly-pair import, restore, emptying, pack, sync.
    dataset::TableComponent PartsTable4;
    dataset::TableComponent RPartsTable; // the empty copy rparts.dbf

    // labor.dbf: LaborTable, LaborTable2, LaborTable3, LaborTable4; reference RLaborTable.
    // The labor item grid of the Labor tab (LaborSource): its edits, scroll pair and calculated fields.
    dataset::TableComponent LaborTable;
    // The labor items read when an assembly is put into an estimate; calculated field cRate.
    dataset::TableComponent LaborTable2;
    // Labor items by LABORID: new ids, find, the SUBC pick list, the rate-in-use test,
    // estimate refresh from the catalog, bid sums, the change-list flush.
    dataset::TableComponent LaborTable3;
    // Bulk work: catalog and assembly-pair import, restore, emptying, pack, sync.
    dataset::TableComponent LaborTable4;
    dataset::TableComponent RLaborTable; // the empty copy rlabor.dbf

    // assy.DBF: AssyTable, AssyTable2; reference RAssyTable.
    // The assembly grids of both catalog tabs, in DESC order (AssySource, the master of IPartsTable
    // and ILaborTable).
    dataset::TableComponent AssyTable;
    // All assemblies: new ASSYID, duplicate, delete, removing empty ones, find assembly, QuickBooks
    // import, the change-list flush and bulk work.
    dataset::TableComponent AssyTable2;
    dataset::TableComponent RAssyTable; // the empty copy rassy.dbf

    // iparts.DBF: IPartsTable, IPartsTable2; reference RIPartsTable.
    // The part lines of the current assembly (detail of AssySource on ASSYID), shown beside it.
    dataset::TableComponent IPartsTable;
    // All part lines of all assemblies: the part-in-assembly delete guard, delete cascades and line
    // edits, assembly insertion into an estimate, QuickBooks import, bulk work.
    dataset::TableComponent IPartsTable2;
    dataset::TableComponent RIPartsTable; // the empty copy riparts.DBF

    // ilabor.DBF: ILaborTable, ILaborTable2; reference RILaborTable.
    // The labor lines of the current assembly (detail of AssySource on ASSYID), shown beside it.
    dataset::TableComponent ILaborTable;
    // All labor lines of all assemblies: the labor-in-assembly delete guard, delete cascades and line
    // edits, assembly insertion into an estimate, bulk work.
    dataset::TableComponent ILaborTable2;
    dataset::TableComponent RILaborTable; // the empty copy rilabor.DBF

    // company.DBF: CompanyTable, CompanyTable2, CompanyTable3; reference RCompanyTable.
    // The current customer: the customer grids of the Customers and Estimate tabs and of the clone
    // dialog's source side, in NAME order (CompanySource), and its scroll pair.
    dataset::TableComponent CompanyTable;
    // All customers in NAME order: counts, find, new CID, marking inactive, the clone dialog's target
    // list (CompanySource2), the cCustomer look-up, QuickBooks merge, customer import, the
    // change-list flush and bulk work.
    dataset::TableComponent CompanyTable2;
    // The customers the estimate update walks; restore and the pack's trim of NAME.
    dataset::TableComponent CompanyTable3;
    dataset::TableComponent RCompanyTable; // the empty copy rcompany.dbf

    // projects.dbf: ProjectsTable, ProjectsTable2, ProjectsTable3, ProjectsTable4; reference
    // RProjectTable.
    // The estimate grids of the Estimate tab, the Bid contents tab and the clone dialog, in DESC order
    // (ProjectsSource): the current estimate, its scroll pair and calculated field cCustomer.
    dataset::TableComponent ProjectsTable;
    // Estimates in DESC order for look-ups: the clone dialog's list and the clone's writes, the
    // customer delete test, the bid's estimate summaries and summary rows.
    dataset::TableComponent ProjectsTable2;
    // Estimates by PID: new PID, the bid's estimates for its sums and line list, the add-notes dialog
    // (ProjectsSource3), section and location name edits, the change-list flush.
    dataset::TableComponent ProjectsTable3;
    // All estimates: marking them for refresh (estimate update, estimate fields setup) and bulk work.
    dataset::TableComponent ProjectsTable4;
    dataset::TableComponent RProjectTable; // the empty copy Rproject.DBF

    // estimate.dbf: EstimateTable, EstimateTable2 .. EstimateTable6; reference EstimateTableReference.
    // The estimate item grid of the Estimate tab (EstimateSource), filtered to the current estimate;
    // its index follows the grid's sort; scroll pair and calculated fields.
    dataset::TableComponent EstimateTable;
    // The file of the estimate item index and of the catalog's part-and-labor-in-estimate delete
    // guards; printing: set to the grid's order, it fills the estimate copy of the estimate report
    // and the work order.
    dataset::TableComponent EstimateTable2;
    // The work order's test that a note's section or location is carried by a live item; refreshed
    // after a clone.
    dataset::TableComponent EstimateTable3;
    // Restore and the pack's trim of LOCATION.
    dataset::TableComponent EstimateTable4;
    // New ESTID, the add-notes dialog (EstimateSource5), the clone's new item ids, the change-list
    // flush.
    dataset::TableComponent EstimateTable5;
    // Every item of every estimate: stamps, sync, emptying, pack.
    dataset::TableComponent EstimateTable6;
    dataset::TableComponent EstimateTableReference; // the empty copy Rest.DBF

    // estnames.dbf: EstimatorTable, EstimatorTable2; reference REstimatorTable.
    // The estimator grid of the Estimate tab (EstimatorSource): the current estimator, its edits and
    // scroll pair.
    dataset::TableComponent EstimatorTable;
    // All estimators: new id, the estimator pick list of the estimate grid, the change-list flush and
    // bulk work.
    dataset::TableComponent EstimatorTable2;
    dataset::TableComponent REstimatorTable; // the empty copy restnames.dbf

    // wo1: WorkOrder1Table, WorkOrder1aTable; wo2: WorkOrder2Table, WorkOrder2aTable; one reference
    // RWorkOrderTable for both (one layout).
    // Section notes (wo1): the section name edits (WorkOrder1Source), the work order and its preview.
    dataset::TableComponent WorkOrder1Table;
    // All section notes: the update-notes dialog's file, stamps and bulk work.
    dataset::TableComponent WorkOrder1aTable;
    // Location notes (wo2): the location name edits (WorkOrder2Source), the work order and its preview.
    dataset::TableComponent WorkOrder2Table;
    // All location notes: the update-notes dialog's file, stamps and bulk work.
    dataset::TableComponent WorkOrder2aTable;
    dataset::TableComponent RWorkOrderTable; // the empty copy rwo.DBF

    // mycomp.dbf: MyCompanyTable, MyCompanyTable2; reference RMyCompanyTable.
    // The My company page (MyCompanySource), the report headings and the sync login.
    dataset::TableComponent MyCompanyTable;
    // New id, the change-list flush and bulk work.
    dataset::TableComponent MyCompanyTable2;
    dataset::TableComponent RMyCompanyTable; // the empty copy rmycomp

    // bid.dbf: BidTable, BidTable2, BidTable3; reference RBidTable.
    // The bid grid of the Bid contents and Bid document tabs in DESC order (BidSource, the master of
    // IOtherTable and IProjectTable): the current bid, its edits, dialogs and scroll pair.
    dataset::TableComponent BidTable;
    // Bids by BIDID: new BIDID, the template-in-use test, bid totals and pricing, the bid summary
    // report, the change-list flush, the pack's trim of DESC.
    dataset::TableComponent BidTable2;
    // Stamps and bulk work.
    dataset::TableComponent BidTable3;
    dataset::TableComponent RBidTable; // the empty copy rbid.DBF

    // other.DBF: OtherTable, OtherTable2, OtherTable3, OtherTable4; reference ROtherTable.
    // The other-item grid of the Bid contents tab (OtherSource): its edits, scroll pair and calculated
    // fields cType and cTaxType; QTY shows the current bid's quantity.
    dataset::TableComponent OtherTable;
    // Other items by OTHERID: new OTHERID, the copy of the bid's quantities into the items, bid sums,
    // the QuickBooks tax import, the change-list flush, the pack's trim of DESC.
    dataset::TableComponent OtherTable2;
    // The bid's other items, filtered to the bid for the bid summary, its reports and the QuickBooks
    // send.
    dataset::TableComponent OtherTable3;
    // Stamps and bulk work.
    dataset::TableComponent OtherTable4;
    dataset::TableComponent ROtherTable; // the empty copy rother.DBF

    // iother.DBF: IOtherTable, IOtherTable2; reference RIOtherTable.
    // The current bid's other-item links (detail of BidSource on BIDID): add and remove an other item,
    // the link count.
    dataset::TableComponent IOtherTable;
    // All other-item links of all bids: new IOTHERID, the item-in-bid delete test, storing and copying
    // the per-bid quantity, bid sums, bulk work.
    dataset::TableComponent IOtherTable2;
    dataset::TableComponent RIOtherTable; // the empty copy riother.DBF

    // iproj.dbf: IProjectTable, IProjectTable2; reference RIProjectTable.
    // The current bid's estimate links (detail of BidSource on BIDID): add and remove an estimate, the
    // link count, the bid summary report's data set.
    dataset::TableComponent IProjectTable;
    // All estimate links of all bids: new IPID, the bid's estimates for its sums, totals, taxes, line
    // list, summaries and the add-notes dialog, bulk work.
    dataset::TableComponent IProjectTable2;
    dataset::TableComponent RIProjectTable; // the empty copy riproj.dbf

    // bidfrmt.dbf: BidFormatTable, BidFormatTable2, BidFormatTable3; reference RBidFormatTable.
    // The current bid template (BidFormatSource): the template editor, the Bid document tab and the
    // bid document report; its scroll pair.
    dataset::TableComponent BidFormatTable;
    // All templates: the template selector list, template copies, the default-template test.
    dataset::TableComponent BidFormatTable2;
    // Bulk work.
    dataset::TableComponent BidFormatTable3;
    dataset::TableComponent RBidFormatTable; // the empty copy Rbidfrmt.dbf

    // hourssum.DBF: HourssumTable; reference RHourssumTable. The bid summary's sums per labor rate
    // (RATE order), written by the bid sums and read by the bid summary and its reports; bulk work.
    dataset::TableComponent HourssumTable;
    dataset::TableComponent RHourssumTable; // the empty copy rhourssum.DBF
    // matssum.DBF: MatssumTable; reference RMatssumTable. The bid summary's sums per section
    // (MATSDESC order), used as hourssum.DBF is.
    dataset::TableComponent MatssumTable;
    dataset::TableComponent RMatssumTable; // the empty copy rmatssum.DBF
    // locssum.DBF: LocssumTable; reference RLocssumTable. The bid summary's sums per location
    // (MATSDESC order), used as hourssum.DBF is.
    dataset::TableComponent LocssumTable;
    dataset::TableComponent RLocssumTable; // the empty copy rlocssum.dbf
    // taxes.DBF: TaxesTable; reference RTaxesTable. The cloud sync's copy of the taxes; emptied with
    // the other items.
    dataset::TableComponent TaxesTable;
    dataset::TableComponent RTaxesTable; // the empty copy rtaxes.DBF
    // markups.DBF: MarkupsTable; reference RMarkupsTable. The cloud sync's copy of the markups;
    // emptied with the other items.
    dataset::TableComponent MarkupsTable;
    dataset::TableComponent RMarkupsTable; // the empty copy rmarkups.DBF
    // fields.dbf: FieldsTable; reference RFieldsTable (also read by the setup dialog). The estimate
    // field definitions of the setup dialog's fields page; stamps and bulk work.
    dataset::TableComponent FieldsTable;
    dataset::TableComponent RFieldsTable; // the empty copy rfields.dbf

    // cfields.DBF: CostFieldsTable, CostFieldsTable2; reference RCostFieldsTable.
    // The cost basis names of the setup dialog; opened and closed by its users.
    dataset::TableComponent CostFieldsTable;
    // Checked at the open and closed again; sync, emptying and pack open it.
    dataset::TableComponent CostFieldsTable2;
    dataset::TableComponent RCostFieldsTable; // the empty copy rcfields.DBF

    // Parameters database: each file has one working component and its reference (R...), but
    // cest.DBF, which has two, and items.DBF, which has no reference.
    // params.dbf: the program options (setup dialog, start-up, reports, sync).
    dataset::TableComponent ParamsTable, RParamsTable;
    // eparams.dbf: the mail settings page (ESource); opened and closed by its users.
    dataset::TableComponent ETable, RETable;
    // qbsetup.dbf: the QuickBooks settings (setup page, version check, customer list).
    dataset::TableComponent QBSetupTable, RQBSetupTable;
    // sorts.DBF: the named sorts of the estimate fields and lists pages and of the estimate copy.
    dataset::TableComponent SortTable, RSortTable;
    // cest.DBF: CestTable, CestTable2; reference RCestTable.
    // The estimate copy that the estimate report and the work order fill, sort and read.
    dataset::TableComponent CestTable;
    // A second cursor on the copy while it is filled and read (the work order and its preview).
    dataset::TableComponent CestTable2;
    dataset::TableComponent RCestTable; // the empty copy rcest.DBF
    // items.DBF: the QuickBooks item list kept for group items and the bid's estimate send.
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
    // What each table the user edits names a record by in a message (a part by its code).
    void setCaptionFields();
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
