/*
 * Removes records from the data module's tables for the "Empty database" choices. Run walks the
 * choices in a fixed order, and wraps each removal in step so that the first failure ends the run.
 * Whole tables go through EmptyTable, which first tries to hold the file alone and otherwise marks
 * records through the component. The selective removals gather ids with Scan and hand them to
 * softDeleteWhere for each table that points at them. TablePass opens or refreshes a component
 * around each scan or write so that reads see the writes made before.
 */
#include "exchange/database_emptier.h"

#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/own_opens_released.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/os/exception_text.h"

#include <QFileInfo>

#include <exception>
#include <functional>
#include <set>

namespace costrel::exchange {

namespace {

// The engine table of a component for one pass: opened for it when closed (and closed again),
// otherwise refreshed afterwards so that its rows show the pass's writes.
class TablePass {
public:
    // A closed component is opened for the pass. An open one has any pending edit posted first, so
    // that its row is in the file before the engine table is refreshed.
    explicit TablePass(dataset::TableComponent& component)
        : component_(component), opened_(!component.isOpen())
    {
        if (opened_)
            component_.open();
        else if (component_.isEditing())
            component_.post();
        component_.engineTable().refresh();
    }
    // A destructor must not throw, so close and refresh errors are swallowed.
    ~TablePass()
    {
        try {
            if (opened_)
                component_.close();
            else
                component_.refresh();
        } catch (const std::exception&) {
            // The component is re-read when next opened; nothing to keep here.
        }
    }
    // A copy would close or refresh the same component a second time.
    TablePass(const TablePass&) = delete;
    TablePass& operator=(const TablePass&) = delete;
    dbf::Table& table() { return component_.engineTable(); }

private:
    dataset::TableComponent& component_;
    bool opened_;
};

// One scan: calls visit(recno, values) for every record not deleted in the file and, when liveOnly,
// not soft-deleted, with the named fields decoded.
void Scan(dbf::Table& t, const std::vector<const char*>& fields, bool liveOnly,
          const std::function<void(int, const std::vector<dbf::FieldValue>&)>& visit)
{
    std::vector<int> numbers;
    for (const char* f : fields)
        numbers.push_back(t.field(f));
    // DELETEDX, when the table has it, is read after the requested fields. visit therefore finds
    // the requested values at the same indexes as in fields, and DELETEDX at values.back().
    const int deleted = t.fieldIndex("DELETEDX");
    if (deleted >= 0)
        numbers.push_back(deleted);
    std::vector<dbf::FieldValue> values;
    // Records are numbered from 1, and records deleted in the file are always skipped, whatever
    // liveOnly says.
    for (int r = 1; r <= t.recordCount(); ++r) {
        t.read(r);
        if (t.isDeleted())
            continue;
        t.readValues(numbers, values);
        if (liveOnly && deleted >= 0 && values.back().boolean)
            continue;
        visit(r, values);
    }
}

// Each record gets DELETEDX set and the run's stamp in UPDATE. alsoChange edits the same record
// buffer before the single write.
void SoftDelete(dbf::Table& t, const std::vector<int>& records, double stamp,
                const std::function<void(dbf::Table&)>& alsoChange = {})
{
    const int deleted = t.field("DELETEDX");
    const int update = t.field("UPDATE");
    for (int r : records) {
        t.read(r);
        t.setBoolean(deleted, true);
        t.setNumber(update, stamp);
        if (alsoChange)
            alsoChange(t);
        t.write();
    }
}

} // namespace

DatabaseEmptier::DatabaseEmptier(data::MainState& state, data::TEstimateData& data)
    : state_(state), data_(data)
{
    stamp_ = data::CurrentUpdateStamp(state_.NoDaylightSaving);
}

void DatabaseEmptier::step(EmptyResult& result, const QString& what, const std::function<void()>& work)
{
    // Once a step has failed, the later steps do nothing, so result.done lists only the steps that
    // finished before the failure.
    if (!result.error.isEmpty())
        return;
    try {
        work();
        result.done << what;
    } catch (const dbf::DbfError& error) {
        // The error is prefixed with the step's label, as in "all bids: " followed by the table's
        // message.
        result.error = what + QStringLiteral(": ") + error.text();
    } catch (const std::exception& error) {
        result.error = what + QStringLiteral(": ") + os::exceptionText(error);
    }
}

EmptyResult DatabaseEmptier::Run(const EmptyChoices& c)
{
    // Each run takes a fresh stamp, so every soft delete of one run carries the same UPDATE value.
    stamp_ = data::CurrentUpdateStamp(state_.NoDaylightSaving);
    EmptyResult result;
    data::TEstimateData& d = data_;
    const bool soft = c.PropagateDelete;
    auto empty = [&](std::initializer_list<dataset::TableComponent*> tables) {
        for (dataset::TableComponent* table : tables)
            EmptyTable(*table, soft);
    };
    // Removing inactive customers excludes the estimate, bid and all-customer choices, since it
    // already removes those customers' estimates and bids.
    if (c.InactiveCustomers) {
        step(result, QStringLiteral("inactive customers, estimates, and bids"),
             [&] { DeleteInactiveCustomers(); });
    } else {
        // When both are chosen, the dated removal wins over removing everything, and likewise for
        // bids.
        if (c.EarlyEstimates)
            step(result, QStringLiteral("early estimates"), [&] { DeleteEarlyEstimates(c.Before); });
        else if (c.AllEstimates)
            step(result, QStringLiteral("all estimates"), [&] {
                empty({&d.ProjectsTable4, &d.EstimateTable6, &d.WorkOrder1aTable, &d.WorkOrder2aTable,
                       &d.IProjectTable2});
            });
        if (c.EarlyBids)
            step(result, QStringLiteral("early bids"), [&] { DeleteEarlyBids(c.Before); });
        else if (c.AllBids)
            // The other items' bid lines go with the bids.
            step(result, QStringLiteral("all bids"), [&] {
                empty({&d.IProjectTable2, &d.BidTable3, &d.HourssumTable, &d.MatssumTable, &d.LocssumTable,
                       &d.IOtherTable2});
            });
        if (c.AllCustomers)
            step(result, QStringLiteral("all customers"), [&] { empty({&d.CompanyTable2}); });
    }
    if (c.BidTemplates)
        step(result, QStringLiteral("all bid templates"), [&] { empty({&d.BidFormatTable3}); });
    if (c.EstimateFields)
        step(result, QStringLiteral("all estimate field definitions"), [&] { empty({&d.FieldsTable}); });
    if (c.CostFields)
        step(result, QStringLiteral("all part field definitions"), [&] {
            // This table is opened here and closed after, unlike the others. An open that leaves
            // it closed without throwing becomes an OpenFailed DbfError, so step reports it.
            data::OpenTableChecked(state_, d.CostFieldsTable2, &d.RCostFieldsTable, false, true,
                                   data::DataFolderOf(state_, d));
            if (!d.CostFieldsTable2.isOpen())
                throw dbf::DbfError(dbf::ErrorCode::OpenFailed, d.CostFieldsTable2.tableName());
            EmptyTable(d.CostFieldsTable2, soft);
            data::SafeCloseTable(d.CostFieldsTable2);
        });
    if (c.SelectedParts)
        step(result, QStringLiteral("selected parts, material and assy items"),
             [&] { DeletePartsByVendor(c.PartsVendor); });
    else if (c.AllParts)
        // With the assemblies go their labor lines too.
        step(result, QStringLiteral("all parts, material and assy items"), [&] {
            empty({&d.IPartsTable2, &d.PartsTable4, &d.AssyTable2, &d.ILaborTable2});
        });
    if (c.SelectedLabor)
        step(result, QStringLiteral("selected labor and assy items"),
             [&] { DeleteLaborByVendor(c.LaborVendor); });
    else if (c.AllLabor)
        step(result, QStringLiteral("all labor and assy items"), [&] {
            empty({&d.ILaborTable2, &d.AssyTable2, &d.LaborTable4, &d.RatesTable2, &d.IPartsTable2});
        });
    if (c.OtherItems)
        step(result, QStringLiteral("all other items"), [&] {
            empty({&d.OtherTable4, &d.IOtherTable2, &d.TaxesTable, &d.MarkupsTable});
        });
    if (c.MyCompany)
        step(result, QStringLiteral("my company info"), [&] {
            empty({&d.MyCompanyTable2, &d.EstimatorTable2});
        });
    return result;
}

bool DatabaseEmptier::emptyWholeFile(dataset::TableComponent& table, bool soft)
{
    // Without a database there is no file to hold, and EmptyTable falls back to marking records
    // through the component.
    dataset::Database* database = table.database();
    if (!database)
        return false;
    const QString folder = database->folder();
    const QString path = dbf::resolveTablePath(folder, table.tableName());
    // Every component of this program on the file lets go of it for the moment.
    std::vector<dataset::TableComponent*> closed;
    // Comparing resolved paths catches every open component on this file, even one opened under
    // another table name. Pending edits are posted before closing so they reach the file.
    for (const data::TableEntry& entry : data_.tables()) {
        dataset::TableComponent* other = entry.component;
        if (!other->isOpen() || other->database() != database ||
            dbf::resolveTablePath(folder, other->tableName()) != path)
            continue;
        if (other->isEditing())
            other->post();
        other->close();
        closed.push_back(other);
    }
    const data::OwnOpensReleased ownOpens(path);
    bool done = true;
    try {
        const QString name = QFileInfo(path).fileName();
        if (soft) {
            // Held alone, the records are written without a lock each.
            dbf::Table t;
            // The exclusive open fails with TableBusy when the file is open elsewhere, which is
            // handled below.
            t.open(folder, name, dbf::OpenMode::Exclusive);
            std::vector<int> records;
            for (int r = 1; r <= t.recordCount(); ++r)
                if (!t.isDeleted(r))
                    records.push_back(r);
            SoftDelete(t, records, stamp_);
            t.close();
        } else {
            dbf::emptyTable(folder, name);
        }
    } catch (const dbf::DbfError& error) {
        // Another workstation has it open: the records are marked one by one through the share.
        if (error.code() != dbf::ErrorCode::TableBusy) {
            for (dataset::TableComponent* other : closed)
                other->open();
            throw;
        }
        done = false;
    }
    for (dataset::TableComponent* other : closed)
        other->open();
    return done;
}

void DatabaseEmptier::EmptyTable(dataset::TableComponent& table, bool soft)
{
    // A whole file goes fastest held alone: replaced by an empty one, or marked without locks.
    if (emptyWholeFile(table, soft))
        return;
    // This path goes through the component's own open. Live record numbers are gathered before any
    // record is changed, and markDeleted is skipped when none are live.
    TablePass pass(table);
    dbf::Table& t = pass.table();
    std::vector<int> records;
    for (int r = 1; r <= t.recordCount(); ++r)
        if (!t.isDeleted(r))
            records.push_back(r);
    if (soft)
        SoftDelete(t, records, stamp_);
    else if (!records.empty())
        t.markDeleted(records);
}

DatabaseEmptier::Ids DatabaseEmptier::softDeleteWhere(dataset::TableComponent& table, const char* field,
                                                      const Ids& ids, const char* keyField)
{
    Ids keys;
    // Empty ids return an empty set without opening the table.
    if (ids.empty())
        return keys;
    TablePass pass(table);
    std::vector<int> records;
    std::vector<const char*> fields{field};
    if (keyField)
        fields.push_back(keyField);
    // For example, with IPartsTable2, field PARTID and keyField ASSYID, the result is the
    // assemblies whose lines for those parts were just removed.
    Scan(pass.table(), fields, true, [&](int r, const std::vector<dbf::FieldValue>& v) {
        if (!ids.count(v[0].integer))
            return;
        records.push_back(r);
        if (keyField)
            keys.insert(v[1].integer);
    });
    SoftDelete(pass.table(), records, stamp_);
    return keys;
}

void DatabaseEmptier::SoftDeleteEstimates(const Ids& estimates)
{
    data::TEstimateData& d = data_;
    // The estimates themselves, in ProjectsTable4, go last, after the records that point at them.
    for (dataset::TableComponent* lines :
         {&d.EstimateTable6, &d.WorkOrder1aTable, &d.WorkOrder2aTable, &d.IProjectTable2, &d.ProjectsTable4})
        softDeleteWhere(*lines, "PID", estimates);
}

void DatabaseEmptier::SoftDeleteBids(const Ids& bids)
{
    data::TEstimateData& d = data_;
    // The bids themselves, in BidTable3, go last, after their sum rows and links.
    for (dataset::TableComponent* rows : {&d.HourssumTable, &d.MatssumTable, &d.LocssumTable,
                                          &d.IProjectTable2, &d.IOtherTable2, &d.BidTable3})
        softDeleteWhere(*rows, "BIDID", bids);
}

void DatabaseEmptier::DeleteInactiveCustomers()
{
    data::TEstimateData& d = data_;
    Ids customers;
    std::vector<int> records;
    {
        // A customer is selected when its S1 is set. The pass ends in this block, so the company
        // component is released before the estimate and bid tables are touched.
        TablePass pass(d.CompanyTable2);
        Scan(pass.table(), {"CID", "S1"}, true, [&](int r, const std::vector<dbf::FieldValue>& v) {
            if (!v[1].boolean)
                return;
            customers.insert(v[0].integer);
            records.push_back(r);
        });
    }
    // With no such customer, no other table is opened.
    if (customers.empty())
        return;
    auto ofCustomers = [&](dataset::TableComponent& table, const char* key) {
        Ids ids;
        TablePass pass(table);
        // Gathers the key of every live record whose CID belongs to one of the selected customers.
        Scan(pass.table(), {"CID", key}, true, [&](int, const std::vector<dbf::FieldValue>& v) {
            if (customers.count(v[0].integer))
                ids.insert(v[1].integer);
        });
        return ids;
    };
    SoftDeleteEstimates(ofCustomers(d.ProjectsTable4, "PID"));
    SoftDeleteBids(ofCustomers(d.BidTable3, "BIDID"));
    // The customers are marked last, by the record numbers from the first scan, after their
    // estimates and bids.
    TablePass pass(d.CompanyTable2);
    SoftDelete(pass.table(), records, stamp_);
}

namespace {

// Live records dated before the limit; a record without a date is not dated before anything.
DatabaseEmptier::Ids DatedBefore(dataset::TableComponent& table, const char* key, const QDate& before)
{
    DatabaseEmptier::Ids ids;
    TablePass pass(table);
    // The test is strict, so a record dated on the limit is kept, and a record with an invalid
    // date is never selected.
    Scan(pass.table(), {key, "DATE"}, true, [&](int, const std::vector<dbf::FieldValue>& v) {
        if (v[1].date.isValid() && v[1].date < before)
            ids.insert(v[0].integer);
    });
    return ids;
}

} // namespace

void DatabaseEmptier::DeleteEarlyEstimates(const QDate& before)
{
    SoftDeleteEstimates(DatedBefore(data_.ProjectsTable4, "PID", before));
}

void DatabaseEmptier::DeleteEarlyBids(const QDate& before)
{
    SoftDeleteBids(DatedBefore(data_.BidTable3, "BIDID", before));
}

void DatabaseEmptier::softDeleteEmptyAssemblies(const Ids& assemblies)
{
    if (assemblies.empty())
        return;
    Ids used;
    // Lines soft-deleted just before are no longer live, so they are skipped. For example, an
    // assembly 7 with lines for parts 1 and 2 keeps a live line after part 1's vendor goes, and is
    // not removed.
    for (dataset::TableComponent* lines : {&data_.IPartsTable2, &data_.ILaborTable2}) {
        TablePass pass(*lines);
        Scan(pass.table(), {"ASSYID"}, true, [&](int, const std::vector<dbf::FieldValue>& v) {
            if (assemblies.count(v[0].integer))
                used.insert(v[0].integer);
        });
    }
    Ids empty;
    for (std::int64_t id : assemblies)
        if (!used.count(id))
            empty.insert(id);
    softDeleteWhere(data_.AssyTable2, "ASSYID", empty);
}

void DatabaseEmptier::DeletePartsByVendor(const QString& vendor)
{
    data::TEstimateData& d = data_;
    Ids parts;
    std::vector<int> records;
    {
        TablePass pass(d.PartsTable4);
        // Same text exactly: no trimming, same case.
        Scan(pass.table(), {"PARTID", "VENDOR"}, true, [&](int r, const std::vector<dbf::FieldValue>& v) {
            // A part with an empty VENDOR matches only an empty vendor.
            if (v[1].text != vendor)
                return;
            parts.insert(v[0].integer);
            records.push_back(r);
        });
    }
    // Lines go first, then the assemblies they leave empty, and the parts last, with ITEMLID
    // cleared on each.
    const Ids assemblies = softDeleteWhere(d.IPartsTable2, "PARTID", parts, "ASSYID");
    softDeleteEmptyAssemblies(assemblies);
    TablePass pass(d.PartsTable4);
    const int itemListId = pass.table().field("ITEMLID");
    SoftDelete(pass.table(), records, stamp_,
               [itemListId](dbf::Table& t) { t.setText(itemListId, QString()); });
}

void DatabaseEmptier::DeleteLaborByVendor(const QString& vendor)
{
    data::TEstimateData& d = data_;
    Ids labor, rates;
    std::vector<int> records;
    {
        TablePass pass(d.LaborTable4);
        Scan(pass.table(), {"LABORID", "SUBC", "RATEID"}, true,
             [&](int r, const std::vector<dbf::FieldValue>& v) {
                 if (v[1].text != vendor)
                     return;
                 labor.insert(v[0].integer);
                 rates.insert(v[2].integer);
                 records.push_back(r);
             });
        // Labor items are marked inside this pass because the rate rescan below must no longer see
        // them as live.
        SoftDelete(pass.table(), records, stamp_);
    }
    const Ids assemblies = softDeleteWhere(d.ILaborTable2, "LABORID", labor, "ASSYID");
    softDeleteEmptyAssemblies(assemblies);
    // A rate goes with the last live labor item that used it.
    {
        TablePass pass(d.LaborTable4);
        // Every rate still used by a live labor item is dropped from the set. For example, rate 4
        // used by labor 10 of the removed vendor and labor 11 of another vendor is kept, because
        // labor 11 is still live.
        Scan(pass.table(), {"RATEID"}, true,
             [&](int, const std::vector<dbf::FieldValue>& v) { rates.erase(v[0].integer); });
    }
    softDeleteWhere(d.RatesTable2, "RATEID", rates);
}

QStringList DatabaseEmptier::VendorNames(data::TEstimateData& d)
{
    QStringList names;
    std::set<QString> seen;
    auto collect = [&](dataset::TableComponent& table, const char* field) {
        // Each table is read in its own try, so one unreadable table does not drop the names
        // already found in the others.
        try {
            TablePass pass(table);
            // A table without the field adds no names.
            if (pass.table().fieldIndex(field) < 0)
                return;
            Scan(pass.table(), {field}, true, [&](int, const std::vector<dbf::FieldValue>& v) {
                // Names are kept once each, by exact text, in the order first seen; empty names
                // are skipped.
                if (!v[0].text.isEmpty() && seen.insert(v[0].text).second)
                    names << v[0].text;
            });
        } catch (const std::exception&) {
            // A table that cannot be read adds no names.
        }
    };
    collect(d.PartsTable4, "VENDOR");
    collect(d.LaborTable4, "SUBC");
    collect(d.EstimateTable6, "VENDOR");
    return names;
}

} // namespace costrel::exchange
