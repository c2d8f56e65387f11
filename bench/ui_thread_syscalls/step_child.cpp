#include "ui_thread_syscalls/step_child.h"
#include "platform/os/settings_writer.h"

#include "common/archive_choice.h"
#include "common/database_aging.h"
#include "common/offscreen_benchmarks.h"
#include "common/outside_paint_probe.h"
#include "common/program_in_process.h"
#include "core/main_screen.h"
#include "exchange/backup_media_panel.h"
#include "exchange/restore_extraction.h"
#include "platform/os/heap_setup.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/radio_group.h"
#include "ui_thread_syscalls/thread_calls.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace costrel::bench {

namespace {

// The window thread's major page faults so far: the pages of mapped files it waited for.
long majorFaults()
{
    std::FILE* stat = std::fopen("/proc/thread-self/stat", "r");
    if (!stat)
        return -1;
    char text[1024] = {};
    const size_t n = std::fread(text, 1, sizeof text - 1, stat);
    std::fclose(stat);
    text[n] = 0;
    // After the command's closing parenthesis: state, then fields 4 to 12 (majflt is field 12).
    const char* field = std::strrchr(text, ')');
    long value = -1;
    for (int i = 2; field && i <= 12; ++i)
        field = std::strchr(field + 1, ' ');
    if (field)
        value = std::strtol(field + 1, nullptr, 10);
    return value;
}

// The processor time the window's thread has taken so far.
double threadCpuSeconds()
{
    timespec used{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
    return double(used.tv_sec) + double(used.tv_nsec) / 1e9;
}

// Lets the window handle its events for a while, as it does while a user looks.
void idle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// With COSTREL_BENCH_PERF_CONTROL naming the control pipe of a `perf record -D -1 --control fifo:PATH`
// that runs this child: the profile is taken during the step alone.
void tellProfiler(const char* command)
{
    static const QByteArray control = qgetenv("COSTREL_BENCH_PERF_CONTROL");
    if (control.isEmpty())
        return;
    if (std::FILE* pipe = std::fopen(control.constData(), "w")) {
        std::fputs(command, pipe);
        std::fclose(pipe);
    }
}

// The begin and the end of a step, in the trace and on the wall clock.
class StepSpan {
public:
    // A span that is not marked: what sets a step up.
    static StepSpan unmarked()
    {
        StepSpan span;
        span.marked_ = false;
        return span;
    }
    void begin()
    {
        if (!marked_)
            return;
        stepMarker(QStringLiteral("begin"));
        tellProfiler("enable\n");
        faults_ = majorFaults();
        cpuFrom_ = threadCpuSeconds();
        from_ = wallClockSeconds();
    }
    void end()
    {
        if (!marked_)
            return;
        const double to = wallClockSeconds();
        const long faults = majorFaults();
        const double cpu = threadCpuSeconds() - cpuFrom_;
        tellProfiler("disable\n");
        stepMarker(QStringLiteral("end"));
        std::printf("step_from %.6f\nstep_to %.6f\nstep_s %.6f\nmajor_faults %ld\nthread_cpu_s %.3f\n", from_,
                    to, to - from_, faults - faults_, cpu);
    }

private:
    double from_ = 0, cpuFrom_ = 0;
    long faults_ = 0;
    bool marked_ = true;
};

template <typename Widget> Widget* named(QObject* root, const char* name)
{
    auto* found = root ? root->findChild<Widget*>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        throw std::runtime_error(std::string("no widget ") + name);
    return found;
}

void clickRestore(core::TMainScreen& screen, const QString& archive, StepSpan& span)
{
    exchange::BackupMediaPanel& panel = chooseArchiveToRestore(screen, archive);
    YesToAll yes;
    span.begin();
    panel.Restore->click();
    span.end();
}

// The Parts tab shown, and its lists read as its showing reads them, before the step.
void showPartsTab(core::TMainScreen& screen)
{
    screen.TabControl->setCurrentWidget(screen.Materials);
    idle(1500);
}

void clickSort(core::TMainScreen& screen, const QString& item, StepSpan& span)
{
    showPartsTab(screen);
    QRadioButton* choice = nullptr;
    for (QRadioButton* button :
         named<widgets::RadioGroup>(&screen, "PartsSortBy")->findChildren<QRadioButton*>())
        if (button->text() == item)
            choice = button;
    if (!choice)
        throw std::runtime_error("no such sort item");
    span.begin();
    choice->click();
    idle(300); // what the click left to the event loop
    span.end();
}

void clickPlus(core::TMainScreen& screen, StepSpan& span)
{
    showPartsTab(screen);
    auto* navigator = named<widgets::DBNavigator>(&screen, "PartsNavigator");
    span.begin();
    navigator->button(widgets::NavigateButton::Insert)->click();
    idle(300);
    span.end();
    navigator->click(widgets::NavigateButton::Cancel);
}

// The organization ID set to the one after the database's own (so that each run in a home changes
// it), then "Change ID" clicked.
void clickChangeId(const core::TMainScreen& screen, StepSpan& span)
{
    QSpinBox* id = nullptr;
    QPushButton* change = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        id = id ? id : top->findChild<QSpinBox*>(QStringLiteral("OrgID"));
        change = change ? change : top->findChild<QPushButton*>(QStringLiteral("ChangeId"));
    }
    if (!id || !change)
        throw std::runtime_error("no organization ID page");
    const std::int64_t now = screen.State.OrganizationId;
    id->setValue(now >= id->maximum() || now < id->minimum() ? id->minimum() : static_cast<int>(now) + 1);
    span.begin();
    change->click();
    idle(300);
    span.end();
}

// "Setup" in the Utilities tab: the step lasts from the click until the dialog has been shown a while;
// the dialog is then closed with Esc, as a user leaves it.
void clickSetup(core::TMainScreen& screen, StepSpan& span)
{
    screen.TabControl->setCurrentWidget(screen.Utilities);
    idle(1500);
    auto* setup = named<QPushButton>(screen.Utilities, "SetupCW");
    bool shown = false;
    // The dialog runs a loop of its own: it is watched from a timer that runs inside that loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || dialog->objectName() != u"TCWSetup" || !dialog->isVisible())
            return;
        watch.stop();
        shown = true;
        idle(300);
        span.end();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    watch.start(5);
    span.begin();
    setup->click();
    if (!shown)
        throw std::runtime_error("the setup dialog was not shown");
}

// The Parts tab's find by description: `phrase` typed into its box, then "Find" clicked.
void clickFind(core::TMainScreen& screen, const QString& phrase, StepSpan& span)
{
    showPartsTab(screen);
    named<widgets::RadioGroup>(&screen, "SelectPartsLookup")->setItemIndex(1);
    auto* box = named<QLineEdit>(&screen, "PartCode");
    auto* find = named<QPushButton>(&screen, "LookUpPart");
    box->setFocus();
    QTest::keyClicks(box, phrase);
    span.begin();
    find->click();
    idle(300);
    span.end();
}

// "Backup to file" in the Utilities tab, into the home's folder of backups.
void clickBackup(core::TMainScreen& screen, StepSpan& span)
{
    screen.TabControl->setCurrentWidget(screen.Utilities);
    idle(1500);
    auto* backup = named<QPushButton>(screen.Utilities, "BackupAll");
    YesToAll yes;
    span.begin();
    backup->click();
    idle(300);
    span.end();
}

// The tab titled `title` shown.
void showTab(core::TMainScreen& screen, const QString& title, StepSpan& span)
{
    int index = -1;
    for (int i = 0; i < screen.TabControl->count(); ++i)
        if (screen.TabControl->tabText(i).remove(u'&') == title)
            index = i;
    if (index < 0)
        throw std::runtime_error("no such tab");
    span.begin();
    screen.TabControl->setCurrentIndex(index);
    idle(300);
    span.end();
}

// The parts list sorted by "Description" first (no part of the step), then the tab titled `title`.
void switchTabAfterSort(core::TMainScreen& screen, const QString& title, StepSpan& span)
{
    StepSpan sorting = StepSpan::unmarked();
    clickSort(screen, QStringLiteral("Description"), sorting);
    showTab(screen, title, span);
}

// The parts list's scroll bar dragged from top to bottom with the mouse, in sixty moves a twentieth of
// a second apart (as a hand drags it), after the list is sorted by `sortItem` (none: as it stands).
void dragPartsScrollBar(core::TMainScreen& screen, const QString& sortItem, StepSpan& span)
{
    StepSpan sorting = StepSpan::unmarked();
    if (sortItem.isEmpty())
        showPartsTab(screen);
    else
        clickSort(screen, sortItem, sorting);
    idle(1000);
    QScrollBar* bar = screen.PartsGrid->verticalScrollBar();
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = option.sliderValue = bar->value();
    option.pageStep = bar->pageStep();
    option.singleStep = bar->singleStep();
    const QRect handle =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    if (!handle.isValid() || bar->maximum() <= 0)
        throw std::runtime_error("the parts list has no scroll bar to drag");
    const QPoint from = handle.center();
    const int travel = bar->height() - handle.top(); // past the bottom: the handle ends there
    constexpr int moves = 60;
    span.begin();
    QTest::mousePress(bar, Qt::LeftButton, {}, from);
    for (int i = 1; i <= moves; ++i) {
        QTest::mouseMove(bar, from + QPoint(0, travel * i / moves));
        idle(50);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, {}, from + QPoint(0, travel));
    idle(500);
    span.end();
    if (bar->value() != bar->maximum())
        throw std::runtime_error("the drag did not reach the bottom of the parts list");
}

void doStep(core::TMainScreen& screen, const QString& step, const QString& argument, StepSpan& span)
{
    if (step == u"restore")
        clickRestore(screen, argument, span);
    else if (step == u"sort")
        clickSort(screen, argument, span);
    else if (step == u"plus")
        clickPlus(screen, span);
    else if (step == u"changeid")
        clickChangeId(screen, span);
    else if (step == u"backup")
        clickBackup(screen, span);
    else if (step == u"setup")
        clickSetup(screen, span);
    else if (step == u"find")
        clickFind(screen, argument, span);
    else if (step == u"tab")
        switchTabAfterSort(screen, argument, span);
    else if (step == u"visit")
        showTab(screen, argument, span);
    else if (step == u"scroll")
        dragPartsScrollBar(screen, argument, span);
}

} // namespace

