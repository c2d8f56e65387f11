#pragma once

// What a new estimate row takes from a catalog part, labor item or assembly, by the way it is
// added: double click, "Add all", as a member of an assembly or as an assembly's header row.
#include "estimates/estimate_item_writer.h"

#include <QString>

namespace costrel::dataset {
class TableComponent;
}
namespace costrel::dbf {
class Table;
}

namespace costrel::estimates {

// The fields of a part (parts.DBF) that an estimate row copies. Numbers are kept as the file holds
// them, so that the row stores the catalog's value and a refresh finds nothing changed; the line-cost
// rule narrows them where it computes.
struct CatalogPart {
    RecordId partId = 0;
    QString code, vendor, desc, typeStr;
    double weightPer = 0, price = 0;
    int type = 0, tType = 0, lenType = 0, weiType = 0, volType = 0;
    std::int64_t order = 0;
    bool s3 = false, metric = false, markup = false, deleted = false;
};

// The fields of a labor item (labor.dbf) that an estimate row copies.
struct CatalogLabor {
    RecordId laborId = 0, rateId = 0;
    QString code, subc, desc;
    double hours = 0;
    std::int64_t order = 0;
    bool s3 = false, markup = false, deleted = false;
};

// The current row of a component, or the record in the buffer of a file.
CatalogPart ReadCatalogPart(const dataset::TableComponent& parts);
CatalogPart ReadCatalogPart(const dbf::Table& parts);
CatalogLabor ReadCatalogLabor(const dataset::TableComponent& labor);
CatalogLabor ReadCatalogLabor(const dbf::Table& labor);

enum class AddWay { DoubleClick, AddAll };

// A free row for a part or a labor item added singly. rate: the RATE of the labor item's rate.
EstimateItemValues PartItemValues(const CatalogPart& part, RecordId pid, AddWay way);
EstimateItemValues LaborItemValues(const CatalogLabor& labor, double rate, RecordId pid, AddWay way);

// The assembly an estimate row came from.
struct AssemblyRef {
    RecordId pid = 0;
    RecordId assyId = 0;
    QString code, desc;
    // Inserted as a single item: the members are hidden and one header row stands for them.
    bool single = false;
};

// A line of the assembly for a member: its quantity (QTY of a part line, HOURS of a labor line)
// and the lengths of a part line; all zero when the assembly has no live line for the item.
struct MemberLine {
    double qty = 0, feet = 0, inches = 0, meters = 0;
};

EstimateItemValues PartMemberValues(const CatalogPart& part, const MemberLine& line, double quantity,
                                    const AssemblyRef& assembly);
EstimateItemValues LaborMemberValues(const CatalogLabor& labor, const MemberLine& line, double rate,
                                     double quantity, const AssemblyRef& assembly);
// The header row of a single-item assembly: price the members' amount (rounded to cents), weight
// their weight, order the rows the estimate grid showed.
EstimateItemValues AssemblyHeaderValues(const AssemblyRef& assembly, double price, double weight,
                                        std::int64_t shownRows);

} // namespace costrel::estimates
