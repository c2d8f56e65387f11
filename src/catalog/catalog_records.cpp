/*
 * Writes records of the parts, labor item and rate files: it fills the default fields of a new
 * row, duplicates the current part or labor item, soft-deletes, swaps the RN order of two rows,
 * changes a part's cost basis, assigns a rate to labor items and upper-cases codes. Each file is
 * reached through two table components: the view the grid shows, and the whole file (PartsTable3,
 * LaborTable3), which is used for record counts, unique ids and reviving soft-deleted records. All
 * writes take their timestamp from the store's state, and new records get ORGID from it. New rows
 * get RN one past the file's record count.
 */
#include "catalog/catalog_records.h"

#include "catalog/catalog_store.h"
#include "catalog/cost_basis.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"

#include <QLocale>
#include <QScopedValueRollback>

#include <vector>

namespace costrel::catalog {
namespace {

using data::RecordKind;
using dataset::TableComponent;

// One field a duplicate copies, named as the file names it.
struct CopiedField {
    const char* name;
};

// What a duplicate carries over from its source, beyond the key, RN and the stamps.
const std::vector<CopiedField> partFields{{"CODE"},  {"VENDOR"}, {"DESC"},      {"TYPE"},   {"TYPESTR"},
                                          {"ORDER"}, {"PRICE"},  {"WEIGHTPER"}, {"S1"},     {"S2"},
                                          {"S3"},    {"S4"},     {"MARKUP"},    {"ACTIVE"}, {"TTYPE"}};
// readCopy and writeCopy pair values with fields by position, so a lambda that indexes the copied
// values depends on the order of these lists.
const std::vector<CopiedField> laborFields{{"CODE"},  {"SUBC"},   {"DESC"},  {"RATEID"}, {"ORDER"},
                                           {"HOURS"}, {"S1"},     {"S2"},    {"S3"},     {"S4"},
                                           {"S5"},    {"MARKUP"}, {"ACTIVE"}};

// Opens the table only if it is closed.
void ensureOpen(TableComponent& table)
{
    if (!table.isOpen())
        table.open();
}

// Every record of the file, soft-deleted and deleted ones included, as the new RN counts them.
int fileRecordCount(TableComponent& all)
{
    ensureOpen(all);
    all.engineTable().refresh();
    return all.engineTable().recordCount();
}

// The update stamp honours the NoDaylightSaving setting.
double now(const CatalogStore& store)
{
    return data::CurrentUpdateStamp(store.state.NoDaylightSaving);
}

// Marks a row as new: stamped now, CREATION 0, this organization's id, and not deleted.
void writeNewRecordStamps(CatalogStore& store, TableComponent& row)
{
    row.setNumber(QStringLiteral("UPDATE"), now(store));
    row.setNumber(QStringLiteral("CREATION"), 0);
    row.setInteger(QStringLiteral("ORGID"), store.state.OrganizationId);
    row.setBoolean(QStringLiteral("DELETEDX"), false);
}

using Values = std::vector<QVariant>;

// The values come back in the order of `fields`, one per field.
Values readCopy(const TableComponent& source, const std::vector<CopiedField>& fields)
{
    Values values;
    for (const CopiedField& field : fields) {
        values.push_back(source.value(QString::fromLatin1(field.name)));
    }
    return values;
}

// Beyond the copied fields, this also clears ITEMLID and DELETEDX, so a revived soft-deleted
// record becomes live. Key, RN, CREATION and ORGID are left as they are.
void writeCopy(CatalogStore& store, TableComponent& target, const std::vector<CopiedField>& fields,
               const Values& values)
{
    for (size_t i = 0; i < fields.size(); ++i)
        target.setValue(QString::fromLatin1(fields[i].name), values[i]);
    target.setText(QStringLiteral("ITEMLID"), QString());
    target.setBoolean(QStringLiteral("DELETEDX"), false);
    target.setNumber(QStringLiteral("UPDATE"), now(store));
}

// `view` is the current grid's table and the source of the copy; `all` is the whole file, searched
// and written when a record is revived.
struct CatalogFile {
    TableComponent& view;
    TableComponent& all;
    QString keyField;
    RecordKind kind;
    const std::vector<CopiedField>& fields;
    // The next soft-deleted record after a record, in file order; 0 when there is none.
    std::function<int(int after)> nextSoftDeleted;
};

// First tries to revive a soft-deleted record that has a key, and otherwise appends a new one. The
// result is empty when there is nothing to copy. A revival returns the old id with true; an append
// sets only the new id.
DuplicateResult duplicate(CatalogStore& store, const CatalogFile& file,
                          const std::function<void(TableComponent&, const Values&)>& derive)
{
    // A new row nothing was typed into is no record yet: there is nothing to copy.
    if (fileRecordCount(file.all) == 0 || !file.view.isOpen() || file.view.currentRow() < 0 ||
        file.view.holdsOnlyStartingValues())
        return {};
    // The rollback restores BusyGuard on every return below.
    const QScopedValueRollback busy(store.state.BusyGuard, true);
    // Read before the file is searched, while the view still sits on the source row.
    const Values values = readCopy(file.view, file.fields);
    DuplicateResult result;
    // A soft-deleted record without a key (a new row given up before it got one) cannot be revived;
    // the next one in file order is taken instead.
    for (int reusable = file.nextSoftDeleted(0); reusable > 0; reusable = file.nextSoftDeleted(reusable)) {
        dbf::Table& engine = file.all.engineTable();
        engine.read(reusable);
        // A key of 0 cannot be located, so that record is passed over.
        const std::int64_t id = engine.integer(file.keyField.toStdString());
        if (id == 0)
            continue;
        // The key alone is looked up through the component's key cache; the slower look-up by key and
        // flag is needed only when a live record holds the same key first.
        const bool found =
            (file.all.locate(file.keyField, id) && file.all.physicalRecord() == reusable) ||
            file.all.locate(file.keyField + QStringLiteral(";DELETEDX"), QVariantList{qint64(id), true});
        if (found) {
            // The revival is written through `all`; the view is refreshed afterwards so that it
            // shows the record.
            file.all.edit();
            writeCopy(store, file.all, file.fields, values);
            derive(file.all, values);
            file.all.post();
            file.view.refresh();
            return {id, true};
        }
    }
    store.state.NewRowExpected[file.kind] = true;
    // Counted before the append, so the new row is not included. With 40 records in the file,
    // deleted ones included, the copy gets RN 41.
    const int records = fileRecordCount(file.all);
    result.id = data::NewUniqueId(store.state, file.all, file.keyField);
    file.view.append();
    writeCopy(store, file.view, file.fields, values);
    derive(file.view, values);
    file.view.setInteger(QStringLiteral("RN"), records + 1);
    file.view.setInteger(file.keyField, result.id);
    writeNewRecordStamps(store, file.view);
    file.view.post();
    return result;
}

} // namespace

// Fills a part row that the caller has already opened; it neither appends nor posts. It sets S3
// and MARKUP on, S1 and S2 off, gives the next RN and a new PARTID, and writes cost basis `slot`
// with its marker. Returns the new id.
std::int64_t FillNewPart(CatalogStore& store, TableComponent& view, int slot)
{
    TableComponent& all = store.data.PartsTable3;
    const int records = fileRecordCount(all);
    const std::int64_t id = data::NewUniqueId(store.state, all, QStringLiteral("PARTID"));
    view.setBoolean(QStringLiteral("S1"), false);
    view.setBoolean(QStringLiteral("S2"), false);
    view.setBoolean(QStringLiteral("S3"), true);
    view.setBoolean(QStringLiteral("MARKUP"), true);
    view.setInteger(QStringLiteral("RN"), records + 1);
    view.setInteger(QStringLiteral("PARTID"), id);
    view.setText(QStringLiteral("ITEMLID"), QString());
    WriteCostBasis(view, slot, true);
    view.setText(QStringLiteral("TYPESTR"), CostBasisMarker);
    writeNewRecordStamps(store, view);
    return id;
}

// Fills a labor item row the same way as a part, with `rateId` as its rate. It does not append or
// post.
std::int64_t FillNewLaborItem(CatalogStore& store, TableComponent& view, std::int64_t rateId)
{
    TableComponent& all = store.data.LaborTable3;
    const int records = fileRecordCount(all);
    const std::int64_t id = data::NewUniqueId(store.state, all, QStringLiteral("LABORID"));
    view.setBoolean(QStringLiteral("S1"), false);
    view.setBoolean(QStringLiteral("S2"), false);
    view.setBoolean(QStringLiteral("S3"), true);
    view.setBoolean(QStringLiteral("MARKUP"), true);
    view.setInteger(QStringLiteral("RN"), records + 1);
    view.setInteger(QStringLiteral("LABORID"), id);
    view.setInteger(QStringLiteral("RATEID"), rateId);
    writeNewRecordStamps(store, view);
    return id;
}

// A rate row only gets its key and stamps; it has no RN.
std::int64_t FillNewRate(CatalogStore& store, TableComponent& view)
{
    const std::int64_t id = data::NewUniqueId(store.state, store.data.RatesTable2, QStringLiteral("RATEID"));
    view.setInteger(QStringLiteral("RATEID"), id);
    writeNewRecordStamps(store, view);
    return id;
}

DuplicateResult DuplicatePart(CatalogStore& store)
{
    data::TEstimateData& d = store.data;
    return duplicate(store,
                     {d.PartsTable, d.PartsTable3, QStringLiteral("PARTID"), RecordKind::Parts, partFields,
                      [&store](int after) { return store.NextSoftDeletedPart(after); }},
                     [](TableComponent& target, const Values& values) {
                         // values[3] is TYPE in partFields, so the copy's cost basis is written
                         // again from the source's TYPE.
                         WriteCostBasis(target, values[3].toInt(), true);
                     });
}

DuplicateResult DuplicateLaborItem(CatalogStore& store)
{
    data::TEstimateData& d = store.data;
    return duplicate(store,
                     {d.LaborTable, d.LaborTable3, QStringLiteral("LABORID"), RecordKind::LaborItems,
                      laborFields, [&store](int after) { return store.NextSoftDeletedLabor(after); }},
                     [](TableComponent&, const Values&) {});
}

// The record stays in the file, flagged DELETEDX, where duplicate() can later revive it.
void SoftDeleteCurrent(CatalogStore& store, TableComponent& view)
{
    view.edit();
    view.setNumber(QStringLiteral("UPDATE"), now(store));
    view.setBoolean(QStringLiteral("DELETEDX"), true);
    view.post();
    view.refresh();
}

// Swaps the RN of the current row with the RN of the row below (`down`) or above. For example, a
// row with RN 5 moved down past RN 6 ends with RN 6, and its neighbour with RN 5.
void MoveInUnsortedOrder(CatalogStore& store, TableComponent& view, const QString& keyField, bool down)
{
    if (!view.isOpen() || view.recordCount() < 2 || view.currentRow() < 0)
        return;
    const QString rnField = QStringLiteral("RN");
    const std::int64_t a = view.integer(rnField);
    const std::int64_t id = view.integer(keyField);
    const int own = view.physicalRecord();
    if (down)
        view.next();
    else
        view.prior();
    // At the last row next() stays put (and at the first row prior() does), so `neighbour` is
    // false. The row then gets its own RN back and is only stamped.
    const bool neighbour = view.physicalRecord() != own;
    const std::int64_t b = view.integer(rnField);
    view.edit();
    // This writes the neighbour: it takes this row's RN.
    view.setInteger(rnField, a);
    view.setNumber(QStringLiteral("UPDATE"), now(store));
    view.post();
    if (!neighbour) {
        view.refresh();
        return;
    }
    // Posted rows keep their places until the refresh, so the moved record is the row next to this one.
    if (down)
        view.prior();
    else
        view.next();
    // If stepping back did not land on the original row, it is found again by its key.
    if (view.physicalRecord() != own)
        view.locate(keyField, id);
    view.edit();
    // The original row takes the neighbour's RN, which completes the swap once the view is
    // refreshed.
    view.setInteger(rnField, b);
    view.setNumber(QStringLiteral("UPDATE"), now(store));
    view.post();
    view.refresh();
}

// A row without a PARTID is given one before its cost basis is written, so the written row has a
// key.
void ChangeCostBasis(CatalogStore& store, int slot)
{
    TableComponent& view = store.data.PartsTable;
    if (!view.isOpen() || view.currentRow() < 0)
        return;
    view.edit();
    if (view.integer(QStringLiteral("PARTID")) == 0)
        view.setInteger(QStringLiteral("PARTID"),
                        data::NewUniqueId(store.state, store.data.PartsTable3, QStringLiteral("PARTID")));
    WriteCostBasis(view, slot, false);
    view.setText(QStringLiteral("TYPESTR"), CostBasisMarker);
    view.setNumber(QStringLiteral("UPDATE"), now(store));
    view.post();
    view.refresh();
}

// Writes `rateId` into the current labor item, or into every row of the view when `wholeView` is
// set, starting from the first. Rows without a LABORID get a new one. Returns how many rows were
// written, or 0 when there is no current row.
int AssignRate(CatalogStore& store, TableComponent& view, std::int64_t rateId, bool wholeView)
{
    if (!view.isOpen() || view.currentRow() < 0)
        return 0;
    // The count is taken once, before any row is written.
    const int rows = wholeView ? view.recordCount() : 1;
    if (wholeView)
        view.first();
    int written = 0;
    for (; written < rows && !view.eof() && view.currentRow() >= 0; ++written) {
        view.edit();
        if (view.integer(QStringLiteral("LABORID")) == 0)
            view.setInteger(QStringLiteral("LABORID"), data::NewUniqueId(store.state, store.data.LaborTable3,
                                                                         QStringLiteral("LABORID")));
        view.setInteger(QStringLiteral("RATEID"), rateId);
        view.setNumber(QStringLiteral("UPDATE"), now(store));
        view.post();
        // The view advances only between rows, so it stays on the last written row until the
        // refresh.
        if (written + 1 < rows)
            view.next();
    }
    view.refresh();
    return written;
}

// Returns true only when the code changed, meaning it had letters that the current locale
// upper-cases.
bool UpperCaseCode(TableComponent& view)
{
    if (!view.isOpen() || view.currentRow() < 0)
        return false;
    const QString code = view.text(QStringLiteral("CODE"));
    const QString upper = QLocale().toUpper(code);
    if (upper == code)
        return false;
    // A new row takes the code as it is typed and is stored by whatever stores the typing: a post of
    // its own here would be a second write, and a second message when the file refuses it.
    const bool newRow = view.state() == TableComponent::State::Insert;
    view.edit();
    view.setText(QStringLiteral("CODE"), upper);
    if (!newRow)
        view.post();
    return true;
}

} // namespace costrel::catalog
