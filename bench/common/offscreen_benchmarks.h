#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

namespace costrel::bench {

// Runs the registered benchmarks inside a widget application on Qt's offscreen platform.
// `beforeQuit` releases what must go while the application still exists. "--help" lists the options;
// an option that is not one ends the program with status 2 before any benchmark runs.
inline void runBenchmarksOffscreen(int& argc, char** argv, const std::function<void()>& beforeQuit = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        std::exit(2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (beforeQuit)
        beforeQuit();
}

// A child process that starts the program: its settings and data under `home`, Qt's offscreen platform and
// a private runtime folder (Qt refuses one that others may read).
inline void useOffscreenHome(const QString& home)
{
    qputenv("COSTREL_HOME", home.toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString runtime = QDir(home).filePath(QStringLiteral("runtime"));
    qputenv("XDG_RUNTIME_DIR", runtime.toLocal8Bit());
    QDir(home).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace costrel::bench
