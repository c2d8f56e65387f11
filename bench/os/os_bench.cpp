// The settings file is read afresh for every value, and the true-case and network-path tests run when
// a database folder is chosen or upgraded: these must stay cheap beside the work around them.
#include "platform/os/path_helpers.h"
#include "platform/os/secret_box.h"
#include "platform/os/settings_store.h"
#include "platform/os/work_aside.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

using namespace costrel::os;

const QString mainKey = QStringLiteral("Software\\Marrowfen Software\\CostrelX\\6.0");

// Window settings: some seventy values, read one by one as the main window loads them.
void readWindowSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("settings.ini"));
    {
        SettingsStore::Batch batch(store);
        for (int i = 0; i < 70; ++i)
            store.writeInt(mainKey, QStringLiteral("C%1").arg(i), i);
        batch.commit();
    }
    for (auto _ : state) {
        int sum = 0;
        for (int i = 0; i < 70; ++i)
            sum += store.readInt(mainKey, QStringLiteral("C%1").arg(i), 0);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(readWindowSettings)->Unit(benchmark::kMillisecond);

// A database folder of a few hundred tables and index files, asked for in the wrong case.
void trueCaseInLargeFolder(benchmark::State& state)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("Data/Jobs");
    for (int i = 0; i < state.range(0); ++i) {
        QFile file(dir.path() + QStringLiteral("/Data/Jobs/TABLE%1.DBF").arg(i));
        file.open(QIODevice::WriteOnly);
    }
    const QString asked = dir.path() + QStringLiteral("/data/jobs/table%1.dbf").arg(state.range(0) - 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(findTrueCasePath(asked));
}
BENCHMARK(trueCaseInLargeFolder)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void networkPathTest(benchmark::State& state)
{
    QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
    for (int i = 0; i < 60; ++i)
        table += QByteArray::number(100 + i) + " 22 0:" + QByteArray::number(i) + " / /run/mount" +
                 QByteArray::number(i) + " rw shared:1 - tmpfs tmpfs rw\n";
    table += "200 22 0:99 / /mnt/nfs rw - nfs4 srv:/x rw\n";
    for (auto _ : state)
        benchmark::DoNotOptimize(isNetworkPath(QStringLiteral("/mnt/nfs/jobs/data"), table));
}
BENCHMARK(networkPathTest)->Unit(benchmark::kMicrosecond);

void protectAndReveal(benchmark::State& state)
{
    QTemporaryDir dir;
    SecretBox box(dir.filePath("secret.key"));
    for (auto _ : state)
        benchmark::DoNotOptimize(box.reveal(box.protect(QStringLiteral("app-password-16c"), 60)));
}
BENCHMARK(protectAndReveal)->Unit(benchmark::kMicrosecond);

} // namespace

// A long wait for work aside calls the caller often enough to paint (a frame is 16 ms), not hundreds of
// times a second: each call wakes the window's thread, and on a busy machine those wakes cost more than
// the painting they allow. "calls/s" near 60 is the aim; a call every 2 ms made about 500.
void callsDuringALongWait(benchmark::State& state)
{
    std::int64_t calls = 0;
    for (auto _ : state)
        runAside([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }, [&calls] { ++calls; });
    state.counters["calls/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}
BENCHMARK(callsDuringALongWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
