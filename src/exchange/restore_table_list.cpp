/*
 * Holds the fixed catalogue of restored tables. Each entry pairs a dBASE file with its key field,
 * whether the table holds a single record, and the live component name, and the vector's order is
 * the order the merge follows.
 */
#include "exchange/restore_table_list.h"

namespace costrel::exchange {

const std::vector<RestoreTableEntry>& RestoreTableList()
{
    // Built once, on the first call, and kept for the rest of the program, so the returned
    // reference never dangles. Several tables share a key field name (WID, MATSID, CID, PID); each
    // name is looked up only within its own table. The three single-record entries are mycomp,
    // cfields and fields.
    static const std::vector<RestoreTableEntry> list{
        {"bid.dbf", "BIDID", false, "BidTable3"},
        {"mycomp.dbf", "CID", true, "MyCompanyTable2"},
        {"assy.dbf", "ASSYID", false, "AssyTable2"},
        {"parts.dbf", "PARTID", false, "PartsTable4"},
        {"labor.dbf", "LABORID", false, "LaborTable4"},
        {"rates.dbf", "RATEID", false, "RatesTable2"},
        {"estnames.dbf", "PID", false, "EstimatorTable2"},
        {"iparts.dbf", "IPARTID", false, "IPartsTable2"},
        {"ilabor.dbf", "ILABORID", false, "ILaborTable2"},
        {"iproj.dbf", "IPID", false, "IProjectTable2"},
        {"bidfrmt.dbf", "BIDFID2", false, "BidFormatTable3"},
        {"other.dbf", "OTHERID", false, "OtherTable4"},
        {"iother.dbf", "IOTHERID", false, "IOtherTable2"},
        {"cfields.dbf", "COSTID", true, "CostFieldsTable"},
        {"fields.dbf", "FLDSID", true, "FieldsTable"},
        {"wo1.dbf", "WID", false, "WorkOrder1aTable"},
        {"wo2.dbf", "WID", false, "WorkOrder2aTable"},
        {"hourssum.dbf", "HOURSID", false, "HourssumTable"},
        {"matssum.dbf", "MATSID", false, "MatssumTable"},
        {"locssum.dbf", "MATSID", false, "LocssumTable"},
        {"company.dbf", "CID", false, "CompanyTable3"},
        {"projects.dbf", "PID", false, "ProjectsTable4"},
        {"estimate.dbf", "ESTID", false, "EstimateTable4"},
    };
    return list;
}

} // namespace costrel::exchange
