/*
 * Builds the field values of new estimate rows from catalog parts and labor items. A catalog
 * record is read into CatalogPart or CatalogLabor through one template per kind, either from a
 * component's current row or from a file's buffer; FileFields lets the same template read the
 * file. fromPart and fromLabor fill the fields shared by every way of adding. The public builders
 * then set TYPESTR, quantity and lengths by the way the item is added, and tagMember marks the
 * rows that belong to an assembly. AssemblyHeaderValues builds the one row that stands for a
 * single-item assembly.
 */
#include "estimates/catalog_item_values.h"

#include "platform/money/cents.h"

#include "costing/line_cost.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"

namespace costrel::estimates {

namespace {

// The cost-basis marker: the row shows the name of its cost-basis slot.
const QString NamedBasis = QStringLiteral("cw");

// Reads through either a component's current row or a file's buffer.
template <typename Source> CatalogPart readPart(const Source& t)
{
    CatalogPart p;
    p.partId = t.integer(QStringLiteral("PARTID"));
    p.code = t.text(QStringLiteral("CODE"));
    p.vendor = t.text(QStringLiteral("VENDOR"));
    p.desc = t.text(QStringLiteral("DESC"));
    p.typeStr = t.text(QStringLiteral("TYPESTR"));
    p.weightPer = t.number(QStringLiteral("WEIGHTPER"));
    p.price = t.number(QStringLiteral("PRICE"));
    p.type = static_cast<int>(t.integer(QStringLiteral("TYPE")));
    p.tType = static_cast<int>(t.integer(QStringLiteral("TTYPE")));
    p.lenType = static_cast<int>(t.integer(QStringLiteral("LENTYPE")));
    p.weiType = static_cast<int>(t.integer(QStringLiteral("WEITYPE")));
    p.volType = static_cast<int>(t.integer(QStringLiteral("VOLTYPE")));
    p.order = t.integer(QStringLiteral("ORDER"));
    p.s3 = t.boolean(QStringLiteral("S3"));
    p.metric = t.boolean(QStringLiteral("METRIC"));
    p.markup = t.boolean(QStringLiteral("MARKUP"));
    p.deleted = t.boolean(QStringLiteral("DELETEDX"));
    return p;
}

template <typename Source> CatalogLabor readLabor(const Source& t)
{
    CatalogLabor l;
    l.laborId = t.integer(QStringLiteral("LABORID"));
    l.rateId = t.integer(QStringLiteral("RATEID"));
    l.code = t.text(QStringLiteral("CODE"));
    l.subc = t.text(QStringLiteral("SUBC"));
    l.desc = t.text(QStringLiteral("DESC"));
    l.hours = t.number(QStringLiteral("HOURS"));
    l.order = t.integer(QStringLiteral("ORDER"));
    l.s3 = t.boolean(QStringLiteral("S3"));
    l.markup = t.boolean(QStringLiteral("MARKUP"));
    l.deleted = t.boolean(QStringLiteral("DELETEDX"));
    return l;
}

// The dbf::Table accessors take the field name as a std::string_view.
struct FileFields {
    const dbf::Table& t;
    std::string name(const QString& field) const { return field.toStdString(); }
    std::int64_t integer(const QString& f) const { return t.integer(name(f)); }
    double number(const QString& f) const { return t.number(name(f)); }
    QString text(const QString& f) const { return t.text(name(f)); }
    bool boolean(const QString& f) const { return t.boolean(name(f)); }
};

EstimateItemValues fromPart(const CatalogPart& part, RecordId pid)
{
    EstimateItemValues v;
    v.pid = pid;
    v.code = part.code;
    v.desc = part.desc;
    v.vendor = part.vendor;
    v.isPart = true;
    // A part's TYPE is stored in the row shifted by 2, so a catalog TYPE 1 becomes row TYPE 3; the
    // refresh adds the same 2 to the catalog's TYPE before comparing it with a row's TYPE.
    v.type = part.type + 2;
    v.price = part.price;
    v.weightPer = part.weightPer;
    v.partId = part.partId;
    v.lenType = part.lenType;
    v.weiType = part.weiType;
    v.volType = part.volType;
    // The catalog's METRIC flag goes into the row's S1, which is the field the refresh compares
    // METRIC against.
    v.s1 = part.metric;
    v.s3 = part.s3;
    v.markup = part.markup;
    v.order = part.order;
    return v;
}

EstimateItemValues fromLabor(const CatalogLabor& labor, double rate, RecordId pid)
{
    EstimateItemValues v;
    v.pid = pid;
    v.code = labor.code;
    v.desc = labor.desc;
    // The subcontractor goes into the same VENDOR column that a part's vendor uses.
    v.vendor = labor.subc;
    v.isPart = false;
    v.type = LaborItemType;
    v.typeStr = NamedBasis;
    v.hours = labor.hours;
    v.rate = rate;
    v.laborId = labor.laborId;
    v.s3 = labor.s3;
    v.markup = labor.markup;
    v.order = labor.order;
    return v;
}

// Member rows always get S5 set, and S4 is set only when the assembly is shown in full. Members of
// a single-item assembly therefore get S4 clear and S5 set. Both pairs differ from the header
// row's S4 set and S5 clear.
void tagMember(EstimateItemValues& v, const AssemblyRef& assembly)
{
    v.assy = assembly.code;
    v.assyId = assembly.assyId;
    v.s4 = !assembly.single;
    v.s5 = true;
}

} // namespace

CatalogPart ReadCatalogPart(const dataset::TableComponent& parts)
{
    return readPart(parts);
}

CatalogPart ReadCatalogPart(const dbf::Table& parts)
{
    // The wrapper is a temporary that holds a reference to the table only for this read.
    return readPart(FileFields{parts});
}

CatalogLabor ReadCatalogLabor(const dataset::TableComponent& labor)
{
    return readLabor(labor);
}

CatalogLabor ReadCatalogLabor(const dbf::Table& labor)
{
    return readLabor(FileFields{labor});
}

EstimateItemValues PartItemValues(const CatalogPart& part, RecordId pid, AddWay way)
{
    EstimateItemValues v = fromPart(part, pid);
    // A double click keeps the catalog's TYPESTR out of the row, setting the cost-basis marker
    // instead, and sets no quantity or lengths here.
    if (way == AddWay::DoubleClick) {
        v.typeStr = NamedBasis;
    } else {
        // One of each, and a length of one unit, so that the row costs something until edited.
        v.typeStr = part.typeStr;
        v.qty = 1;
        v.feet = 1;
        v.meters = 1;
    }
    return v;
}

EstimateItemValues LaborItemValues(const CatalogLabor& labor, double rate, RecordId pid, AddWay way)
{
    EstimateItemValues v = fromLabor(labor, rate, pid);
    // Labor added by double click starts at QTY 0, and labor added by "Add all" starts at QTY 1.
    v.qty = way == AddWay::AddAll ? 1 : 0;
    return v;
}

EstimateItemValues PartMemberValues(const CatalogPart& part, const MemberLine& line, double quantity,
                                    const AssemblyRef& assembly)
{
    EstimateItemValues v = fromPart(part, assembly.pid);
    // Members keep the catalog's TYPESTR whether or not the assembly is shown as a single item.
    v.typeStr = part.typeStr;
    // The line quantity is scaled by the assembly quantity, so a line QTY of 2.5 inserted 4 times
    // gives QTY 10.
    v.qty = money::DecimalProduct(line.qty, quantity);
    v.feet = line.feet;
    v.inches = line.inches;
    v.meters = line.meters;
    tagMember(v, assembly);
    return v;
}

EstimateItemValues LaborMemberValues(const CatalogLabor& labor, const MemberLine& line, double rate,
                                     double quantity, const AssemblyRef& assembly)
{
    EstimateItemValues v = fromLabor(labor, rate, assembly.pid);
    v.qty = money::DecimalProduct(line.qty, quantity);
    tagMember(v, assembly);
    return v;
}

EstimateItemValues AssemblyHeaderValues(const AssemblyRef& assembly, double price, double weight,
                                        std::int64_t shownRows)
{
    EstimateItemValues v;
    v.pid = assembly.pid;
    v.code = assembly.code;
    v.desc = assembly.desc;
    v.isPart = true;
    v.type = PerItemType;
    v.typeStr = NamedBasis;
    v.qty = 1;
    v.price = price;
    v.weightPer = weight;
    // The header is always marked S3 and MARKUP, whatever its members carry.
    v.s3 = true;
    v.markup = true;
    v.order = shownRows;
    v.assy = assembly.code;
    v.assyId = assembly.assyId;
    v.s4 = true;
    v.s5 = false;
    return v;
}

} // namespace costrel::estimates
