// Two workstations sharing one installation's folders, each its own process, press "+" on the bid
// list at the same moment: "+" stores the bid, so the two bids get two different numbers and the last
// number given (BIDNO of the options) is the larger. Each workstation is this test program run again
// as BidWorkstation.StoresOneBid, steered through its standard input and output.
#include "core/first_run.h"
#include "program_fixture.h"
#include "support/dbf_rows.h"
#include "support/temp_folder.h"
#include "typing_fixture.h"
#include "workstation_process.h"

#include "platform/dbf/table.h"
#include "platform/os/clock.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>

namespace costrel::test {
namespace {

const char* const PeerHome = "COSTREL_BID_WORKSTATION_HOME";

// One workstation: started on the shared home, "+" on the bid list, then, when told, a description
// typed and stored. A part that BidNumbersOnTwoWorkstations plays in a process of its own, not a test:
// disabled, so that only that test runs it.
class BidWorkstation : public TypingFixture {
protected:
    void SetUp() override
    {
        const QByteArray home = qgetenv(PeerHome);
        if (home.isEmpty())
            GTEST_FAIL() << "only BidNumbersOnTwoWorkstations runs a workstation";
        qputenv("COSTREL_HOME", home);
        TypingFixture::SetUp();
    }
};

TEST_F(BidWorkstation, DISABLED_StoresOneBid)
{
    showTab(screen().BidContents);
    widgets::DBGrid* bids = screen().findChild<widgets::DBGrid*>("BidGrid");
    ASSERT_NE(bids, nullptr);
    std::cout << "ready" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    press(screen().findChild<widgets::DBNavigator*>("BidNavigator"), widgets::NavigateButton::Insert);
    const QModelIndex shown = bids->model()->index(bids->currentIndex().row(), column(bids, "BIDNO"));
    std::cout << "stored " << shown.data().toString().toStdString() << std::endl;
}

// Another workstation that stores one bid when told "go".
class Workstation : public test::WorkstationProcess {
public:
    explicit Workstation(const QString& home)
        : WorkstationProcess(PeerHome, home, QStringLiteral("BidWorkstation.DISABLED_StoresOneBid"))
    {
    }
    void go() { write(QStringLiteral("go")); }
};

TEST(BidNumbersOnTwoWorkstations, PlusPressedAtOnceOnBothGivesTwoNumbers)
{
    ScopedHome home;
    QString dataFolder, parametersFolder;
    {
        ProgramRun run;
        run.start();
        AppendCustomer(run, 1, QStringLiteral("Maple Ridge"));
        data::ProgramOptions options = run.options();
        options.BIDNOTYPE = 1;
        options.BIDNO = 500;
        run.writeOptions(options, {QStringLiteral("BIDNOTYPE"), QStringLiteral("BIDNO")});
        run.screen.State.AutoBackupOff = true;
        dataFolder = run.screen.State.DataFolder;
        parametersFolder = run.screen.State.ParametersFolder;
        run.shutDown();
    }
    Workstation first(home.path());
    Workstation second(home.path());
    ASSERT_EQ(first.lineStartingWith("ready"), "ready") << first.output().toStdString();
    ASSERT_EQ(second.lineStartingWith("ready"), "ready") << second.output().toStdString();
    first.go();
    second.go();
    const QString one = first.lineStartingWith("stored");
    const QString other = second.lineStartingWith("stored");
    EXPECT_TRUE(first.endsWell()) << first.output().toStdString();
    EXPECT_TRUE(second.endsWell()) << second.output().toStdString();
    QStringList shown{one, other};
    shown.sort();
    EXPECT_EQ(shown, QStringList({"stored 501", "stored 502"})) << "each shows the number it stored";

    QList<double> numbers;
    for (const QVariantMap& bid : dbfRows(dataFolder + "/bid.dbf"))
        numbers << bid.value("BIDNO").toDouble();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<double>{501, 502}));
    const QList<QVariantMap> options = dbfRows(parametersFolder + "/params.dbf");
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0].value("BIDNO").toDouble(), 502);
}

const char* const HolderFolder = "COSTREL_OPTIONS_HOLDER_FOLDER";

// Another workstation holding the options record: locks it, says "held", and lets it go when told. A
// part that OptionsHeldElsewhere plays in a process of its own, not a test: disabled, so that only that
// test runs it.
TEST(OptionsHolder, DISABLED_HoldsTheOptionsRecord)
{
    const QByteArray folder = qgetenv(HolderFolder);
    if (folder.isEmpty())
        GTEST_FAIL() << "only OptionsHeldElsewhere holds the options";
    dbf::Table options;
    options.open(QString::fromLocal8Bit(folder), QStringLiteral("params.dbf"));
    options.lockRecord(1);
    std::cout << "held" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    options.unlockRecord(1);
}

