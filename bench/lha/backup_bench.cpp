// The backup of the large database's data folder against tar + gzip -6 of the same folder, in one run:
// CPU time, wall time, CPU use (CPU time over wall time), archive size against the single-stream
// encoding with the longer match search the archives were made with before, peak memory of the
// backup and the longest gap between two progress reports.
//   bench_backup [--tradeoffs] [data folder]
//     default folder: $COSTREL_BENCH_DIR (or /tmp)/costrel_bench_backup/large, written by the shared
//     generator when missing; --tradeoffs also prints size and time of other match searches and
//     segment sizes.
#include "common/command_line.h"
#include "common/large_database.h"
#include "exchange/backup_archive.h"
#include "platform/lha/lh5_encoder.h"
#include "platform/lha/lha_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

using namespace costrel;

double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

QString loadAverage()
{
    QFile f("/proc/loadavg");
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(' ', 0, 2) : QString("?");
}

// In a process of its own, so that its peak memory is the backup's alone.
int runBackup(const QString& folder, const QString& archive)
{
    QElapsedTimer sinceLast;
    sinceLast.start();
    qint64 longestGap = 0;
    const auto progress = [&](qint64, qint64) {
        longestGap = std::max(longestGap, sinceLast.elapsed());
        sinceLast.restart();
        return true;
    };
    exchange::WriteBackupArchive(archive, folder, exchange::FilesToBackUp(folder, "CWXData"), {}, progress);
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("%lld %ld\n", static_cast<long long>(longestGap), u.ru_maxrss);
    return 0;
}

// The previous encoding: one stream per file, matches reaching back a whole window everywhere, and the
// longer search (512 candidates, lazy below 256).
constexpr lha::Lh5Effort PreviousEffort{
    .maxChain = 512, .lazyBelow = 256, .niceLength = 256, .insertBelow = 0, .segmentBytes = 0};

// Compresses the folder's files with the given effort, without the backup's snapshot.
int runEncoding(const QString& folder, const QString& archive, const lha::Lh5Effort& effort)
{
    lha::LhaWriter writer(archive, effort);
    for (const QString& name : exchange::FilesToBackUp(folder, "CWXData"))
        writer.addFile(QDir(folder).filePath(name), name);
    writer.finish();
    return 0;
}

struct Run {
    double cpu = 0, wall = 0;
    QString output;
    bool ok = false;
};

// Runs this program with the arguments as a child process and times it.
Run runChild(const QStringList& arguments)
{
    Run run;
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    run.wall = clock.elapsed() / 1000.0;
    run.cpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    run.output = QString::fromLatin1(child.readAllStandardOutput());
    run.ok = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!run.ok)
        std::printf("%s failed: %s\n", qPrintable(arguments.join(' ')),
                    child.readAllStandardError().constData());
    return run;
}

