/*
 * Converts records between the local table layout and the columns the sync server exchanges.
 * Before an exchange, RunPreSyncPass runs one pass chosen by the caller. Each pass fills derived
 * columns (cost kinds, labor rates, travelling lengths, day numbers, company terms) only in
 * records changed since their last exchange, writing straight through the dbf file behind a
 * TableComponent. FillMirrors and ReadBackMirrors copy tax and markup items between OtherTable4
 * and TaxesTable/MarkupsTable, where an existing copy is overwritten only by a newer UPDATE stamp.
 * After a reply, ApplyReceivedTable maps the server's table name to a local table, merges the
 * reply through the engine, and works the derived columns back out only on the records that merge
 * changed. Long walks call the engine's pause with progress counts so the window can paint.
 */
#include "sync/sync_conversions.h"

#include "platform/money/cents.h"
#include "platform/money/exact.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"
#include "sync/sync_engine.h"
#include "sync/sync_record_coder.h"
#include "sync/sync_text.h"

#include <QHash>

#include <cmath>
#include <functional>
#include <optional>

namespace costrel::sync {

using dataset::TableComponent;

namespace {

// The decimals LENGTH holds.
constexpr int LengthDecimals = 6;

// `pause` lets the window paint now and then.
using Pause = std::function<void(qint64 done, qint64 total)>;

// The engine is captured by reference, so it must outlive the returned function.
Pause enginePause(SyncEngine& engine)
{
    return [&engine](qint64 done, qint64 total) { engine.pause(done, total); };
}

// Visits the records changed since their last exchange (CREATION below UPDATE), each read into the
// file's buffer; a visit that returns true has its record written back.

template <typename Visit> void forChangedRecords(TableComponent& table, const Pause& pause, Visit visit)
{
    // The window paints between the steps too: a refresh of a large table takes a slice of its own.
    pause(0, 0);
    table.refresh();
    pause(0, 0);
    dbf::Table& file = table.engineTable();
    // Field positions are looked up once and reused for every record.
    const int creation = file.field("CREATION");
    const int update = file.field("UPDATE");
    const std::vector<int> records = RecordsOf(table, pause);
    qint64 done = 0;
    for (int recno : records) {
        pause(++done, static_cast<qint64>(records.size()));
        file.read(recno);
        // A record counts as changed when CREATION is below UPDATE: CREATION 5 and UPDATE 7 is
        // visited, equal stamps are skipped.
        if (file.number(creation) >= file.number(update))
            continue;
        // Every visit in this file returns true, so every changed record is written back.
        if (visit(file))
            file.write();
    }
    pause(0, 0);
    table.refresh();
}

void refreshIfOpen(TableComponent& table)
{
    if (table.isOpen())
        table.refresh();
}

// Whether a record of the table is live, by id, for many look-ups in a row.
QHash<std::int64_t, int> liveIds(TableComponent& table, const char* keyField, const Pause& pause)
{
    pause(0, 0);
    table.refresh();
    pause(0, 0);
    dbf::Table& file = table.engineTable();
    const int key = file.field(keyField);
    const int deleted = file.field("DELETEDX");
    // Maps id to record number. Records with DELETEDX set are left out, so look-ups miss them; of
    // two live records with one id, the later in order is kept.
    QHash<std::int64_t, int> ids;
    const std::vector<int> records = RecordsOf(table, pause);
    qint64 done = 0;
    for (int recno : records) {
        pause(++done, static_cast<qint64>(records.size()));
        file.read(recno);
        if (!file.boolean(deleted))
            ids.insert(file.integer(key), recno);
    }
    return ids;
}

QString nameOfSlot(const QStringList& names, int slot)
{
    // An out-of-range slot, such as the -2 that a TYPE of 0 gives in StampEstimateItemKinds,
    // yields an empty name.
    return slot >= 0 && slot < names.size() ? names[slot] : QString();
}

// The cost-kind columns a part's basis slot stands for.
struct PartKind {
    int ttype, lentype, weitype;
    bool metric;
};

// Slot 4, for example, gives TTYPE 3, LENTYPE 1, WEITYPE 1 and metric; slot 2 and any other slot
// give all zeros.
PartKind kindOfSlot(int slot)
{
    switch (slot) {
    case 0:
        return {1, 2, 0, false};
    case 1:
        return {3, 2, 1, false};
    case 3:
        return {1, 1, 0, true};
    case 4:
        return {3, 1, 1, true};
    default:
        return {0, 0, 0, false};
    }
}

// The inverse of kindOfSlot for slots 0, 1, 3 and 4; any other ttype goes to slot 2, whose kind is
// all zeros.
int slotOfKind(int ttype, bool metric)
{
    if (ttype == 1)
        return metric ? 3 : 0;
    if (ttype == 3)
        return metric ? 4 : 1;
    return 2;
}

} // namespace

SyncConversions::SyncConversions(SyncEngine& engine, data::MainState& state, data::TEstimateData& data,
                                 SetupCalls setup)
    : engine_(engine), state_(state), data_(data), setup_(std::move(setup))
{
}

// Imperial lengths travel as feet plus twelfths of inches, worked in money::Exact and cut to six
// decimals: 8 ft 4 in gives 8.333333.
double SyncConversions::TravellingLength(bool metric, double feet, double inches, double meters)
{
    if (metric)
        return meters;
    return (money::Exact::OfFigure(feet) + money::Exact::OfFigure(inches).DividedBy(12))
        .ToFigure(LengthDecimals);
}

void SyncConversions::SplitFeet(double length, double& feet, double& inches)
{
    // std::trunc rounds toward zero, so -1.5 gives feet -1 and inches -6.
    feet = std::trunc(length);
    // The length travelled to six decimals, so 8 ft 4 in arrives as 8.333333; its inches are
    // rounded to four decimals, so that 4 comes back as 4 and not 3.999996.
    inches = money::RoundDecimals((length - feet) * 12.0, 4);
}

// Each TYPE 2 (tax) or TYPE 3 (markup) item is upserted into its mirror table by IDV = OTHERID. An
// existing mirror row is rewritten only when the item's UPDATE is newer. A new row gets CREATION
// 0, so any UPDATE above 0 marks it as changed.
void SyncConversions::FillMirrors()
{
    TableComponent& items = data_.OtherTable4;
    items.refresh();
    dbf::Table& file = items.engineTable();
    const std::vector<int> records = RecordsOf(items);
    for (int recno : records) {
        file.read(recno);
        const int type = static_cast<int>(file.integer("TYPE"));
        if (type != 2 && type != 3)
            continue;
        TableComponent& mirrors = type == 2 ? data_.TaxesTable : data_.MarkupsTable;
        const std::int64_t id = file.integer("OTHERID");
        const double update = file.number("UPDATE");
        if (mirrors.locate(QStringLiteral("IDV"), id)) {
            if (!IsNewerStamp(update, mirrors.number(QStringLiteral("UPDATE"))))
                continue;
            mirrors.edit();
        } else {
            mirrors.append();
            mirrors.setInteger(QStringLiteral("IDV"), id);
            mirrors.setInteger(QStringLiteral("ORGID"), state_.OrganizationId);
            mirrors.setNumber(QStringLiteral("CREATION"), 0);
        }
        // The item's PRICE is multiplied by 100 for the mirror; ReadBackMirrors multiplies it by
        // 0.01 again.
        const double percent = money::DecimalProduct(file.number("PRICE"), 100);
        if (type == 2) {
            // Item tax codes 1 and 2 set INCMARKUP, and the mirror's ETAXI comes from the item's
            // EPIGGY rather than from the item's ETAXI.
            const int taxCode = static_cast<int>(file.integer("ETAXI"));
            mirrors.setBoolean(QStringLiteral("INCMARKUP"), taxCode == 1 || taxCode == 2);
            mirrors.setInteger(QStringLiteral("ETAXI"), file.boolean("EPIGGY") ? 1 : 0);
        } else {
            mirrors.setInteger(QStringLiteral("OTAXI"), file.integer("OTAXI"));
        }
        mirrors.setText(QStringLiteral("DESC"), file.text("DESC"));
        mirrors.setNumber(QStringLiteral("PRICE"), percent);
        mirrors.setNumber(QStringLiteral("UPDATE"), update);
        mirrors.setBoolean(QStringLiteral("DELETEDX"), file.boolean("DELETEDX"));
        mirrors.post();
        mirrors.refresh();
    }
}

void SyncConversions::ReadBackMirrors()
{
    TableComponent& items = data_.OtherTable4;
    // Taxes are read back first, then markups; the tax flag selects the columns that differ.
    for (TableComponent* mirrors : {&data_.TaxesTable, &data_.MarkupsTable}) {
        const bool tax = mirrors == &data_.TaxesTable;
        mirrors->refresh();
        mirrors->first();
        while (!mirrors->eof()) {
            const std::int64_t id = mirrors->integer(QStringLiteral("IDV"));
            const double update = mirrors->number(QStringLiteral("UPDATE"));
            const double price = mirrors->number(QStringLiteral("PRICE"));
            const bool deleted = mirrors->boolean(QStringLiteral("DELETEDX"));
            bool write = true;
            // A mirror row overwrites an existing item only when its UPDATE is newer than the
            // item's.
            if (items.locate(QStringLiteral("OTHERID"), id)) {
                write = IsNewerStamp(update, items.number(QStringLiteral("UPDATE")));
                if (write)
                    items.edit();
            } else if (deleted) {
                // A deleted record is never inserted.
                write = false;
            } else {
                items.append();
                items.setInteger(QStringLiteral("OTHERID"), id);
                items.setInteger(QStringLiteral("TYPE"), tax ? 2 : 3);
                items.setInteger(QStringLiteral("ORGID"), state_.OrganizationId);
                items.setNumber(QStringLiteral("CREATION"), 0);
                if (tax)
                    items.setInteger(QStringLiteral("ETAXI"), price == 0 ? 0 : 1);
            }
            if (write) {
                if (tax)
                    items.setBoolean(QStringLiteral("EPIGGY"), mirrors->integer(QStringLiteral("ETAXI")) > 0);
                else
                    items.setInteger(QStringLiteral("OTAXI"), mirrors->integer(QStringLiteral("OTAXI")));
                items.setText(QStringLiteral("DESC"), mirrors->text(QStringLiteral("DESC")));
                items.setNumber(QStringLiteral("PRICE"), money::DecimalProduct(price, 0.01));
                items.setNumber(QStringLiteral("UPDATE"), update);
                // What came back through the mirror has been exchanged: the item is not pending.
                if (!IsNewerStamp(update, mirrors->number(QStringLiteral("CREATION"))))
                    items.setNumber(QStringLiteral("CREATION"), update);
                items.setBoolean(QStringLiteral("DELETEDX"), deleted);
                items.post();
            }
            mirrors->next();
        }
    }
    items.refresh();
    refreshIfOpen(data_.OtherTable);
}

void SyncConversions::RunPreSyncPass(PreSyncPass pass)
{
    // Each call runs one pass; None does nothing.
    switch (pass) {
    case PreSyncPass::None:
        return;
    case PreSyncPass::PartCostKinds:
        StampPartCostKinds();
        return;
    case PreSyncPass::LaborRateCopy:
        CopyLaborRates();
        return;
    case PreSyncPass::AssemblyPartLengths:
        StampAssemblyPartLengths();
        return;
    case PreSyncPass::BidDateNumber:
        StampBidDateNumbers();
        return;
    case PreSyncPass::TermsCopy:
        CopyTermsToCompany();
        return;
    case PreSyncPass::EstimateItemKinds:
        StampEstimateItemKinds();
        return;
    }
}

void SyncConversions::StampPartCostKinds()
{
    engine_.trace(QStringLiteral("Start PARTS pre-sync"));
    const QStringList& names = state_.CostBasisNames;
    forChangedRecords(data_.PartsTable4, enginePause(engine_), [&](dbf::Table& file) {
        // TYPE holds the basis slot. Slot 3, for example, stamps TTYPE 1, LENTYPE 1, WEITYPE 0,
        // METRIC true and the slot's name cut to 20 characters.
        const int slot = static_cast<int>(file.integer("TYPE"));
        const PartKind kind = kindOfSlot(slot);
        file.setInteger("TTYPE", kind.ttype);
        file.setInteger("LENTYPE", kind.lentype);
        file.setInteger("WEITYPE", kind.weitype);
        file.setBoolean("METRIC", kind.metric);
        file.setInteger("VOLTYPE", 0);
        file.setText("TYPESTR", nameOfSlot(names, slot).left(20));
        return true;
    });
    refreshIfOpen(data_.PartsTable);
}

void SyncConversions::CopyLaborRates()
{
    engine_.trace(QStringLiteral("Start LABOR pre-sync"));
    TableComponent& ratesTable = data_.RatesTable2;
    ratesTable.refresh();
    QHash<std::int64_t, double> rates;
    dbf::Table& rateFile = ratesTable.engineTable();
    // All rate records are read, with no pause, before the labor walk starts; a later record with
    // the same RATEID replaces an earlier one.
    for (int recno : RecordsOf(ratesTable)) {
        rateFile.read(recno);
        rates.insert(rateFile.integer("RATEID"), rateFile.number("RATE"));
    }
    forChangedRecords(data_.LaborTable4, enginePause(engine_), [&](dbf::Table& file) {
        // A labor record whose RATEID has no rate record gets RATE 0.
        file.setNumber("RATE", rates.value(file.integer("RATEID"), 0.0));
        return true;
    });
}

void SyncConversions::StampAssemblyPartLengths()
{
    engine_.trace(QStringLiteral("Start IPARTS pre-sync"));
    const Pause pause = enginePause(engine_);
    // The part map is built before the walk. Part records are then read through the parts file, a
    // different buffer from the line being stamped.
    const QHash<std::int64_t, int> parts = liveIds(data_.PartsTable4, "PARTID", pause);
    dbf::Table& partFile = data_.PartsTable4.engineTable();
    forChangedRecords(data_.IPartsTable2, pause, [&](dbf::Table& file) {
        bool metric = false;
        // A line whose part is missing or deleted is measured as imperial.
        const auto part = parts.constFind(file.integer("PARTID"));
        if (part != parts.cend()) {
            partFile.read(*part);
            metric = partFile.boolean("METRIC");
        }
        file.setNumber("LENGTH", TravellingLength(metric, file.number("FEET"), file.number("INCHES"),
                                                  file.number("METERS")));
        return true;
    });
}

void SyncConversions::StampBidDateNumbers()
{
    engine_.trace(QStringLiteral("Start BID pre-sync"));
    forChangedRecords(data_.BidTable3, enginePause(engine_), [&](dbf::Table& file) {
        file.setNumber("ADATE", DayNumberOf(file.date("DATE")));
        return true;
    });
    refreshIfOpen(data_.BidTable);
}

void SyncConversions::CopyTermsToCompany()
{
    TableComponent& company = data_.MyCompanyTable2;
    TableComponent& templates = data_.BidFormatTable;
    company.refresh();
    // Without a company record, or with the template table closed, nothing changes; an empty
    // template table writes empty terms.
    if (company.isEmpty() || !templates.isOpen())
        return;
    templates.first();
    const QString terms = templates.isEmpty() ? QString() : templates.text(QStringLiteral("TERMS"));
    company.edit();
    // The terms go through EncodeTermsNewlines on their cp1252 bytes and are turned back into text
    // before being stored.
    const QByteArray encoded = EncodeTermsNewlines(dbf::toCp1252(terms));
    company.setText(QStringLiteral("TERMS"),
                    dbf::fromCp1252(std::string_view(encoded.constData(), encoded.size())));
    company.post();
    company.refresh();
}

void SyncConversions::StampEstimateItemKinds()
{
    engine_.trace(QStringLiteral("Start ESTIMATE pre-sync"));
    const QStringList& names = state_.CostBasisNames;
    forChangedRecords(data_.EstimateTable6, enginePause(engine_), [&](dbf::Table& file) {
        int type = static_cast<int>(file.integer("TYPE"));
        const bool isPart = file.boolean("ISPART");
        // A part line of TYPE 0 or 1 is treated as TYPE 4. So it gets TTYPE 0 and the name of slot
        // 2; a labor line of TYPE 1 gets TTYPE 7 and "Labor".
        if (isPart && type < 2)
            type = 4; // priced as type 4
        int ttype = 0;
        if (type == 1)
            ttype = 7;
        else if (type == 2 || type == 5)
            ttype = 1;
        else if (type == 3 || type == 6)
            ttype = 3;
        file.setInteger("TTYPE", ttype);
        file.setText("TYPESTR", (isPart ? nameOfSlot(names, type - 2) : QStringLiteral("Labor")).left(20));
        // S1 marks a metric line; FEET and INCHES are folded into LENGTH only when it is clear.
        file.setNumber("LENGTH", TravellingLength(file.boolean("S1"), file.number("FEET"),
                                                  file.number("INCHES"), file.number("METERS")));
        return true;
    });
    refreshIfOpen(data_.EstimateTable);
}

namespace {

// Keeps the record with the greatest UPDATE (of equal ones, the later in table order) and deletes
// the others by record position, so that duplicate keys cannot keep it from ending. Returns how
// many it deleted.
int keepNewestRecord(TableComponent& table)
{
    table.refresh();
    dbf::Table& file = table.engineTable();
    const int update = file.field("UPDATE");
    const std::vector<int> records = RecordsOf(table);
    if (records.size() < 2)
        return 0;
    // The lowest start means the first record read always becomes newest; with >=, a later record
    // of equal UPDATE replaces it.
    int newest = records.front();
    double newestUpdate = -1e300;
    for (int recno : records) {
        file.read(recno);
        if (file.number(update) >= newestUpdate) {
            newestUpdate = file.number(update);
            newest = recno;
        }
    }
    std::vector<int> older;
    for (int recno : records)
        if (recno != newest)
            older.push_back(recno);
    // Deleting by record position removes every older copy even when several share one key.
    table.deleteRecords(older);
    table.refresh();
    return static_cast<int>(older.size());
}

// Each refresh of a large table takes a slice of its own.
void refreshBoth(TableComponent& work, TableComponent* view, const Pause& pause)
{
    pause(0, 0);
    work.refresh();
    pause(0, 0);
    if (view)
        refreshIfOpen(*view);
    pause(0, 0);
}

// A table the server names: the work component merged into, its key field and the view shown.
struct ReceivedTable {
    TableComponent* work = nullptr;
    const char* key = nullptr;
    TableComponent* view = nullptr;
};

std::optional<ReceivedTable> receivedTableNamed(data::TEstimateData& d, const QString& serverName)
{
    const struct {
        const char* server;
        ReceivedTable table;
    } tables[] = {
        {"Customers", {&d.CompanyTable2, "CID", &d.CompanyTable}},
        {"Projects", {&d.ProjectsTable4, "PID", &d.ProjectsTable}},
        {"Estimates", {&d.EstimateTable6, "ESTID", &d.EstimateTable}},
        {"Taxes", {&d.TaxesTable, "IDV", nullptr}},
        {"Markups", {&d.MarkupsTable, "IDV", nullptr}},
        {"Other", {&d.OtherTable4, "OTHERID", &d.OtherTable}},
        {"Iother", {&d.IOtherTable2, "IOTHERID", &d.IOtherTable}},
        {"Parts", {&d.PartsTable4, "PARTID", &d.PartsTable}},
        {"Labor", {&d.LaborTable4, "LABORID", &d.LaborTable}},
        {"Rates", {&d.RatesTable2, "RATEID", &d.RatesTable}},
        {"Iparts", {&d.IPartsTable2, "IPARTID", &d.IPartsTable}},
        {"Ilabor", {&d.ILaborTable2, "ILABORID", &d.ILaborTable}},
        {"Assy", {&d.AssyTable2, "ASSYID", &d.AssyTable}},
        {"Estnames", {&d.EstimatorTable2, "PID", &d.EstimatorTable}},
        {"Iproj", {&d.IProjectTable2, "IPID", &d.IProjectTable}},
        {"Bid", {&d.BidTable3, "BIDID", &d.BidTable}},
        {"Bidformat", {&d.BidFormatTable3, "BIDFID2", &d.BidFormatTable}},
        {"Fields", {&d.FieldsTable, "FLDSID", nullptr}},
        {"WCfields", {&d.CostFieldsTable2, "COSTID", nullptr}},
        {"WO1", {&d.WorkOrder1aTable, "WID", &d.WorkOrder1Table}},
        {"WO2", {&d.WorkOrder2aTable, "WID", &d.WorkOrder2Table}},
        {"Mycomp", {&d.MyCompanyTable2, "CID", &d.MyCompanyTable}},
    };
    // Names must match exactly, case included; an unknown name gives nullopt and
    // ApplyReceivedTable returns false.
    for (const auto& candidate : tables)
        if (serverName == QLatin1String(candidate.server))
            return candidate.table;
    return std::nullopt;
}

// An estimate line received: its kind and its length columns worked out again from the part it names.
bool convertReceivedEstimateLine(dbf::Table& line, const QHash<std::int64_t, int>& parts)
{
    // A line with neither S4 nor S5 set gets both set and ASSYID 0.
    if (!line.boolean("S4") && !line.boolean("S5")) {
        line.setBoolean("S4", true);
        line.setBoolean("S5", true);
        line.setInteger("ASSYID", 0);
    }
    const auto part = parts.constFind(line.integer("PARTID"));
    // Labor lines become TYPE 1 and part lines whose part is missing or deleted become TYPE 4,
    // both with their length columns cleared.
    if (!line.boolean("ISPART") || part == parts.cend()) {
        line.setInteger("TYPE", line.boolean("ISPART") ? 4 : 1);
        line.setText("TYPESTR", QStringLiteral("cw"));
        line.setNumber("FEET", 0);
        line.setNumber("INCHES", 0);
        line.setNumber("METERS", 0);
        return true;
    }
    const int ttype = static_cast<int>(line.integer("TTYPE"));
    const double length = line.number("LENGTH");
    // This reverses StampEstimateItemKinds: TTYPE 1 gives TYPE 2, or 5 when metric, and TTYPE 3
    // gives 3, or 6. An imperial LENGTH of 8.333333 with TTYPE 1 becomes TYPE 2, FEET 8 and INCHES
    // 4.
    if (ttype == 1 || ttype == 3) {
        if (line.boolean("S1")) {
            line.setInteger("TYPE", ttype == 1 ? 5 : 6);
            line.setNumber("METERS", length);
        } else {
            double feet = 0, inches = 0;
            SyncConversions::SplitFeet(length, feet, inches);
            line.setInteger("TYPE", ttype == 1 ? 2 : 3);
            line.setNumber("FEET", feet);
            line.setNumber("INCHES", inches);
        }
    } else {
        line.setInteger("TYPE", 4);
        line.setNumber("FEET", 0);
        line.setNumber("INCHES", 0);
        line.setNumber("METERS", 0);
    }
    return true;
}

// A part received: its basis slot from its kind.
bool convertReceivedPart(dbf::Table& part)
{
    const int ttype = static_cast<int>(part.integer("TTYPE"));
    const bool metric = part.boolean("METRIC");
    const PartKind current = kindOfSlot(static_cast<int>(part.integer("TYPE")));
    // A local slot of the same kind stays: the server cannot tell "Per item" from a user-named basis.
    if (part.isBlank("TYPE") || current.ttype != ttype || current.metric != metric)
        part.setInteger("TYPE", slotOfKind(ttype, metric));
    return true;
}

// An assembly's part line received: its length columns from the part's kind; false for a line whose
// part is not in the file.
bool convertReceivedAssemblyPart(dbf::Table& line, const QHash<std::int64_t, int>& parts,
                                 dbf::Table& partFile)
{
    const auto found = parts.constFind(line.integer("PARTID"));
    // Returning false leaves the line unwritten, with its received columns.
    if (found == parts.cend())
        return false;
    partFile.read(*found);
    const int ttype = static_cast<int>(partFile.integer("TTYPE"));
    const double length = line.number("LENGTH");
    double feet = 0, inches = 0, meters = 0;
    // Parts of other ttypes have no length, so all three columns are written as 0.
    if (ttype == 1 || ttype == 3) {
        if (partFile.boolean("METRIC"))
            meters = length;
        else
            SyncConversions::SplitFeet(length, feet, inches);
    }
    line.setNumber("FEET", feet);
    line.setNumber("INCHES", inches);
    line.setNumber("METERS", meters);
    return true;
}

} // namespace

bool SyncConversions::ApplyReceivedTable(const SyncReply& reply, const QString& serverName)
{
    const Pause pause = enginePause(engine_);
    data::TEstimateData& d = data_;
    const std::optional<ReceivedTable> row = receivedTableNamed(d, serverName);
    if (!row)
        return false;

    const MergeResult merged =
        engine_.DecodeReceivedRecords(*row->work, reply, QString::fromLatin1(row->key));
    // A failed merge stops the conversion and is reported as false.
    if (!merged.ok)
        return false;
    const bool changed = !merged.changedRecords.empty();
    dbf::Table& file = row->work->engineTable();
    // The passes convert only what this reply brought; records it did not touch keep their values.
    auto forMerged = [&](auto visit) {
        qint64 done = 0;
        for (int recno : merged.changedRecords) {
            engine_.pause(++done, static_cast<qint64>(merged.changedRecords.size()));
            file.read(recno);
            if (visit(file))
                file.write();
        }
        pause(0, 0);
        row->work->refresh();
    };

    if (serverName == QLatin1String("Estimates") && changed) {
        const QHash<std::int64_t, int> parts = liveIds(d.PartsTable4, "PARTID", pause);
        forMerged([&](dbf::Table& line) { return convertReceivedEstimateLine(line, parts); });
    } else if (serverName == QLatin1String("Parts") && changed) {
        forMerged(convertReceivedPart);
    } else if (serverName == QLatin1String("Iparts") && changed) {
        const QHash<std::int64_t, int> parts = liveIds(d.PartsTable4, "PARTID", pause);
        dbf::Table& partFile = d.PartsTable4.engineTable();
        forMerged([&](dbf::Table& line) { return convertReceivedAssemblyPart(line, parts, partFile); });
    } else if (serverName == QLatin1String("Bid") && changed) {
        forMerged([&](dbf::Table& bid) {
            bid.setDate("DATE", DateOfDayNumber(bid.number("ADATE")));
            return true;
        });
    } else if ((serverName == QLatin1String("Fields") || serverName == QLatin1String("WCfields") ||
                serverName == QLatin1String("Mycomp")) &&
               changed) {
        // These tables keep a single record. Duplicates that the merge inserted are removed again,
        // and the engine's InsertedCount is lowered by as many.
        engine_.InsertedCount -= keepNewestRecord(*row->work);
    }
    refreshBoth(*row->work, row->view, pause);
    // The setup callbacks are optional and run only when set and the reply changed records.
    if (changed && serverName == QLatin1String("Fields") && setup_.ApplyEstimateFields)
        setup_.ApplyEstimateFields();
    if (changed && serverName == QLatin1String("WCfields") && setup_.LoadCostBasisNames)
        setup_.LoadCostBasisNames();
    // True also when the reply changed nothing.
    return true;
}

} // namespace costrel::sync
