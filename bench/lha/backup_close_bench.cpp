// The program's own close on the large database with the automatic backup: the window is shown, the
// start-up runs through, then the main window is closed as a user closes it. Prints the peak memory of
// the close (the peak is reset when the close begins) and the longest time between two repaints of
// the main window, which is asked for one every 10 ms (and of a small second window likewise), beside
// their goals.
//   bench_backup_close [data folder]   default: $COSTREL_BENCH_DIR (or /tmp)/costrel_bench_backup/large,
//                                      written by the shared generator when missing; it is copied into
//                                      a home of the bench's own, which is removed afterwards
#include "common/command_line.h"
#include "common/large_database.h"
#include "common/paint_gap_meter.h"
#include "common/program_in_process.h"
#include "core/main_screen.h"
#include "platform/os/settings_writer.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace costrel;

// Asks the main window for a repaint every 10 ms, as a window that is uncovered or resized must
// repaint, and keeps the longest time between two of its paints.
class WindowRepaints : public QObject {
public:
    explicit WindowRepaints(QWidget* window) : window_(window)
    {
        window_->installEventFilter(this);
        connect(&ticks_, &QTimer::timeout, window_, [this] { window_->update(); });
    }
    void restart()
    {
        count_ = 0;
        longest_ = 0;
        since_.start();
        ticks_.start(10);
    }
    int count() const { return count_; }
    qint64 longest() const { return longest_; }
    QString doing;     // the status text shown now
    QString longestAt; // the status text when the longest gap ended

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && since_.isValid()) {
            const qint64 gap = since_.restart();
            if (gap > longest_) {
                longest_ = gap;
                longestAt = doing;
            }
            ++count_;
        }
        return false;
    }

private:
    QWidget* window_;
    QTimer ticks_;
    QElapsedTimer since_;
    int count_ = 0;
    qint64 longest_ = 0;
};

void resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// In the child (its environment names the home): starts the program, and with "close" closes its main window
// once the start-up is through.
int runChild(const QString& mode, int argc, char** argv)
{
    QApplication app(argc, argv);
    const bench::ProgramInProcess program;
    core::TMainScreen* screen = program.screen;
    if (!screen)
        return 1;
    bench::PaintGapMeter meter;
    WindowRepaints paints(screen);
    const auto shown = screen->State.ShowStatusText;
    screen->State.ShowStatusText = [&](int panel, const QString& text) {
        shown(panel, text);
        paints.doing = meter.doing = QString::number(panel) + QStringLiteral(": ") + text;
    };
    program.whenStartedUp([&] {
        if (mode != u"close") { // the first start of the home: its first-run work is done
            std::fflush(stdout);
            // What the start saved is on disk for the next start.
            os::SettingsWriter::waitForSaves();
            std::_Exit(0);
        }
        resetPeakMemory();
        const double before = bench::peakMemoryMegabytes();
        meter.restart();
        paints.restart();
        QElapsedTimer clock;
        clock.start();
        screen->close(); // the close event: options saved, tables closed, the automatic backup
        const double seconds = clock.elapsed() / 1000.0;
        std::printf("close_s %.3f\npeak_mb %.1f\nstart_mb %.1f\nmeter_gap_ms %lld\nmeter_paints %d\n"
                    "window_gap_ms %lld\nwindow_paints %d\n",
                    seconds, bench::peakMemoryMegabytes(), before,
                    static_cast<long long>(meter.longestGapMilliseconds()), meter.paints(),
                    static_cast<long long>(paints.longest()), paints.count());
        std::printf("meter_at %s\nwindow_at %s\n",
                    qPrintable(QString(meter.longestGapAt()).replace(' ', '_')),
                    qPrintable(QString(paints.longestAt).replace(' ', '_')));
        std::fflush(stdout);
        // What the start saved is on disk for the next start.
        os::SettingsWriter::waitForSaves();
        std::_Exit(0);
    });
    screen->show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--child")
        return runChild(QString::fromLocal8Bit(argv[3]), argc, argv);
    const std::vector<std::string> arguments = bench::readCommandLine(
        argc, argv,
        {"[DATA_FOLDER]",
         "The program's close with the automatic backup on the large database: peak memory and the longest\n"
         "time between two repaints, beside their goals. DATA_FOLDER defaults to\n"
         "$COSTREL_BENCH_DIR (or /tmp)/costrel_bench_backup/large, written when missing.",
         {},
         0,
         1});

    const QByteArray base = qgetenv("COSTREL_BENCH_DIR");
    const QString work = QDir(base.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(base))
                             .filePath(QStringLiteral("costrel_bench_backup"));
    const QString folder =
        !arguments.empty() ? QString::fromLocal8Bit(arguments[0].c_str()) : work + QStringLiteral("/large");
    if (!QFileInfo::exists(folder + QStringLiteral("/estimate.dbf"))) {
        std::printf("writing the large database into %s ...\n", qPrintable(folder));
        bench::generateLargeDatabase(folder);
    }
    QTemporaryDir home(work + QStringLiteral("/close-home-XXXXXX"));
    const QString database = QDir(home.path()).filePath(QStringLiteral("data/database"));
    QDir().mkpath(QFileInfo(database).path());
    std::filesystem::copy(folder.toStdString(), database.toStdString(),
                          std::filesystem::copy_options::recursive);
    // The program's settings and runtime files stay in the home.
    const QString runtime = QDir(home.path()).filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("COSTREL_HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const auto child = [&](const char* mode) {
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QString::fromLocal8Bit(argv[0]),
                {QStringLiteral("--child"), home.path(), QString::fromLatin1(mode)});
        p.waitForFinished(-1);
        return QString::fromLatin1(p.readAllStandardOutput());
    };
    std::printf("first start of the copy (its first-run work) ...\n");
    std::fflush(stdout);
    child("start");
    std::printf("start and close with the automatic backup (load %.1f) ...\n", bench::loadAverage());
    std::fflush(stdout);
    const QString out = child("close");
    QMap<QString, QString> v;
    for (const QString& line : out.split('\n')) {
        const QStringList parts = line.split(' ');
        if (parts.size() == 2)
            v[parts[0]] = parts[1];
    }
    if (!v.contains(QStringLiteral("peak_mb"))) {
        std::printf("the close did not finish: %s\n", qPrintable(out));
        return 1;
    }
    qint64 archive = 0; // the automatic backup's archive, wherever the home keeps its backups
    for (QDirIterator it(home.path(), {QStringLiteral("*.zip")}, QDir::Files | QDir::Hidden,
                         QDirIterator::Subdirectories);
         it.hasNext();)
        archive = std::max(archive, it.nextFileInfo().size());
    std::printf("%-52s %10s %s\n", "figure", "value", "goal");
    std::printf("%-52s %10s %s\n", "close with the automatic backup, s", qPrintable(v["close_s"]), "");
    std::printf("%-52s %10s %s\n", "peak memory of the close, MB", qPrintable(v["peak_mb"]), "<= 150");
    std::printf("%-52s %10s %s\n", "  (resident when the close began, MB)", qPrintable(v["start_mb"]), "");
    std::printf("%-52s %10s %s\n", "longest time between two repaints of a second window, ms",
                qPrintable(v["meter_gap_ms"]), "<= 200");
    std::printf("%-52s %10s %s\n", "  its repaints", qPrintable(v["meter_paints"]), "");
    std::printf("%-52s %10s %s\n", "longest time between two repaints of the main window, ms",
                qPrintable(v["window_gap_ms"]), "<= 200");
    std::printf("%-52s %10s %s\n", "  main-window paints", qPrintable(v["window_paints"]), "");
    std::printf("the longest gaps ended at the status texts: %s (second window), %s (main window)\n",
                qPrintable(v["meter_at"]), qPrintable(v["window_at"]));
    std::printf("%-52s %10.1f %s\n", "archive written, MB", archive / 1e6, archive > 0 ? "" : "(none found)");
    std::printf("load after: %.1f (other work shares the machine)\n", bench::loadAverage());
    return 0;
}
