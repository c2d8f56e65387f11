// The catalog's operations on the large database: 200,000 parts, 20,000 labor items, 1,000,000
// estimate items and 50,000 assembly lines.
//
//   find_two_words     find by two words, the filter set on the parts view and its first screen read
//   new_part           a new part filled with its defaults and posted through the parts view
//   duplicate_*        a duplicate appended, or stored into a soft-deleted part
//   delete_refusal     whether a part may be removed (estimate items and assembly lines asked)
//   move_down          a part moved one place down in the unsorted order
//   find_beyond_ascii  the same find over 600,000 descriptions that all hold "½" and "°", and over the
//                      same descriptions in plain ASCII: time and peak memory of each, and their ratios
#include "catalog/catalog_find.h"
#include "catalog/catalog_records.h"
#include "catalog/catalog_store.h"
#include "common/large_database.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/table_schema.h"
#include "data/view_filter.h"
#include "platform/dbf/codepage.h"
#include "platform/dbf/table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <QFile>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace costrel::catalog {
namespace {

using dataset::TableComponent;

struct World {
    QTemporaryDir folder;
    data::TEstimateData data;
    data::MainState state;
    std::unique_ptr<CatalogStore> store;
    double generateSeconds = 0, indexSeconds = 0;

    World()
    {
        QElapsedTimer timer;
        timer.start();
        bench::LargeDatabaseSizes sizes;
        sizes.deletedShare = 0.05;
        bench::generateLargeDatabase(folder.path(), sizes);
        generateSeconds = timer.elapsed() / 1000.0;
        data.CostrelDatabase.setFolder(folder.path());
        state.DatabaseOpen = state.StartupDone = true;
        state.OrganizationId = 77;
        data.PartsTable.setIndexName("RN");
        data.PartsTable.setFilter(data::LiveRecordsFilter);
        data.PartsTable.setFiltered(true);
        for (TableComponent* t : {&data.PartsTable, &data.PartsTable3, &data.LaborTable3,
                                  &data.EstimateTable2, &data.IPartsTable2, &data.ILaborTable2})
            t->open();
        store = std::make_unique<CatalogStore>(data, state);
        timer.restart();
        store->Prepare();
        indexSeconds = timer.elapsed() / 1000.0;
    }
};

World& world()
{
    static World w;
    return w;
}

void BM_FindTwoWords(benchmark::State& s)
{
    World& w = world();
    TableComponent& view = w.data.PartsTable;
    int matches = 0;
    for (auto _ : s) {
        const FindResult found = FindByWords(w.data.PartsTable3, "DESC", "PARTID", "copper pipe");
        matches = found.matches;
        view.setFilter(found.filter);
        view.first();
        for (int row = 0; row < 30 && row < view.rowCount(); ++row)
            benchmark::DoNotOptimize(view.rowValues(row));
    }
    s.counters["matches"] = matches;
    view.setFilter(data::LiveRecordsFilter);
}
BENCHMARK(BM_FindTwoWords)->Unit(benchmark::kMillisecond);

void BM_NewPart(benchmark::State& s)
{
    World& w = world();
    TableComponent& view = w.data.PartsTable;
    for (auto _ : s) {
        view.append();
        benchmark::DoNotOptimize(FillNewPart(*w.store, view, 3));
        view.post();
    }
}
BENCHMARK(BM_NewPart)->Unit(benchmark::kMillisecond);

void BM_DuplicateAppend(benchmark::State& s)
{
    World& w = world();
    w.data.PartsTable.first();
    for (auto _ : s) {
        const DuplicateResult copy = DuplicatePart(*w.store);
        if (copy.reused)
            s.SkipWithError("a soft-deleted part was reused");
    }
}
BENCHMARK(BM_DuplicateAppend)->Unit(benchmark::kMillisecond);

void BM_DuplicateReuse(benchmark::State& s)
{
    World& w = world();
    TableComponent& all = w.data.PartsTable3;
    std::int64_t next = 150'000;
    for (auto _ : s) {
        s.PauseTiming();
        all.locate("PARTID", next++);
        all.edit();
        all.setBoolean("DELETEDX", true);
        all.post();
        w.data.PartsTable.first();
        s.ResumeTiming();
        const DuplicateResult copy = DuplicatePart(*w.store);
        if (!copy.reused)
            s.SkipWithError("no soft-deleted part was reused");
    }
}
BENCHMARK(BM_DuplicateReuse)->Unit(benchmark::kMillisecond);

void BM_DeleteRefusal(benchmark::State& s)
{
    World& w = world();
    std::int64_t id = 1;
    int refused = 0;
    for (auto _ : s) {
        refused += w.store->PartDeleteRefusal(id) != DeleteRefusal::None;
        id = id % 200'000 + 7919;
    }
    s.counters["refused_share"] = benchmark::Counter(refused, benchmark::Counter::kAvgIterations);
    s.counters["index_build_s"] = w.indexSeconds;
    s.counters["generate_s"] = w.generateSeconds;
}
BENCHMARK(BM_DeleteRefusal)->Unit(benchmark::kMicrosecond);

// A refusal check right after another estimate item was written: the index reads that one record.
void BM_DeleteRefusalAfterAnEdit(benchmark::State& s)
{
    World& w = world();
    TableComponent& items = w.data.EstimateTable2;
    items.first();
    std::int64_t id = 1;
    for (auto _ : s) {
        s.PauseTiming();
        items.edit();
        items.setInteger("PARTID", id);
        items.post();
        s.ResumeTiming();
        benchmark::DoNotOptimize(w.store->PartDeleteRefusal(id));
        id = id % 200'000 + 1;
    }
}
BENCHMARK(BM_DeleteRefusalAfterAnEdit)->Unit(benchmark::kMicrosecond);

void BM_MoveDown(benchmark::State& s)
{
    World& w = world();
    TableComponent& view = w.data.PartsTable;
    view.first();
    for (auto _ : s)
        MoveInUnsortedOrder(*w.store, view, "PARTID", true);
}
BENCHMARK(BM_MoveDown)->Unit(benchmark::kMillisecond);

// The parts of the operations above that belong to the table layer: the word walk alone, and the
// parts view rebuilt after one record of the file was written.
void BM_FindWalkOnly(benchmark::State& s)
{
    World& w = world();
    for (auto _ : s)
        benchmark::DoNotOptimize(FindByWords(w.data.PartsTable3, "DESC", "PARTID", "copper pipe"));
}
BENCHMARK(BM_FindWalkOnly)->Unit(benchmark::kMillisecond);

// The same walk for a phrase beyond ASCII, as a supplier's part names write sizes.
void BM_FindWalkBeyondAscii(benchmark::State& s)
{
    World& w = world();
    int matches = 0;
    for (auto _ : s)
        matches = FindByWords(w.data.PartsTable3, "DESC", "PARTID", QStringLiteral("½\" copper")).matches;
    s.counters["matches"] = matches;
}
BENCHMARK(BM_FindWalkBeyondAscii)->Unit(benchmark::kMillisecond);

void BM_PartsViewRefreshAfterAWrite(benchmark::State& s)
{
    World& w = world();
    TableComponent& all = w.data.PartsTable3;
    all.locate("PARTID", std::int64_t{99});
    for (auto _ : s) {
        s.PauseTiming();
        all.edit();
        all.setNumber("UPDATE", 1);
        all.post();
        s.ResumeTiming();
        w.data.PartsTable.refresh();
    }
}
BENCHMARK(BM_PartsViewRefreshAfterAWrite)->Unit(benchmark::kMillisecond);

// Two catalogs of 600,000 parts whose descriptions differ only in how their sizes and angles are
// written: "1/2\" ... 90 deg" in one, "½\" ... 90°" in the other (every description beyond ASCII).
struct TwoCatalogs {
    static constexpr int count = 600'000;
    QTemporaryDir ascii, beyond;
    data::TEstimateData asciiData, beyondData;