int runStepChild(int argc, char** argv)
{
    const QString home = QString::fromLocal8Bit(argv[2]), step = QString::fromLocal8Bit(argv[3]);
    const QString argument = argc >= 5 ? QString::fromLocal8Bit(argv[4]) : QString();
    os::PrepareHeapForLargeLists(); // as the program does, before any thread
    useOffscreenHome(home);
    showOnDisplayWhenProbed();
    QApplication app(argc, argv);
    std::printf("pid %d\n", int(::getpid()));
    setLastPack(step == u"pack");
    // A visit is of a tab the program did not start on: the Customers tab, or the Estimate tab (where
    // the first run leaves it) for a visit of Customers.
    const int customersPage = 0, estimatePage = 1;
    setStartPage(step == u"visit" && argument != core::TMainScreen::tabCaptions().at(customersPage)
                     ? customersPage
                     : estimatePage);
    const bool wholeStart = step == u"start" || step == u"pack";
    StepSpan span;
    if (wholeStart)
        span.begin();
    const ProgramInProcess program;
    core::TMainScreen* screen = program.screen;
    if (!screen)
        return 1;
    int result = 0;
    program.whenStartedUp([&] {
        if (wholeStart)
            span.end();
        try {
            doStep(*screen, step, argument, span);
        } catch (const std::exception& error) {
            std::printf("failed\t%s\n", error.what());
            result = 1;
        }
        if (step == u"close")
            screen->close(); // the shut-down runs inside
        QCoreApplication::exit(0);
    });
    screen->show();
    QApplication::exec();
    exchange::WaitForExtractionRemovals();
    std::fflush(stdout);
    if (step == u"close")
        return result;
    // What the start saved is on disk for the next start.
    os::SettingsWriter::waitForSaves();
    std::_Exit(result); // the shut-down (with its backup) is no part of the step
}

} // namespace costrel::bench
