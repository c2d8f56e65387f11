// The switch to the "Parts and materials" tab on the large catalog (200,000 parts), as a user meets it:
// an estimate line of a part chosen on the Estimate tab, then the Parts tab clicked, which goes to that
// part in the parts list. Each round chooses another part; the switch back to the Estimate tab is timed
// too. Printed per switch: the wall time until the window has painted the tab (the click and two event
// loop turns), the processor time the window's thread spent in it, and the longest gap between two
// paints; medians and worst over the rounds, and the part found against the part asked for. Then the
// parts list is sorted by "Description" and every other tab is switched to from the Parts tab, as each
// switch after that sort once worked the sorted list out again on the window's thread.
//
//   bench_tab_switch [ROUNDS]     COSTREL_BENCH_DIR: where the data go (default /tmp)
//   COSTREL_BENCH_PARTS=N: parts in the catalog (default 200,000)
//   COSTREL_BENCH_STALLS=1: the window thread's stacks for gaps over 100 ms (see paint_gap_meter.h)
//   COSTREL_BENCH_PROBE=xpaint with DISPLAY: the window on the display, each switch's longest gap between
//   paints as the outside probe saw it
#include "common/command_line.h"
#include "common/large_database.h"
#include "common/offscreen_benchmarks.h"
#include "common/outside_paint_probe.h"
#include "common/paint_gap_meter.h"
#include "common/program_in_process.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/os/heap_setup.h"
#include "platform/os/settings_writer.h"
#include "platform/widgets/radio_group.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace costrel;

namespace {

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

struct Switch {
    std::vector<double> wall, cpu, gap;
    std::vector<std::pair<double, double>> at; // wall-clock seconds, for the outside probe
    std::vector<double> probeGap;
    void print(const char* name) const
    {
        auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? -1 : v[v.size() / 2];
        };
        auto worst = [](const std::vector<double>& v) {
            return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
        };
        std::printf(
            "%-34s wall median %7.1f ms worst %7.1f ms | window thread CPU median %7.1f ms worst %7.1f "
            "ms | longest paint gap worst %5.0f ms\n",
            name, median(wall), worst(wall), median(cpu), worst(cpu), worst(gap));
        if (!probeGap.empty())
            std::printf("%-34s on X, seen by the outside probe: longest gap median %5.0f ms worst %5.0f ms\n",
                        "", median(probeGap), worst(probeGap));
    }
};

template <typename Step> void timed(Switch& into, Step step)
{
    bench::PaintGapMeter meter;
    meter.restart();
    QElapsedTimer clock;
    const double cpu = threadCpuMs();
    const double from = bench::wallClockSeconds();
    clock.start();
    step();
    settle();
    into.at.emplace_back(from, bench::wallClockSeconds());
    into.wall.push_back(clock.nsecsElapsed() / 1e6);
    into.cpu.push_back(threadCpuMs() - cpu);
    meter.repaint();
    into.gap.push_back(double(meter.longestGapMilliseconds()));
}

int rounds(core::TMainScreen& screen, int count, bench::OutsidePaintProbe* probe)
{
    data::TEstimateData& d = *screen.Data;
    data::MainState& state = screen.State;
    dataset::TableComponent& parts = d.PartsTable;
    const int total = parts.recordCount();
    Switch toParts, toEstimate;
    int wrong = 0;
    for (int round = 0; round < count; ++round) {
        // The part of an estimate line, as a click on the line notes it; spread over the file.
        const int recno = 1 + int((long long)(round * 2 + 1) * (total - 1) / (2 * count));
        dbf::Table& file = parts.engineTable();
        file.read(recno);
        const std::int64_t id = file.integer(file.fieldIndex("PARTID"));
        state.CurrentIds[data::RecordKind::Parts] = id;
        timed(toParts, [&] { screen.TabControl->setCurrentWidget(screen.Materials); });
        if (!parts.hasRecord() || parts.integer(QStringLiteral("PARTID")) != id)
            ++wrong;
        timed(toEstimate, [&] { screen.TabControl->setCurrentWidget(screen.Estimate); });
    }
    if (probe)
        for (Switch* one : {&toParts, &toEstimate})
            for (const auto& [from, to] : one->at)
                one->probeGap.push_back(probe->longestGapMilliseconds(from, to));
    std::printf("parts %d, rounds %d, load %.1f\n", total, count, bench::loadAverage());
    toParts.print("to \"Parts and materials\"");
    toEstimate.print("back to \"Estimate\"");
    std::printf("the part asked for was current after the switch in %d of %d rounds\n", count - wrong, count);
    return wrong == 0 ? 0 : 1;
}