QStringList effortArguments(const lha::Lh5Effort& e)
{
    return {QString::number(e.maxChain), QString::number(e.lazyBelow), QString::number(e.niceLength),
            QString::number(e.segmentBytes), QString::number(e.insertBelow)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--backup")
        return runBackup(args[2], args[3]);
    if (args.size() == 9 && args[1] == "--encode") {
        lha::Lh5Effort e;
        e.maxChain = args[4].toInt();
        e.lazyBelow = args[5].toInt();
        e.niceLength = args[6].toInt();
        e.segmentBytes = args[7].toULongLong();
        e.insertBelow = args[8].toInt();
        return runEncoding(args[2], args[3], e);
    }
    const bench::CommandLine line{
        "[--tradeoffs] [DATA_FOLDER]",
        "The backup of the large database's data folder against tar + gzip -6 of it: CPU and wall time,\n"
        "archive size, peak memory. DATA_FOLDER defaults to $COSTREL_BENCH_DIR (or "
        "/tmp)/costrel_bench_backup/large,\n"
        "written when missing; --tradeoffs also prints other match searches and segment sizes.",
        {"--tradeoffs"},
        0,
        1};
    QStringList rest;
    for (const std::string& argument : bench::readCommandLine(argc, argv, line))
        rest << QString::fromLocal8Bit(argument.c_str());
    const bool tradeoffs = args.mid(1).contains("--tradeoffs");

    const QByteArray base = qgetenv("COSTREL_BENCH_DIR");
    const QString work = QDir(base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base))
                             .filePath("costrel_bench_backup");
    const QString folder = !rest.isEmpty() ? rest[0] : work + "/large";
    if (!QFileInfo::exists(folder + "/estimate.dbf")) {
        std::printf("writing the large database into %s ...\n", qPrintable(folder));
        bench::generateLargeDatabase(folder);
    }
    QDir().mkpath(work);
    qint64 input = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files))
        input += f.size();
    std::printf("data folder %s: %.1f MB; %u cores; load before: %s\n", qPrintable(folder), input / 1048576.0,
                std::thread::hardware_concurrency(), qPrintable(loadAverage()));

    // tar + gzip -6 of the same folder.
    const QString tgz = work + "/reference.tar.gz";
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer clock;
    clock.start();
    QProcess gzip;
    gzip.start("/bin/sh", {"-c", QString("tar -cf - -C '%1' . | gzip -6 > '%2'").arg(folder, tgz)});
    gzip.waitForFinished(-1);
    const double gzipWall = clock.elapsed() / 1000.0;
    const double gzipCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;

    // Our backup.
    const QString archive = work + "/CWXData_bench.zip";
    QFile::remove(archive);
    const Run ours = runChild({"--backup", folder, archive});
    const QStringList reported = ours.output.simplified().split(' ');
    if (!ours.ok || reported.size() != 2)
        return 1;
    const double archiveMb = QFileInfo(archive).size() / 1e6;
    const double peakMb = reported[1].toDouble() / 1024.0;

    // Today's size: the previous encoding of the same files.
    const QString previous = work + "/previous.lzh";
    const Run before = runChild(QStringList{"--encode", folder, previous} + effortArguments(PreviousEffort));
    if (!before.ok)
        return 1;
    const double previousMb = QFileInfo(previous).size() / 1e6;
    QFile::remove(previous);

    std::printf("%-46s %10s %10s %8s %s\n", "figure", "ours", "tar+gzip", "ratio", "goal");
    std::printf("%-46s %10.2f %10.2f %8.2f %s\n", "CPU time, s", ours.cpu, gzipCpu, ours.cpu / gzipCpu,
                "<= 0.60");
    std::printf("%-46s %10.2f %10.2f %8.2f %s\n", "wall time, s", ours.wall, gzipWall, ours.wall / gzipWall,
                "<= 0.40 on 4 or more cores");
    std::printf("%-46s %10.2f %10.2f %8s %s\n", "CPU use (CPU time / wall time)", ours.cpu / ours.wall,
                gzipCpu / gzipWall, "", "keeps every core busy when the machine is quiet");
    std::printf("%-46s %10.1f %10.1f %8.3f %s\n", "archive size, MB (against the previous encoding)",
                archiveMb, previousMb, archiveMb / previousMb, "<= 1.10");
    std::printf("%-46s %10.1f %10s %8s %s\n", "peak memory of the backup, MB", peakMb, "", "", "<= 150");
    std::printf("%-46s %10s %10s %8s %s\n", "longest gap between progress reports, ms",
                qPrintable(reported[0]), "", "", "<= 200");
    std::printf("the previous encoding (one stream, longer search): %.1f MB in %.2f s CPU, %.2f s wall\n",
                previousMb, before.cpu, before.wall);

    if (tradeoffs) {
        // Size against CPU time of other searches, segment sizes and hashing inside long matches, on
        // the same files.
        std::printf("\n%-40s %10s %10s %10s %10s\n", "chain/lazy/nice/segment bytes/insert below", "MB",
                    "x previous", "CPU, s", "x gzip CPU");
        const auto effort = [](int chain, int lazy, int nice, std::size_t segment, int insertBelow) {
            lha::Lh5Effort e;
            e.maxChain = chain;
            e.lazyBelow = lazy;
            e.niceLength = nice;
            e.segmentBytes = segment;
            e.insertBelow = insertBelow;
            return e;
        };
        constexpr std::size_t MiB = std::size_t{1} << 20;
        for (const lha::Lh5Effort& e :
             {lha::Lh5Effort{}, effort(128, 32, 128, MiB, 32), effort(128, 32, 128, MiB, 0),
              effort(64, 16, 64, MiB, 32), effort(256, 64, 256, MiB, 32), effort(128, 32, 128, 4 * MiB, 32),
              effort(256, 64, 256, 4 * MiB, 32), effort(64, 16, 64, MiB, 16)}) {
            const QString out = work + "/tradeoff.lzh";
            const Run r = runChild(QStringList{"--encode", folder, out} + effortArguments(e));
            const double mb = QFileInfo(out).size() / 1e6;
            QFile::remove(out);
            if (r.ok)
                std::printf("%-40s %10.1f %10.3f %10.2f %10.2f\n", qPrintable(effortArguments(e).join('/')),
                            mb, mb / previousMb, r.cpu, r.cpu / gzipCpu);
        }
    }
    std::printf("load after: %s (other work shares the machine)\n", qPrintable(loadAverage()));
    return 0;
}