    TwoCatalogs()
    {
        static const char* const sizes[][2] = {
            {"1/2\"", "½\""}, {"3/4\"", "¾\""}, {"1-1/4\"", "1-¼\""}, {"1-1/2\"", "1-½\""}};
        static const char* const angles[][2] = {
            {"90 deg", "90°"}, {"45 deg", "45°"}, {"dia 15", "Ø15"}, {"coude", "coudé"}};
        static const char* const nouns[] = {"fitting", "fitting", "fitting", "fitting", "fitting",
                                            "fitting", "fitting", "fitting", "fitting", "valve"};
        static const char* const materials[] = {"copper", "steel", "brass", "PVC"};
        for (int kind = 0; kind < 2; ++kind) {
            const QString folder = (kind == 0 ? ascii : beyond).path();
            dbf::createTable(folder, "parts.DBF", data::schemaFor(QStringLiteral("parts.DBF")).definition);
            dbf::Table t;
            t.open(folder, "parts.DBF", dbf::OpenMode::Exclusive);
            t.beginBatch();
            const int desc = t.field("DESC"), id = t.field("PARTID"), deleted = t.field("DELETEDX");
            for (int i = 1; i <= count; ++i) {
                const std::uint32_t key = static_cast<std::uint32_t>(i) * 2654435761u;
                t.clearBuffer();
                t.setBytes(desc, dbf::toCp1252(QString::fromUtf8(
                                     std::string(sizes[key % 4][kind]) + ' ' + materials[(key >> 4) % 4] +
                                     ' ' + nouns[(key >> 8) % 10] + ' ' + angles[(key >> 12) % 4][kind] +
                                     ' ' + std::to_string(i % 997))));
                t.setInteger(id, i);
                t.setBoolean(deleted, false);
                t.append();
            }
            t.close();
            data::TEstimateData& d = kind == 0 ? asciiData : beyondData;
            d.CostrelDatabase.setFolder(folder);
            d.PartsTable3.open();
        }
        ::sync(); // both written back before they are read: no find waits on the other's writes
    }
};

// Resident memory in kB: the peak since the last reset, or now.
long residentKb(const char* line)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : status.readAll().split('\n'))
        if (l.startsWith(line))
            return l.mid(static_cast<qsizetype>(std::strlen(line))).trimmed().split(' ').front().toLong();
    return 0;
}