class OptionsHeldElsewhere : public TypingFixture {};

// Another workstation holds the options record while "+" is pressed on the bid list: the window goes
// on painting while it says what it waits for, and after 2 s tells the user that another workstation
// holds the options; nothing is stored. Once it is let go, "+" makes the bid with the number that was
// due.
TEST_F(OptionsHeldElsewhere, PlusWaitsPaintingThenSaysWhy)
{
    putRecords("company.dbf", {{{"CID", 1}, {"NAME", "Maple Ridge"}}});
    restart();
    numberBidsInTurnFrom(41);
    showTab(screen().BidContents);
    widgets::DBGrid* bids = screen().findChild<widgets::DBGrid*>("BidGrid");
    ASSERT_NE(bids, nullptr);

    QProcess holder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(HolderFolder), screen().State.ParametersFolder);
    holder.setProcessEnvironment(environment);
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_also_run_disabled_tests"),
                  QStringLiteral("--gtest_filter=OptionsHolder.DISABLED_HoldsTheOptionsRecord")});
    QString said;
    // Its test runner speaks first; "held" stands on a line of its own.
    for (QDeadlineTimer deadline(60000); !said.contains("\nheld\n") && !deadline.hasExpired();)
        if (holder.waitForReadyRead(1000))
            said += QString::fromUtf8(holder.readAll());
    ASSERT_TRUE(said.contains("\nheld\n")) << said.toStdString();
    // The holder lets go long after the 2 s, should the "+" still wait then: a "+" that waits for the
    // lock however long it is held then makes the bid, which the test below finds.
    QTimer letGo;
    letGo.setSingleShot(true);
    QObject::connect(&letGo, &QTimer::timeout, [&] { holder.write("go\n"); });
    letGo.start(30000);

    // The window's pulse: a tick every 10 ms that asks for a paint. A paint that comes while the "+"
    // is under way and the status bar says what it waits for is one the window's thread made while it
    // waited (how long it stood still between two is the bench's to measure).
    const QString waiting = QStringLiteral("Waiting for another workstation that holds the options");
    bool inPlus = false, paintedWhileWaiting = false;
    struct Paints : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                seen();
            return false;
        }
    } paints;
    paints.seen = [&] {
        paintedWhileWaiting = paintedWhileWaiting || (inPlus && screen().statusText(1) == waiting);
    };
    bids->viewport()->installEventFilter(&paints);
    // The wait's clock is the test's own: it stands at 0 until the "+" is seen waiting, then a moment
    // short of the 2 s (the "+" must wait on), then at 2 s (it must give up).
    static qint64 waitClock = 0;
    waitClock = 0;
    os::installSteadyClockForTests([] { return waitClock; });
    const auto steadyClockBack = qScopeGuard([] { os::installSteadyClockForTests(nullptr); });
    bool stillWaitingShortOfTheTwoSeconds = false;
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        bids->viewport()->update();
        if (!paintedWhileWaiting)
            return;
        if (waitClock == 0) {
            waitClock = 1999;
        } else if (waitClock == 1999) {
            stillWaitingShortOfTheTwoSeconds = boxes.texts().isEmpty();
            waitClock = 2000;
        }
    });
    pulse.start(10);

    inPlus = true;
    press(screen().findChild<widgets::DBNavigator*>("BidNavigator"), widgets::NavigateButton::Insert);
    inPlus = false;
    pulse.stop();
    bids->viewport()->removeEventFilter(&paints);
    EXPECT_TRUE(paintedWhileWaiting) << "the window did not paint while it said it waits";
    EXPECT_TRUE(stillWaitingShortOfTheTwoSeconds) << "gave up before the 2 s wait";
    EXPECT_EQ(waitClock, 2000) << "gave up before the 2 s wait";
    ASSERT_EQ(boxes.texts().size(), 1) << boxes.texts().join('|').toStdString();
    EXPECT_TRUE(boxes.texts().front().contains("Another workstation holds the options"))
        << boxes.texts().front().toStdString();
    boxes.clear();
    EXPECT_EQ(rows("bid.dbf").size(), 0);
    EXPECT_EQ(bids->model()->rowCount(), 0);
    EXPECT_EQ(data::ProgramOptions::read(data().ParamsTable).BIDNO, 41);

    // Let go: the same "+" makes the bid, numbered 42.
    if (letGo.isActive()) {
        letGo.stop();
        holder.write("go\n");
    }
    ASSERT_TRUE(holder.waitForFinished(60000));
    press(screen().findChild<widgets::DBNavigator*>("BidNavigator"), widgets::NavigateButton::Insert);
    const QList<QVariantMap> stored = rows("bid.dbf");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].value("BIDNO").toDouble(), 42);
    EXPECT_EQ(stored[0].value("DESC").toString(), "Maple Ridge Bid 1");
}

} // namespace
} // namespace costrel::test
