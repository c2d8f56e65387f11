// The sync's two heavy passes on the large database: coding estimate items into request bodies (no
// network) and merging a large reply into the estimate items. Each runs at two sizes so that the
// ratio shows whether the work grows linearly.
//
//   bench_sync [--benchmark_filter=...]      COSTREL_BENCH_DIR: where the database is made (default /tmp)
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "platform/dataset/database.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "sync/sync_engine.h"
#include "sync/sync_record_coder.h"
#include "sync/sync_table_plan.h"

#include <QDir>
#include <QFileInfo>

#include <benchmark/benchmark.h>

using namespace costrel;

namespace {

// The static flag means the database is generated once per process, by whichever benchmark asks
// first; later calls only rebuild the path.
QString databaseFolder()
{
    const QByteArray dir = qgetenv("COSTREL_BENCH_DIR");
    const QString folder = (dir.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(dir)) +
                           QStringLiteral("/costrel_bench_sync");
    static bool made = false;
    if (!made) {
        // Made afresh for every run: the merge changes it.
        QDir(folder).removeRecursively();
        bench::generateLargeDatabase(folder);
        made = true;
    }
    return folder;
}

// Aborts the process when the plan has no Estimates step, so neither benchmark runs without its
// field lists.
const sync::SyncTableStep& estimatesStep()
{
    for (const sync::SyncTableStep& step : sync::SyncTablePlan())
        if (step.serverName == QStringLiteral("Estimates"))
            return step;
    std::abort();
}

void BM_EncodeEstimateItems(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    dbf::Table file;
    file.open(databaseFolder(), QStringLiteral("estimate.dbf"));
    sync::SyncFieldLists lists;
    estimatesStep().fillLists(lists);
    const sync::SyncRecordEncoder encoder(file, lists);
    std::int64_t bytes = 0;
    // Each iteration codes records 1 to count into bodies of BatchSize records, each wrapped as
    // json=[...]. Errors land in error and are not checked.
    for (auto _ : state) {
        QByteArray body = "json=[";
        QString error;
        int inBatch = 0;
        for (int recno = 1; recno <= count; ++recno) {
            file.read(recno);
            if (inBatch > 0)
                body.append(',');
            encoder.encode(file, body, error);
            if (++inBatch == sync::SyncEngine::BatchSize) {
                body.append(']');
                bytes += body.size();
                body = "json=[";
                inBatch = 0;
            }
        }
        // The last body is counted even when it is empty, as json=[].
        body.append(']');
        bytes += body.size();
        benchmark::DoNotOptimize(body);
    }
    state.counters["records"] = count;
    // bytes accumulates over every iteration, so dividing by the iteration count gives megabytes
    // per run.
    state.counters["MB/run"] = static_cast<double>(bytes) / state.iterations() / 1e6;
}
// The second size is four times the first, so a time ratio near 4 means linear growth.
BENCHMARK(BM_EncodeEstimateItems)->Arg(250'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A reply as the server sends it: all values as strings; half the records newer versions of local
// items, half new ones.
QByteArray replyOf(int count, int round)
{
    QByteArray reply = "[";
    for (int i = 0; i < count; ++i) {
        // Even positions reuse ids 1 to 1,000,000, so i = 2 gives 15. Odd positions start at
        // 10,000,000 + round × 1,000,000, so round 1 and i = 1 give 11,000,001. Counts below
        // 1,000,000 keep rounds apart.
        const bool update = i % 2 == 0;
        const qint64 id =
            update ? 1 + (static_cast<qint64>(i) * 7) % 1'000'000 : 10'000'000 + round * 1'000'000 + i;
        if (i > 0)
            reply.append(',');
        // The update value rises with round and i: round 1 and i = 2 give 900001000.002.
        reply.append(
            QStringLiteral(R"({"pid":"%1","code":"C%2","feet":"3","inches":"6","ispart":"1","qty":"2.5",)"
                           R"("desc":"Received item %2 AmPrSnd more","hours":"0.25","partid":"%3",)"
                           R"("laborid":"0","rate":"45.5","price":"12.25","idv":"%4","section":"Rough-in",)"
                           R"("location":"Roof","taxable":"1","vendor":"Acme","update":"%5","orgid":"77",)"
                           R"("creation":"0","deletedx":"0","length":"3.5","type":"1","metric":"0"})")
                .arg(i % 20000)
                .arg(i)
                .arg(1 + i % 200000)
                .arg(id)
                .arg(900'000'000.0 + round * 1000 + i * 0.001, 0, 'f', 3)
                .toLatin1());
    }
    reply.append(']');
    return reply;
}

void BM_MergeReply(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    dataset::Database database;
    database.setFolder(databaseFolder());
    dataset::TableComponent items;
    items.setDatabase(&database);
    items.setTableName(QStringLiteral("estimate.dbf"));
    items.open();
    sync::SyncEngine engine;
    estimatesStep().fillLists(engine.Lists);
    // round is static and keeps rising across both sizes, because the database persists between
    // them and each reply needs fresh ids and later stamps.
    static int round = 0;
    for (auto _ : state) {
        // Building the reply stays outside the timed span, so only the merge is measured.
        state.PauseTiming();
        const QByteArray reply = replyOf(count, ++round);
        state.ResumeTiming();
        const sync::MergeResult merged = engine.DecodeReceivedRecords(items, reply, QStringLiteral("ESTID"));
        if (!merged.ok)
            state.SkipWithError("merge failed");
    }
    state.counters["records"] = count;
}
BENCHMARK(BM_MergeReply)->Arg(25'000)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    bench::runBenchmarksOffscreen(argc, argv);
    return 0;
}
