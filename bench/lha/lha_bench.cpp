// Backup archives, one pass per tool (the data are large): compression by jlha and by our lh5 writer,
// then extraction of our archive by our reader (CRC checks included), bsdtar, lhasa, 7z and jlha.
// Data sets: the data folder of the large database (about 790 MB) and one 53 MB file of mixed content.
//   bench_lha [--benchmark_filter=...]      COSTREL_BENCH_DIR: where the data are written (default /tmp)
#include "common/large_database.h"
#include "platform/lha/lha_reader.h"
#include "platform/lha/lha_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <map>
#include <random>

namespace {

using namespace costrel;

struct DataSet {
    QString folder;
    QStringList files;
    qint64 bytes = 0;
};

// Reads COSTREL_BENCH_DIR, or the system temp folder when it is unset or empty, and appends
// costrel_bench_lha; every data set, archive and extraction folder lives under it.
QString WorkFolder()
{
    const QByteArray dir = qgetenv("COSTREL_BENCH_DIR");
    return QDir(dir.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(dir)).filePath("costrel_bench_lha");
}

// Only regular files directly in the folder count, sorted by name so that jlha and our writer get
// the same file order; bytes is their summed size, used for throughput and input_MB.
DataSet Describe(const QString& folder)
{
    DataSet set;
    set.folder = folder;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        set.files << f.fileName();
        set.bytes += f.size();
    }
    return set;
}

// Text, table records, blank and zero runs and noise in turn.
void WriteMixedFile(const QString& path, qint64 size)
{
    // The fixed seed gives the same sequence of draws each time the file is written by the same
    // build.
    std::mt19937 rng(53);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write the mixed file");
    qint64 written = 0;
    int section = 0;
    // The five kinds cycle 0 to 4. Each chunk is cut to what is still missing, so the file ends at
    // exactly size bytes: with size 100 and 90 written, a 2000-byte chunk adds only 10.
    while (written < size) {
        QByteArray chunk;
        switch (section++ % 5) {
        case 0:
            for (int i = 0; i < 2000; ++i)
                chunk += "Line " + QByteArray::number(int(rng() % 100000)) +
                         " of the estimate: copper pipe, " + QByteArray::number(int(rng() % 500)) +
                         " ft at " + QByteArray::number(rng() % 9999 / 100.0) + "\r\n";
            break;
        case 1:
            for (int i = 0; i < 3000; ++i)
                chunk += QByteArray::number(int(rng() % 1000000)).leftJustified(12, ' ') +
                         QByteArray("VENDOR ")
                             .append(QByteArray::number(int(rng() % 300)))
                             .leftJustified(30, ' ') +
                         QByteArray::number(rng() % 99999 / 100.0, 'f', 2).rightJustified(12);
            break;
        case 2:
            // A run of up to 59999 bytes, all blanks or all zeros. A length of zero gives an empty
            // chunk; the loop still moves on because section has already advanced.
            chunk = QByteArray(int(rng() % 60000), (rng() & 1) ? ' ' : '\0');
            break;
        case 3:
            for (int i = 0; i < 1500; ++i)
                chunk += QByteArray("<record id=\"") + QByteArray::number(int(rng() % 50000)) +
                         "\" kind=\"part\"/>\n";
            break;
        default:
            // Up to 199999 random bytes, the part that barely compresses.
            chunk.resize(int(rng() % 200000));
            for (char& c : chunk)
                c = char(rng());
            break;
        }
        out.write(chunk.left(int(std::min<qint64>(chunk.size(), size - written))));
        written += std::min<qint64>(chunk.size(), size - written);
    }
}

