// The backup of the large database's data folder against tar + gzip -6 of the same folder, in one run:
// CPU time, wall time, archive size, peak memory of the backup and the longest gap between two
// progress reports (where the window paints during the close's backup).
//   bench_backup [data folder]   default: $COSTREL_BENCH_DIR (or /tmp)/costrel_bench_backup/large,
//                                written by the shared generator when missing
#include "common/large_database.h"
#include "exchange/backup_archive.h"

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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--backup")
        return runBackup(args[2], args[3]);

    const QByteArray base = qgetenv("COSTREL_BENCH_DIR");
    const QString work = QDir(base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base))
                             .filePath("costrel_bench_backup");
    const QString folder = args.size() > 1 ? args[1] : work + "/large";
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
    double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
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
    cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    clock.restart();
    QProcess ours;
    ours.start(QCoreApplication::applicationFilePath(), {"--backup", folder, archive});
    ours.waitForFinished(-1);
    const double oursWall = clock.elapsed() / 1000.0;
    const double oursCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu0;
    const QStringList reported = QString::fromLatin1(ours.readAllStandardOutput()).simplified().split(' ');
    if (ours.exitCode() != 0 || reported.size() != 2) {
        std::printf("the backup failed: %s\n", ours.readAllStandardError().constData());
        return 1;
    }
    const double archiveMb = QFileInfo(archive).size() / 1e6;
    const double peakMb = reported[1].toDouble() / 1024.0;

    std::printf("%-44s %10s %10s %8s %s\n", "figure", "ours", "tar+gzip", "ratio", "goal");
    std::printf("%-44s %10.2f %10.2f %8.2f %s\n", "CPU time, s", oursCpu, gzipCpu, oursCpu / gzipCpu,
                "<= 0.80");
    std::printf("%-44s %10.2f %10.2f %8.2f %s\n", "wall time, s", oursWall, gzipWall, oursWall / gzipWall,
                "<= 0.40 on 4 or more cores");
    std::printf("%-44s %10.1f %10s %8.2f %s\n", "archive size, MB (ratio to 66.4 MB)", archiveMb, "",
                archiveMb / 66.4, "<= 1.10");
    std::printf("%-44s %10.1f %10s %8s %s\n", "peak memory of the backup, MB", peakMb, "", "", "<= 150");
    std::printf("%-44s %10s %10s %8s %s\n", "longest gap between progress reports, ms",
                qPrintable(reported[0]), "", "", "<= 200");
    std::printf("load after: %s (other work shares the machine)\n", qPrintable(loadAverage()));
    return 0;
}