// From the Parts tab with its list sorted by "Description" to each other tab and back, timed each way.
void afterSortByDescription(core::TMainScreen& screen, int count, bench::OutsidePaintProbe* probe)
{
    QRadioButton* description = nullptr;
    for (QRadioButton* button : screen.PartsSortBy->findChildren<QRadioButton*>())
        if (button->text() == QStringLiteral("Description"))
            description = button;
    if (!description)
        return;
    screen.TabControl->setCurrentWidget(screen.Materials);
    settle();
    description->click();
    settle();
    std::printf("after a sort of the parts by \"Description\", load %.1f\n", bench::loadAverage());
    for (int tab = 0; tab < screen.TabControl->count(); ++tab) {
        QWidget* page = screen.TabControl->widget(tab);
        if (page == screen.Materials)
            continue;
        Switch to, back;
        for (int round = 0; round < count; ++round) {
            timed(to, [&] { screen.TabControl->setCurrentWidget(page); });
            timed(back, [&] { screen.TabControl->setCurrentWidget(screen.Materials); });
        }
        if (probe)
            for (Switch* one : {&to, &back})
                for (const auto& [from, till] : one->at)
                    one->probeGap.push_back(probe->longestGapMilliseconds(from, till));
        const QByteArray name = "to \"" + screen.TabControl->tabText(tab).toUtf8() + "\"";
        to.print(name.constData());
        back.print("  back to the sorted parts");
    }
}

} // namespace

int main(int argc, char** argv)
{
    os::PrepareHeapForLargeLists();
    const bench::CommandLine line{"[ROUNDS]",
                                  "The switch to the Parts tab on the large catalog, and back, ROUNDS times\n"
                                  "(default 7); COSTREL_BENCH_DIR names where the data go (default /tmp).",
                                  {},
                                  0,
                                  1};
    const std::vector<std::string> arguments = bench::readCommandLine(argc, argv, line);
    const int count =
        arguments.empty() ? 7 : std::max(1, int(bench::readFigure(argv[0], arguments[0], line)));
    const QByteArray where = qgetenv("COSTREL_BENCH_DIR");
    QTemporaryDir home((where.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(where)) +
                       "/costrel-tabs-XXXXXX");
    bench::LargeDatabaseSizes sizes;
    sizes.parts = qEnvironmentVariableIntValue("COSTREL_BENCH_PARTS") > 0
                      ? qEnvironmentVariableIntValue("COSTREL_BENCH_PARTS")
                      : sizes.parts;
    sizes.estimateItems = 100'000; // the Estimate tab is only switched to
    std::fprintf(stderr, "generating the database...\n");
    bench::generateLargeDatabase(home.filePath("data/database"), sizes);
    bench::useOffscreenHome(home.path());
    bench::showOnDisplayWhenProbed();
    QApplication app(argc, argv);
    bench::ProgramInProcess program;
    core::TMainScreen* screen = program.screen;
    if (!screen)
        return 1;
    int result = 0;
    std::unique_ptr<bench::OutsidePaintProbe> probe;
    if (!bench::outsideProbeProgram().isEmpty())
        probe = std::make_unique<bench::OutsidePaintProbe>(QCoreApplication::applicationPid(),
                                                           home.filePath("paint-probe.log"));
    QObject::connect(screen->Start, &QTimer::timeout, &app, [&] {
        QTimer::singleShot(0, qApp, [&] {
            // The first visit builds the tab's lists once; the rounds are the visits after it.
            screen->TabControl->setCurrentWidget(screen->Materials);
            settle();
            screen->TabControl->setCurrentWidget(screen->Estimate);
            settle();
            result = rounds(*screen, count, probe.get());
            afterSortByDescription(*screen, count, probe.get());
            QCoreApplication::exit(0);
        });
    });
    screen->show();
    QApplication::exec();
    std::fflush(stdout);
    // What the start saved is on disk for the next start.
    os::SettingsWriter::waitForSaves();
    std::_Exit(result);
}