// Builds each data set once and caches it. Index 0 is the large database; any other index is the
// mixed file. References into the std::map stay valid as later sets are added.
const DataSet& Set(int which)
{
    static std::map<int, DataSet> sets;
    auto it = sets.find(which);
    if (it != sets.end())
        return it->second;
    const QString base = WorkFolder();
    if (which == 0) {
        const QString folder = base + "/large";
        // The database is generated only when neither spelling of the parts file exists.
        if (!QFileInfo::exists(folder + "/parts.DBF") && !QFileInfo::exists(folder + "/parts.dbf"))
            bench::generateLargeDatabase(folder);
        return sets[which] = Describe(folder);
    }
    const QString folder = base + "/mixed";
    QDir().mkpath(folder);
    // 53 << 20 is 55574528 bytes. A missing file reads as size 0, so it is written then, and also
    // whenever an earlier write stopped short.
    if (QFileInfo(folder + "/mixed.bin").size() != 53ll << 20)
        WriteMixedFile(folder + "/mixed.bin", 53ll << 20);
    return sets[which] = Describe(folder);
}

// For example, ArchiveOf("ours", 0) gives <work>/ours-0.lzh. Every extraction reads the "ours"
// archive.
QString ArchiveOf(const char* tool, int which)
{
    return WorkFolder() + QStringLiteral("/%1-%2.lzh").arg(QLatin1String(tool)).arg(which);
}

// CompressJlha fills jlhaSeconds and CompressOurs reads it; bsdtarSeconds is filled and read the
// same way by the extractions. The ratios appear only when the yardstick ran first in the same
// process.
std::map<int, double> jlhaSeconds;
std::map<int, double> bsdtarSeconds;

// The tool runs in the given folder, with stdout thrown away and stderr passed through. It counts
// as a success only if it finishes, exits normally and returns 0; waitForFinished is false when
// the program could not start.
bool RunTool(const QString& program, const QStringList& args, const QString& folder)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void Report(benchmark::State& state, const DataSet& set, double seconds)
{
    // Manual time, so the figure is the measured seconds alone, without the loop's setup such as
    // removing files.
    state.SetIterationTime(seconds);
    state.SetBytesProcessed(set.bytes);
    state.counters["input_MB"] = double(set.bytes) / (1 << 20);
}

void CompressJlha(benchmark::State& state, int which)
{
    // Returning SkipWithError marks the benchmark skipped instead of failing the whole run.
    if (QStandardPaths::findExecutable("jlha").isEmpty())
        return state.SkipWithError("jlha is not installed");
    const DataSet& set = Set(which);
    const QString archive = ArchiveOf("jlha", which);
    for (auto _ : state) {
        // The archive is removed before each run, so the time and size are those of a new archive.
        QFile::remove(archive);
        QElapsedTimer t;
        t.start();
        // Names are passed relative to set.folder, which is the working directory, so the archive
        // stores bare names.
        if (!RunTool("jlha", QStringList{"a2q", archive} + set.files, set.folder))
            return state.SkipWithError("jlha failed");
        jlhaSeconds[which] = t.nsecsElapsed() / 1e9;
        Report(state, set, jlhaSeconds[which]);
    }
    state.counters["archive_MB"] = double(QFileInfo(archive).size()) / (1 << 20);
}

void CompressOurs(benchmark::State& state, int which)
{
    const DataSet& set = Set(which);
    const QString archive = ArchiveOf("ours", which);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        lha::LhaWriter writer(archive);
        for (const QString& name : set.files)
            writer.addFile(set.folder + "/" + name, name);
        writer.finish();
        Report(state, set, t.nsecsElapsed() / 1e9);
        if (jlhaSeconds.count(which))
            state.counters["speed_vs_jlha"] = jlhaSeconds[which] / (t.nsecsElapsed() / 1e9);
    }
    const double size = double(QFileInfo(archive).size());
    state.counters["archive_MB"] = size / (1 << 20);
    const QFileInfo jlha(ArchiveOf("jlha", which));
    if (jlha.exists())
        state.counters["size_vs_jlha_pct"] = 100.0 * (size / double(jlha.size()) - 1.0);
}

