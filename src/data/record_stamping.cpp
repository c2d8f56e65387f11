#include "data/record_stamping.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/os/work_aside.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace costrel::data {

namespace {

// Closes a component on leaving the scope when the scope opened it.
class OpenedHere {
public:
    explicit OpenedHere(dataset::TableComponent& table) : table_(table), opened_(!table.isOpen())
    {
        if (opened_)
            table_.open();
    }
    ~OpenedHere()
    {
        if (opened_)
            table_.close();
    }
    OpenedHere(const OpenedHere&) = delete;
    OpenedHere& operator=(const OpenedHere&) = delete;
    bool opened() const { return opened_; }

private:
    dataset::TableComponent& table_;
    bool opened_;
};

// Shows every record of a component while in scope, then puts its filter back.
class Unfiltered {
public:
    explicit Unfiltered(dataset::TableComponent& table) : table_(table), was_(table.filtered())
    {
        if (was_)
            table_.setFiltered(false);
    }
    ~Unfiltered()
    {
        if (was_)
            table_.setFiltered(true);
    }
    Unfiltered(const Unfiltered&) = delete;
    Unfiltered& operator=(const Unfiltered&) = delete;

private:
    dataset::TableComponent& table_;
    bool was_;
};

} // namespace

RecordId NewUniqueId(MainState& state, dataset::TableComponent& table, const QString& keyField)
{
    OpenedHere open(table);
    // The whole file, deleted records included: at most that many ids can be taken.
    const std::int64_t recordCount = table.engineTable().recordCount();
    return state.Ids.NewUniqueId(recordCount,
                                 [&](RecordId id) { return table.keyExistsInFile(keyField, id); });
}

void StampTable(MainState& state, dataset::TableComponent& view, dataset::TableComponent& work,
                StampKind kind, const std::function<bool(qint64 done, qint64 total)>& records)
{
    const bool separate = &view != &work;
    std::optional<OpenedHere> viewOpen;
    if (separate) {
        if (view.isOpen())
            view.refresh();
        else
            viewOpen.emplace(view);
    }
    OpenedHere workOpen(work);
    {
        Unfiltered all(work);
        const UpdateStamp stamp = CurrentUpdateStamp(state.NoDaylightSaving);
        const bool defaults = kind == StampKind::Defaults;
        const QString name = work.tableName();
        const bool madeWhole = defaults && state.FirstRunMade.created(name);
        const TableSchema* schema = findSchema(name);
        // One change rewritten in blocks: through the cursor every record took a lock, a write and a
        // header update of its own, about a minute for the items of a large database.
        dbf::Table& file = work.engineTable();
        const int update = file.field("UPDATE"), creation = file.field("CREATION"),
                  orgId = file.field("ORGID");
        const int key = defaults && schema && !schema->key.empty() ? file.field(schema->key) : -1;
        // Whether the first run made the record or wrote it itself.
        auto made = [&] {
            return madeWhole || (key >= 0 && state.FirstRunMade.wrote(name, file.integer(key)));
        };
        const bool whole = work.showsWholeFile();
        std::vector<int> rows;
        if (!whole) {
            work.refresh(); // rows appended through other components since it last read the file
            rows = work.visibleRecords();
            std::sort(rows.begin(), rows.end());
        }
        const int total = file.recordCount();
        // Only a table walked through a component of its own may be rewritten while the window
        // paints: a repaint then reads the shown component, never this one's table. Reading and
        // writing every record waits for the disk, so the rewrite runs on a thread of its own then,
        // and the window hears how far it is.
        const bool mayReport = records && separate;
        const std::int64_t organization = state.OrganizationId;
        os::runAside(
            [&](const os::AsideProgress& tell) {
                file.rewriteRecords(1, total, [&] {
                    if (file.recno() % 4096 == 0)
                        tell(file.recno(), total);
                    if (file.isDeleted() ||
                        (!whole && !std::binary_search(rows.begin(), rows.end(), file.recno())))
                        return false;
                    const UpdateStamp was = file.number(update);
                    if (defaults && made())
                        file.setNumber(update, 0);
                    else if (was != 0)
                        file.setNumber(update, stamp);
                    file.setNumber(creation, 0);
                    file.setInteger(orgId, organization);
                    return true;
                });
            },
            mayReport
                ? os::AsideProgress([&records](std::int64_t done, std::int64_t all) { records(done, all); })
                : os::AsideProgress());
    }
    if (separate)
        view.refresh();
    work.refresh();
}

void StampAllTables(MainState& state, TEstimateData& d,
                    const std::function<void(const QString& table, int index, int count)>& progress,
                    StampKind kind, const std::function<bool(qint64 done, qint64 total)>& records)
{
    const std::pair<dataset::TableComponent*, dataset::TableComponent*> tables[] = {
        {&d.AssyTable, &d.AssyTable2},
        {&d.BidTable, &d.BidTable3},
        {&d.BidFormatTable, &d.BidFormatTable2},
        {&d.CostFieldsTable, &d.CostFieldsTable2},
        {&d.CompanyTable, &d.CompanyTable2},
        {&d.EstimateTable, &d.EstimateTable6},
        {&d.EstimatorTable, &d.EstimatorTable2},
        {&d.FieldsTable, &d.FieldsTable},
        {&d.HourssumTable, &d.HourssumTable},
        {&d.ILaborTable, &d.ILaborTable2},
        {&d.IOtherTable, &d.IOtherTable2},
        {&d.IPartsTable, &d.IPartsTable2},
        {&d.IProjectTable, &d.IProjectTable2},
        {&d.LaborTable, &d.LaborTable4},
        {&d.MatssumTable, &d.MatssumTable},
        {&d.LocssumTable, &d.LocssumTable},
        {&d.MyCompanyTable, &d.MyCompanyTable2},
        {&d.OtherTable, &d.OtherTable4},
        {&d.PartsTable, &d.PartsTable4},
        {&d.ProjectsTable, &d.ProjectsTable4},
        {&d.RatesTable, &d.RatesTable2},
        {&d.WorkOrder1Table, &d.WorkOrder1aTable},
        {&d.WorkOrder2Table, &d.WorkOrder2aTable},
        {&d.TaxesTable, &d.TaxesTable},
        {&d.MarkupsTable, &d.MarkupsTable},
    };
    const int count = static_cast<int>(std::size(tables));
    for (int index = 0; index < count; ++index) {
        const auto& [view, work] = tables[index];
        if (progress)
            progress(work->tableName(), index, count);
        // The default bid template is named by key by every bid made with it: it carries the
        // start's time, so that it travels with the first sync together with those bids. The other
        // defaults keep UPDATE 0, so that an installation joining an organisation takes its records.
        const StampKind tableKind =
            kind == StampKind::Defaults && view == &d.BidFormatTable ? StampKind::Edited : kind;
        StampTable(state, *view, *work, tableKind, records);
    }
}

void DeleteAllRecords(MainState& state, dataset::TableComponent& table, bool soft)
{
    table.setFiltered(false);
    table.refresh();
    table.first();
    if (soft) {
        while (!table.eof()) {
            table.edit();
            table.setNumber(QStringLiteral("UPDATE"), CurrentUpdateStamp(state.NoDaylightSaving));
            table.setBoolean(QStringLiteral("DELETEDX"), true);
            table.post();
            table.next();
        }
    } else {
        while (!table.isEmpty())
            table.deleteRecord();
    }
}

} // namespace costrel::data
