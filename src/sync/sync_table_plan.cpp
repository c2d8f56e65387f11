/*
 * Builds the fixed table-by-table plan of the whole-database sync once and hands it out by
 * reference. Each step is written as space-separated Latin-1 lists that step() splits into field
 * names and rename pairs. fillLists() then copies one step's lists into the engine's field lists
 * before that table is exchanged.
 */
#include "sync/sync_table_plan.h"

namespace costrel::sync {

namespace {

QStringList words(const char* text)
{
    // Splitting on single spaces with empty parts skipped lets the literals hold doubled or
    // trailing spaces without producing empty field names.
    return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

SyncTableStep step(int number, const char* status, const char* server, const char* component, const char* key,
                   PreSyncPass pass, const char* noSend, const char* noReceive, const char* renames,
                   const char* integers, const char* inverted = "")
{
    SyncTableStep s;
    // Integer division on a scale of 24: step 12 gives 1200 / 24 = 50, and step 22 gives 2200 / 24
    // = 91.
    s.progress = 100 * number / 24;
    s.statusText = QString::fromLatin1(status);
    s.serverName = QString::fromLatin1(server);
    s.component = QString::fromLatin1(component);
    s.keyField = QString::fromLatin1(key);
    s.pass = pass;
    s.noSend = words(noSend);
    s.noReceive = words(noReceive);
    // "LOCAL=SERVER" pairs.
    for (const QString& pair : words(renames)) {
        const QStringList halves = pair.split(QLatin1Char('='));
        s.renames.append({halves[0], halves[1]});
    }
    s.integers = words(integers);
    // Inverted booleans default to none. Only the Customers step passes one (S1).
    s.inverted = words(inverted);
    return s;
}

std::vector<SyncTableStep> buildPlan()
{
    using P = PreSyncPass;
    return {
        step(1, "Syncing BidFormat table", "Bidformat", "BidFormatTable3", "BIDFID2", P::None, "IMAGE IMAGET",
             "", "BIDFID2=IDV",
             "IMAGELEN IMAGEELEN CNTOP CNLEFT BTTOP BTLEFT CLTOP CLLEFT LOGOTOP LOGOLEFT SCALE SIGTOP "
             "SIGLEFT BIDFID "
             "BTHEI TRLEFT TRTOP TRHEI BTWEI STYLE TRWEI F1STYLE F1SIZE F1COLOR F2STYLE F2SIZE F2COLOR "
             "F3STYLE "
             "F3SIZE F3COLOR F4STYLE F4SIZE F4COLOR F5STYLE F5SIZE F5COLOR F6STYLE F6SIZE F6COLOR BIDFID2 "
             "ORGID"),
        step(2, "Syncing Customers table", "Customers", "CompanyTable2", "CID", P::None, "S3 LISTID FULLNAME",
             "", "CID=IDV S1=ACTINACT", "CID ORGID", "S1"),
        step(3, "Syncing Projects table", "Projects", "ProjectsTable4", "PID", P::None, "DATE", "", "PID=IDV",
             "CID PID ORGID LMARKUPID LTAXID1 LTAXID2 LTAXID3 MMARKUPID MTAXID1 MTAXID2 MTAXID3"),
        step(4, "Syncing Taxes table", "Taxes", "TaxesTable", "IDV", P::None, "", "", "", "IDV ETAXI ORGID"),
        step(5, "Syncing Markups table", "Markups", "MarkupsTable", "IDV", P::None, "", "", "",
             "IDV OTAXI ORGID"),
        step(6, "Syncing Other table", "Other", "OtherTable4", "OTHERID", P::None, "", "", "OTHERID=IDV",
             "OTHERID TYPE ETAXI OTAXI ORGID"),
        step(7, "Syncing IOther table", "Iother", "IOtherTable2", "IOTHERID", P::None, "", "", "IOTHERID=IDV",
             "BIDID IOTHERID OTHERID ORGID"),
        step(8, "Syncing Parts table", "Parts", "PartsTable4", "PARTID", P::PartCostKinds,
             "ACTIVE S1 S2 TYPE", "COSTID MARKUPID SELECT", "PARTID=IDV S3=TAXABLE TTYPE=TYPE",
             "PARTID TYPE ORDER RN ORGID"),
        step(9, "Syncing Labor table", "Labor", "LaborTable4", "LABORID", P::LaborRateCopy, "ACTIVE S1 S2",
             "MARKUPID SELECT", "LABORID=IDV S3=TAXABLE SUBC=VENDOR", "LABORID RATEID ORDER RN ORGID"),
        step(10, "Syncing Labor rates table", "Rates", "RatesTable2", "RATEID", P::None, "S1 S2 S3 S4 S5", "",
             "RATEID=IDV", "RATEID ORGID"),
        step(11, "Syncing Iparts table", "Iparts", "IPartsTable2", "IPARTID", P::AssemblyPartLengths,
             "FEET INCHES", "", "IPARTID=IDV", "ASSYID IPARTID PARTID ORGID"),
        step(12, "Syncing Ilabor table", "Ilabor", "ILaborTable2", "ILABORID", P::None, "", "",
             "ILABORID=IDV HOURS=QTY", "ASSYID ILABORID LABORID ORGID"),
        step(13, "Syncing Assy table", "Assy", "AssyTable2", "ASSYID", P::None, "S1 S2 S3", "", "ASSYID=IDV",
             "ASSYID COUNT ORGID"),
        step(14, "Syncing Estimator table", "Estnames", "EstimatorTable2", "PID", P::None, "", "", "PID=IDV",
             "PID ORGID"),
        step(15, "Syncing Iproj table", "Iproj", "IProjectTable2", "IPID", P::None, "", "", "IPID=IDV",
             "IPID BIDID PID TAXCODE1 TAXCODE2 TAXCODE3 ORGID"),
        // Bid numbers may have a fraction (42.5), so BIDNO and BIDCN are received as the numbers they
        // are; a whole number travels as before.
        step(16, "Syncing Bid table", "Bid", "BidTable3", "BIDID", P::BidDateNumber, "DATE", "", "BIDID=IDV",
             "BIDID CID ORGID BIDFID TAXCODE1 TAXCODE2 TAXCODE3 BDPF"),
        step(17, "Syncing Estimate fields table", "Fields", "FieldsTable", "FLDSID", P::None, "",
             "F1WIDTH F2WIDTH F3WIDTH F4WIDTH F5WIDTH F6WIDTH F7WIDTH F8WIDTH F9WIDTH F10WIDTH F11WIDTH "
             "F12WIDTH "
             "F13WIDTH F14WIDTH F15WIDTH",
             "FLDSID=IDV", "FLDSID ORGID"),
        step(18, "Syncing Part fields table", "WCfields", "CostFieldsTable2", "COSTID", P::None, "", "",
             "COSTID=IDV", "COSTID ORGID"),
        step(19, "Syncing Workorder table 1", "WO1", "WorkOrder1aTable", "WID", P::None, "", "", "WID=IDV",
             "WID PID PF NLINES ORGID"),
        step(20, "Syncing Workorder table 1", "WO2", "WorkOrder2aTable", "WID", P::None, "", "", "WID=IDV",
             "WID PID PF NLINES ORGID"),
        step(21, "Syncing Mycompany table", "Mycomp", "MyCompanyTable2", "CID", P::TermsCopy, "", "",
             "CID=IDV", "CID ORGID"),
        step(22, "Syncing Estimate items table", "Estimates", "EstimateTable6", "ESTID", P::EstimateItemKinds,
             "TYPE INCHES FEET METERS", "", "ESTID=IDV S1=METRIC TTYPE=TYPE S3=TAXABLE",
             "LENTYPE WEITYPE VOLTYPE PID TYPE PARTID LABORID ESTID ORDER ORGID TTYPE ASSYID"),
    };
}

} // namespace

void SyncTableStep::fillLists(SyncFieldLists& lists) const
{
    // The lists are emptied first, so no field named by an earlier table's step carries over to
    // this table.
    lists.clear();
    lists.NoSendFields = noSend;
    lists.NoReceiveFields = noReceive;
    for (const auto& [local, server] : renames)
        lists.addRename(local, server);
    lists.IntegerFields = integers;
    lists.InvertedBooleans = inverted;
}

const std::vector<SyncTableStep>& SyncTablePlan()
{
    // The plan is built on the first call only. Initialising a function-local static is
    // thread-safe in C++11, and later calls return the same vector.
    static const std::vector<SyncTableStep> plan = buildPlan();
    return plan;
}

} // namespace costrel::sync