// Extraction of our archive into a fresh folder; each tool checks the CRCs as it goes.
template <typename Extract>
void ExtractWith(benchmark::State& state, int which, const char* tool, Extract&& extract)
{
    const DataSet& set = Set(which);
    const QString archive = ArchiveOf("ours", which);
    // Extraction depends on CompressOurs having run earlier for the same data set.
    if (!QFileInfo::exists(archive))
        return state.SkipWithError("run the compression first");
    const QString target = WorkFolder() + "/out-" + tool;
    for (auto _ : state) {
        // Emptied and recreated on each run, so no tool finds files left by the one before.
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QElapsedTimer t;
        t.start();
        if (!extract(archive, target))
            return state.SkipWithError("extraction failed");
        const double seconds = t.nsecsElapsed() / 1e9;
        Report(state, set, seconds);
        // bsdtar sets the baseline, and every other reader is reported as a multiple of it: 12 s
        // against bsdtar's 8 s gives 1.5.
        if (QLatin1String(tool) == QLatin1String("bsdtar"))
            bsdtarSeconds[which] = seconds;
        else if (bsdtarSeconds.count(which))
            state.counters["time_vs_bsdtar"] = seconds / bsdtarSeconds[which];
    }
    // Removed afterwards, so a large extracted database does not stay on disk.
    QDir(target).removeRecursively();
}

void ExtractBsdtar(benchmark::State& state, int which)
{
    ExtractWith(state, which, "bsdtar", [](const QString& a, const QString& t) {
        return RunTool("bsdtar", {"-xf", a, "-C", t}, t);
    });
}

void ExtractOurs(benchmark::State& state, int which)
{
    ExtractWith(state, which, "ours", [](const QString& a, const QString& t) {
        lha::LhaReader(a).extractAll(t);
        return true;
    });
}

void ExtractLhasa(benchmark::State& state, int which)
{
    ExtractWith(state, which, "lhasa", [](const QString& a, const QString& t) {
        // lhasa installs as "lha"; w= gives the folder to extract into.
        return RunTool("lha", {"xqw=" + t, a}, t);
    });
}

void Extract7z(benchmark::State& state, int which)
{
    ExtractWith(state, which, "7z", [](const QString& a, const QString& t) {
        return RunTool("7z", {"x", "-y", "-bd", "-o" + t, a}, t);
    });
}

void ExtractJlha(benchmark::State& state, int which)
{
    ExtractWith(state, which, "jlha", [](const QString& a, const QString& t) {
        return RunTool("jlha", {"xqw=" + t, a}, t);
    });
}

void Once(benchmark::internal::Benchmark* b)
{
    // One timed pass per benchmark, taken from SetIterationTime and shown in seconds.
    b->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

// Registration order is run order: jlha first (its time and size are the yardstick), bsdtar before
// the other readers.
BENCHMARK_CAPTURE(CompressJlha, large_database, 0)->Apply(Once);
BENCHMARK_CAPTURE(CompressOurs, large_database, 0)->Apply(Once);
BENCHMARK_CAPTURE(ExtractBsdtar, large_database, 0)->Apply(Once);
BENCHMARK_CAPTURE(ExtractOurs, large_database, 0)->Apply(Once);
BENCHMARK_CAPTURE(ExtractLhasa, large_database, 0)->Apply(Once);
BENCHMARK_CAPTURE(Extract7z, large_database, 0)->Apply(Once);
BENCHMARK_CAPTURE(ExtractJlha, large_database, 0)->Apply(Once);
// The mixed file repeats the same order under index 1, so its ratios are measured against its own
// jlha and bsdtar runs.
BENCHMARK_CAPTURE(CompressJlha, mixed_53MB, 1)->Apply(Once);
BENCHMARK_CAPTURE(CompressOurs, mixed_53MB, 1)->Apply(Once);
BENCHMARK_CAPTURE(ExtractBsdtar, mixed_53MB, 1)->Apply(Once);
BENCHMARK_CAPTURE(ExtractOurs, mixed_53MB, 1)->Apply(Once);
BENCHMARK_CAPTURE(ExtractLhasa, mixed_53MB, 1)->Apply(Once);
BENCHMARK_CAPTURE(Extract7z, mixed_53MB, 1)->Apply(Once);
BENCHMARK_CAPTURE(ExtractJlha, mixed_53MB, 1)->Apply(Once);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Created before any data set is written into it.
    QDir().mkpath(WorkFolder());
    benchmark::Initialize(&argc, argv);
    // Exits with 2 when an argument is not one of the benchmark library's own flags.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
