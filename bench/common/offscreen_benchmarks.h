#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <functional>

namespace costrel::bench {

// Runs the registered benchmarks inside a widget application on Qt's offscreen platform.
// `beforeQuit` releases what must go while the application still exists.
inline void runBenchmarksOffscreen(int& argc, char** argv, const std::function<void()>& beforeQuit = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit)
        beforeQuit();
}

} // namespace costrel::bench
