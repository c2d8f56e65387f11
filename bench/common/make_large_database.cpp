// Writes the benchmarks' large database into a folder, to measure the program itself on it:
//   bench_make_large_database FOLDER [DELETED_SHARE [SCALE]]
#include "common/command_line.h"
#include "common/large_database.h"

#include "platform/dbf/dbf_error.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

// Status 2 is a usage error and status 1 a failure to write the database. The folder is
// arguments[0]; the share and the scale are read only when given, so the LargeDatabaseSizes
// defaults stand otherwise.
int main(int argc, char** argv)
{
    using namespace costrel::bench;
    const CommandLine line{"FOLDER [DELETED_SHARE [SCALE]]",
                           "Writes the benchmarks' large database into FOLDER (some 800 MB at SCALE 1).\n"
                           "DELETED_SHARE (0 to 1, default 0) of the estimate items are soft-deleted;\n"
                           "SCALE (above 0, default 1) multiplies every count.",
                           {},
                           1,
                           3};
    const std::vector<std::string> arguments = readCommandLine(argc, argv, line);
    LargeDatabaseSizes sizes;
    if (arguments.size() > 1)
        sizes.deletedShare = readFigure(argv[0], arguments[1], line);
    if (arguments.size() > 2)
        sizes.scale = readFigure(argv[0], arguments[2], line);
    // The negated test on scale also turns away a scale that is not a number, as well as zero and
    // anything below it.
    if (sizes.deletedShare < 0 || sizes.deletedShare > 1 || !(sizes.scale > 0)) {
        std::fprintf(stderr, "%s: DELETED_SHARE is from 0 to 1 and SCALE above 0\n", argv[0]);
        printUsage(stderr, argv[0], line);
        return 2;
    }
    // The timer starts after the arguments are checked, so the printed time covers only the
    // writing of the database.
    QElapsedTimer timer;
    timer.start();
    try {
        costrel::bench::generateLargeDatabase(QString::fromLocal8Bit(arguments[0].c_str()), sizes);
    } catch (const costrel::dbf::DbfError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // The elapsed milliseconds become seconds: 12,345 ms prints as "written in 12.3 s".
    std::printf("written in %.1f s\n", timer.elapsed() / 1000.0);
    return 0;
}
