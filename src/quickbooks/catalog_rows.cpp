/*
 * Writes QuickBooks items into the catalog tables. A service item becomes a rate row and a labor
 * row, a part a parts row, and a sales tax item an other item; assemblies and their lines are
 * written too. Each import checks that its numeric value fits its field, holds a WriteGuard, and
 * looks for a live row carrying the item's list id. If one is found it is updated; otherwise a new
 * row is appended with a fresh unique id. New, duplicate and missing rows are counted in the
 * shared ImportCounts. ImportAssembly returns the id that ImportAssemblyLine takes, so an assembly
 * is imported before its lines.
 */
#include "quickbooks/catalog_rows.h"

#include "catalog/cost_basis.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/money/cents.h"
#include "quickbooks/field_text.h"

#include <QScopedValueRollback>

namespace costrel::quickbooks {

using data::RecordKind;
using dataset::TableComponent;

namespace {

const QString ItemListId = QStringLiteral("ITEMLID");
const QString DeletedX = QStringLiteral("DELETEDX");

// Holds BusyGuard for a writer's time and tells the view's stray-row check to expect the new row.
class WriteGuard {
public:
    // QScopedValueRollback sets BusyGuard to true for the guard's lifetime and puts back its
    // former value when the guard is destroyed.
    WriteGuard(data::MainState& state, RecordKind kind) : busy_(state.BusyGuard, true)
    {
        state.NewRowExpected[kind] = true;
    }

private:
    QScopedValueRollback<bool> busy_;
};

// The live row imported from an item, found in a component that shows the whole file.
bool findImported(TableComponent& table, const QString& listId)
{
    if (!table.isOpen())
        table.open();
    // The combined key needs ITEMLID equal to listId and DELETEDX false, so a soft-deleted import
    // is not matched and gets a new row. On true, the table stands on the found row.
    return table.locate(ItemListId + QLatin1Char(';') + DeletedX, QVariantList{listId, false});
}

// Refuses the item before anything of it is written when a value from it does not fit its field.
void requireFits(TableComponent& table, const char* field, const char* what, double value)
{
    if (!table.isOpen())
        table.open();
    const dbf::Table& file = table.engineTable();
    // The field is found by name, and its width and decimals are what numberFits tests the value
    // against.
    const dbf::FieldDef& def = file.fields()[static_cast<size_t>(file.field(field))];
    if (!dbf::numberFits(def, value))
        throw ItemRefused(
            QStringLiteral("its %1 %2 does not fit the field %3 of %4, N(%5,%6)")
                .arg(QLatin1String(what))
                .arg(QString::number(value, 'g', QLocale::FloatingPointShortest)) // as QuickBooks gave it
                .arg(QLatin1String(field), file.fileName())
                .arg(def.width)
                .arg(def.decimals)
                .toStdString());
}

// These are the fields every new row shares: ORGID, CREATION 0 and DELETEDX false. The row stays
// in append state until the caller posts it.
void appendNew(TableComponent& table, std::int64_t organizationId)
{
    table.append();
    table.setInteger(QStringLiteral("ORGID"), organizationId);
    table.setNumber(QStringLiteral("CREATION"), 0);
    table.setBoolean(DeletedX, false);
}

} // namespace

CatalogRowWriter::CatalogRowWriter(data::MainState& state, data::TEstimateData& data, ImportCounts& counts)
    : state_(state), d_(data), counts_(counts)
{
}

// Computed on each call, so rows written in one import can carry different UPDATE values.
double CatalogRowWriter::stamp() const
{
    return data::CurrentUpdateStamp(state_.NoDaylightSaving);
}

void CatalogRowWriter::refreshOpen(std::initializer_list<const char*> names)
{
    // Names that the data module does not know, and components that are closed, are skipped.
    for (const char* name : names)
        if (TableComponent* t = d_.table(QString::fromLatin1(name)); t && t->isOpen())
            t->refresh();
}

void CatalogRowWriter::ImportServiceItem(const QString& name, const QString& description,
                                         const QString& listId, double price)
{
    // The test !(price > 0) also turns away NaN, zero and negative prices.
    if (!(price > 0) || listId.isEmpty())
        return;
    requireFits(d_.RatesTable2, "RATE", "price", price);
    WriteGuard guard(state_, RecordKind::LaborItems);
    const QString desc = CutText(description, 60);
    refreshOpen({"RatesTable", "LaborTable"});
    TableComponent& labor = d_.LaborTable3;
    TableComponent& rates = d_.RatesTable2;
    if (!rates.isOpen())
        rates.open();
    // For a known item, only its live rate's RATE and UPDATE change; the labor row keeps its code
    // and description. If no live rate matches, nothing is written, yet the item still counts as a
    // duplicate.
    if (findImported(labor, listId)) {
        ++counts_.DuplicateItemCount;
        if (rates.locate(
                QStringLiteral("RATEID;DELETEDX"),
                QVariantList{QVariant::fromValue<qint64>(labor.integer(QStringLiteral("RATEID"))), false})) {
            rates.edit();
            rates.setNumber(QStringLiteral("RATE"), price);
            rates.setNumber(QStringLiteral("UPDATE"), stamp());
            rates.post();
        }
    } else {
        // The rate row is posted first, so the labor row below can point to it through RATEID.
        const std::int64_t rateId = data::NewUniqueId(state_, rates, QStringLiteral("RATEID"));
        appendNew(rates, state_.OrganizationId);
        rates.setNumber(QStringLiteral("UPDATE"), stamp());
        rates.setText(QStringLiteral("DESC"), CutText(name, 60));
        rates.setInteger(QStringLiteral("RATEID"), rateId);
        rates.setNumber(QStringLiteral("RATE"), price);
        for (const char* flag : {"S1", "S2", "S3"})
            rates.setBoolean(QString::fromLatin1(flag), false);
        rates.post();
        // Always a record of its own: a reused soft-deleted row would carry another item's fields.
        const int rows = labor.recordCount();
        const std::int64_t laborId = data::NewUniqueId(state_, labor, QStringLiteral("LABORID"));
        appendNew(labor, state_.OrganizationId);
        for (const char* flag : {"S1", "S2", "S3"})
            labor.setBoolean(QString::fromLatin1(flag), false);
        // rows is counted before the append. For example, 41 rows gives the new row RN 42.
        labor.setInteger(QStringLiteral("RN"), rows + 1);
        SetFieldText(labor, ItemListId, listId);
        labor.setText(QStringLiteral("SUBC"), QString());
        labor.setText(QStringLiteral("CODE"), MakeItemCode(name, state_).trimmed());
        labor.setText(QStringLiteral("DESC"), desc);
        labor.setInteger(QStringLiteral("LABORID"), laborId);
        labor.setInteger(QStringLiteral("RATEID"), rateId);
        labor.setNumber(QStringLiteral("HOURS"), 1);
        labor.setNumber(QStringLiteral("UPDATE"), stamp());
        labor.post();
        ++counts_.NewItemCount;
    }
    rates.refresh();
    labor.refresh();
}

void CatalogRowWriter::ImportPartItem(const QString& name, const QString& description, const QString& listId,
                                      double price)
{
    if (!(price > 0) || listId.isEmpty())
        return;
    requireFits(d_.PartsTable3, "PRICE", "price", price);
    WriteGuard guard(state_, RecordKind::Parts);
    refreshOpen({"PartsTable"});
    const QString desc = CutText(description, 60);
    TableComponent& parts = d_.PartsTable3;
    // A known part gets only a new PRICE and UPDATE.
    if (findImported(parts, listId)) {
        parts.edit();
        parts.setNumber(QStringLiteral("PRICE"), price);
        parts.setNumber(QStringLiteral("UPDATE"), stamp());
        parts.post();
        ++counts_.DuplicateItemCount;
    } else {
        // As with labor, RN is the row count before the append, plus one.
        const int rows = parts.recordCount();
        const std::int64_t partId = data::NewUniqueId(state_, parts, QStringLiteral("PARTID"));
        appendNew(parts, state_.OrganizationId);
        parts.setBoolean(QStringLiteral("S1"), false);
        parts.setBoolean(QStringLiteral("S2"), false);
        parts.setBoolean(QStringLiteral("S3"), true);
        parts.setInteger(QStringLiteral("RN"), rows + 1);
        parts.setText(QStringLiteral("CODE"), MakeItemCode(name, state_).trimmed());
        parts.setText(QStringLiteral("DESC"), desc);
        parts.setText(QStringLiteral("VENDOR"), QString());
        parts.setNumber(QStringLiteral("WEIGHTPER"), 0);
        parts.setNumber(QStringLiteral("PRICE"), price);
        parts.setInteger(QStringLiteral("PARTID"), partId);
        // "Per item", with the unit fields that cost basis gives, as every part the catalog makes.
        catalog::WriteCostBasis(parts, 2, true);
        parts.setText(QStringLiteral("TYPESTR"), catalog::CostBasisMarker);
        SetFieldText(parts, ItemListId, listId);
        parts.setNumber(QStringLiteral("UPDATE"), stamp());
        parts.post();
        ++counts_.NewItemCount;
    }
    parts.refresh();
}

void CatalogRowWriter::ImportSalesTaxItem(int otherItemType, const QString& name, const QString& listId,
                                          double ratePercent)
{
    // A rate of zero or less, or an empty list id, writes nothing.
    if (!(ratePercent > 0) || listId.isEmpty())
        return;
    WriteGuard guard(state_, RecordKind::OtherItems);
    refreshOpen({"OtherTable"});
    const QString desc = CutText(name, 60);
    // The percentage as a fraction, exactly.
    const double price = money::DecimalProduct(ratePercent, 0.01);
    TableComponent& other = d_.OtherTable2;
    // The fraction is what must fit. For example, 8.25 percent is checked and stored as 0.0825.
    requireFits(other, "PRICE", "rate", price);
    // A known tax item gets only a new PRICE and UPDATE.
    if (findImported(other, listId)) {
        other.edit();
        other.setNumber(QStringLiteral("PRICE"), price);
        other.setNumber(QStringLiteral("UPDATE"), stamp());
        other.post();
        ++counts_.DuplicateItemCount;
    } else {
        const std::int64_t otherId = data::NewUniqueId(state_, other, QStringLiteral("OTHERID"));
        appendNew(other, state_.OrganizationId);
        SetFieldText(other, ItemListId, listId);
        other.setInteger(QStringLiteral("OTHERID"), otherId);
        other.setNumber(QStringLiteral("PRICE"), price);
        other.setInteger(QStringLiteral("ETAXI"), 1);
        other.setInteger(QStringLiteral("OTAXI"), 0);
        other.setText(QStringLiteral("DESC"), desc);
        for (const char* flag : {"LABOR", "UNTAX", "EPIGGY"})
            other.setBoolean(QString::fromLatin1(flag), false);
        other.setInteger(QStringLiteral("TYPE"), otherItemType);
        other.setNumber(QStringLiteral("QTY"), 1);
        other.setNumber(QStringLiteral("UPDATE"), stamp());
        other.post();
        ++counts_.NewItemCount;
    }
    other.refresh();
}

std::int64_t CatalogRowWriter::ImportAssembly(const QString& name, const QString& description,
                                              const QString& listId)
{
    // Returns 0 without writing anything when the list id is empty, and then the caller has no
    // assembly to attach lines to.
    if (listId.isEmpty())
        return 0;
    WriteGuard guard(state_, RecordKind::Assemblies);
    refreshOpen({"AssyTable"});
    const QString desc = CutText(description, 60);
    // Looked up in a component without the view's filter, so a hidden assembly is still found.
    TableComponent& assemblies = d_.AssyTable2;
    std::int64_t id = 0;
    // A known assembly is returned by its ASSYID, and its fields are not changed.
    if (findImported(assemblies, listId)) {
        id = assemblies.integer(QStringLiteral("ASSYID"));
        ++counts_.DuplicateItemCount;
    } else {
        id = data::NewUniqueId(state_, assemblies, QStringLiteral("ASSYID"));
        appendNew(assemblies, state_.OrganizationId);
        assemblies.setNumber(QStringLiteral("UPDATE"), stamp());
        assemblies.setInteger(QStringLiteral("ASSYID"), id);
        assemblies.setText(QStringLiteral("CODE"), MakeItemCode(name, state_).trimmed());
        assemblies.setText(QStringLiteral("DESC"), desc);
        SetFieldText(assemblies, ItemListId, listId);
        assemblies.setBoolean(QStringLiteral("S1"), false);
        assemblies.setBoolean(QStringLiteral("S2"), false);
        assemblies.post();
        ++counts_.NewItemCount;
    }
    assemblies.refresh();
    // The view shows the assembly when its filter lets it.
    if (d_.AssyTable.isOpen()) {
        d_.AssyTable.refresh();
        // Moves the view to the assembly, whether it is new or already known.
        d_.AssyTable.locate(QStringLiteral("ASSYID"), id);
    }
    return id;
}

// Lets the caller refuse a line's quantity before anything of the assembly is written.
void CatalogRowWriter::RequireLineQuantityFits(double quantity)
{
    requireFits(d_.IPartsTable2, "QTY", "quantity", quantity);
}

void CatalogRowWriter::ImportAssemblyLine(std::int64_t assemblyId, const QString& itemListId, double quantity)
{
    refreshOpen({"PartsTable", "IPartsTable"});
    TableComponent& parts = d_.PartsTable3;
    // The line's item must be a live imported part; otherwise no line is written and it counts as
    // missing.
    if (itemListId.isEmpty() || !findImported(parts, itemListId)) {
        ++counts_.MissingLineCount;
        return;
    }
    const std::int64_t partId = parts.integer(QStringLiteral("PARTID"));
    // The lines of the given assembly only, whatever assembly the view stands on.
    TableComponent& lines = d_.IPartsTable2;
    requireFits(lines, "QTY", "quantity", quantity);
    if (!lines.isOpen())
        lines.open();
    // Each assembly holds one line per part. A part listed twice keeps the later quantity; the
    // quantities are not added.
    const bool found = lines.locate(
        QStringLiteral("ASSYID;PARTID;DELETEDX"),
        QVariantList{QVariant::fromValue<qint64>(assemblyId), QVariant::fromValue<qint64>(partId), false});
    if (found) {
        lines.edit();
    } else {
        const std::int64_t lineId = data::NewUniqueId(state_, lines, QStringLiteral("IPARTID"));
        appendNew(lines, state_.OrganizationId);
        lines.setInteger(QStringLiteral("IPARTID"), lineId);
        lines.setInteger(QStringLiteral("PARTID"), partId);
        lines.setInteger(QStringLiteral("ASSYID"), assemblyId);
        for (const char* field : {"FEET", "INCHES", "METERS"})
            lines.setNumber(QString::fromLatin1(field), 0);
    }
    lines.setNumber(QStringLiteral("QTY"), quantity);
    lines.setNumber(QStringLiteral("UPDATE"), stamp());
    lines.post();
    lines.refresh();
    // The view's lines component is refreshed as well, since the write went through IPartsTable2.
    refreshOpen({"IPartsTable"});
}

} // namespace costrel::quickbooks
