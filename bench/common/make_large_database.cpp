// Writes the benchmarks' large database into a folder, to measure the program itself on it:
//   bench_make_large_database FOLDER [DELETED_SHARE [SCALE]]
#include "common/large_database.h"

#include "platform/dbf/dbf_error.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s FOLDER [DELETED_SHARE [SCALE]]\n", argv[0]);
        return 2;
    }
    costrel::bench::LargeDatabaseSizes sizes;
    if (argc > 2)
        sizes.deletedShare = std::atof(argv[2]);
    if (argc > 3)
        sizes.scale = std::atof(argv[3]);
    QElapsedTimer timer;
    timer.start();
    try {
        costrel::bench::generateLargeDatabase(QString::fromLocal8Bit(argv[1]), sizes);
    } catch (const costrel::dbf::DbfError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("written in %.1f s\n", timer.elapsed() / 1000.0);
    return 0;
}