// What one find cost: the peak resident memory it added, in kB, and its seconds.
struct FindCost {
    long peakKb = 0;
    double seconds = 1e9;
    int matches = 0;
};

void measureFind(TableComponent& all, const QString& phrase, FindCost& cost)
{
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5"); // the peak starts again from the resident memory now
    reset.close();
    const long before = residentKb("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    cost.matches = FindByWords(all, "DESC", "PARTID", phrase).matches;
    cost.seconds = std::min(cost.seconds, timer.nsecsElapsed() / 1e9);
    cost.peakKb = std::max(cost.peakKb, residentKb("VmHWM:") - before);
}

void BM_FindBeyondAscii(benchmark::State& s)
{
    static TwoCatalogs c;
    const QString phrases[] = {QStringLiteral("zinc gasket"), QStringLiteral("fitting"),
                               QStringLiteral("copper fitting")};
    const char* names[] = {"none", "most", "some"};
    for (auto _ : s) {
        for (int p = 0; p < 3; ++p) {
            // Interleaved, the best of 15 each: the machine's load moves between two finds.
            FindCost ascii, beyond;
            for (int round = 0; round < 15; ++round) {
                // Each goes first in every other round: the one after reads with the caches as the
                // first left them.
                if (round % 2 == 0) {
                    measureFind(c.asciiData.PartsTable3, phrases[p], ascii);
                    measureFind(c.beyondData.PartsTable3, phrases[p], beyond);
                } else {
                    measureFind(c.beyondData.PartsTable3, phrases[p], beyond);
                    measureFind(c.asciiData.PartsTable3, phrases[p], ascii);
                }
            }
            if (ascii.matches != beyond.matches)
                s.SkipWithError("the two catalogs found different parts");
            const std::string n = names[p];
            s.counters[n + "_matches"] = beyond.matches;
            s.counters[n + "_ascii_s"] = ascii.seconds;
            s.counters[n + "_beyond_s"] = beyond.seconds;
            s.counters[n + "_time_ratio"] = beyond.seconds / ascii.seconds;
            s.counters[n + "_ascii_peak_kb"] = static_cast<double>(ascii.peakKb);
            s.counters[n + "_beyond_peak_kb"] = static_cast<double>(beyond.peakKb);
        }
    }
}
BENCHMARK(BM_FindBeyondAscii)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace costrel::catalog

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
