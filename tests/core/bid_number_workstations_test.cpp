// Two workstations sharing one installation's folders, each its own process, press "+" on the bid
// list at the same moment: "+" stores the bid, so the two bids get two different numbers and the last
// number given (BIDNO of the options) is the larger. Each workstation is this test program run again
// as BidWorkstation.StoresOneBid, steered through its standard input and output.
#include "core/first_run.h"
#include "program_fixture.h"
#include "support/dbf_rows.h"
#include "support/temp_folder.h"
#include "typing_fixture.h"

#include "platform/dbf/table.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <iostream>
#include <string>

namespace costrel::test {
namespace {

const char* const PeerHome = "COSTREL_BID_WORKSTATION_HOME";

// One workstation: started on the shared home, "+" on the bid list, then, when told, a description
// typed and stored.
class BidWorkstation : public TypingFixture {
protected:
    void SetUp() override
    {
        const QByteArray home = qgetenv(PeerHome);
        if (home.isEmpty())
            GTEST_SKIP() << "run by BidNumbersOnTwoWorkstations as one of its workstations";
        qputenv("COSTREL_HOME", home);
        TypingFixture::SetUp();
    }
};

TEST_F(BidWorkstation, StoresOneBid)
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

class Workstation {
public:
    explicit Workstation(const QString& home)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(PeerHome), home);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=BidWorkstation.StoresOneBid")});
    }
    ~Workstation()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // The next line the workstation writes that starts with `start`; empty when none comes.
    QString lineStartingWith(const QString& start)
    {
        QDeadlineTimer deadline(120000);
        while (!deadline.hasExpired()) {
            while (process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                output_ << line;
                if (line.startsWith(start))
                    return line;
            }
            if (!process_.waitForReadyRead(1000) && process_.state() == QProcess::NotRunning)
                break;
        }
        return {};
    }
    void go() { process_.write("go\n"); }
    bool endedWell()
    {
        return process_.waitForFinished(120000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }
    QString output() const { return output_.join(u'\n'); }

private:
    QProcess process_;
    QStringList output_;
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
    EXPECT_TRUE(first.endedWell()) << first.output().toStdString();
    EXPECT_TRUE(second.endedWell()) << second.output().toStdString();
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

// Another workstation holding the options record: locks it, says "held", and lets it go when told.
TEST(OptionsHolder, HoldsTheOptionsRecord)
{
    const QByteArray folder = qgetenv(HolderFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by OptionsHeldElsewhere as the workstation that holds the options";
    dbf::Table options;
    options.open(QString::fromLocal8Bit(folder), QStringLiteral("params.dbf"));
    options.lockRecord(1);
    std::cout << "held" << std::endl;
    std::string line;
    std::getline(std::cin, line);
    options.unlockRecord(1);
}

class OptionsHeldElsewhere : public TypingFixture {};

// Another workstation holds the options record for 5 s while "+" is pressed on the bid list: the
// window goes on painting, says what it waits for, and after 2 s tells the user
// that another workstation holds the options; nothing is stored. Once it is let go, "+" makes the bid
// with the number that was due.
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
                 {QStringLiteral("--gtest_filter=OptionsHolder.HoldsTheOptionsRecord")});
    QString said;
    // Its test runner speaks first; "held" stands on a line of its own.
    for (QDeadlineTimer deadline(60000); !said.contains("\nheld\n") && !deadline.hasExpired();)
        if (holder.waitForReadyRead(1000))
            said += QString::fromUtf8(holder.readAll());
    ASSERT_TRUE(said.contains("\nheld\n")) << said.toStdString();
    // The holder lets go 5 s from now, while the window's thread is in the "+".
    QElapsedTimer clock;
    clock.start();
    QTimer letGo;
    letGo.setSingleShot(true);
    QObject::connect(&letGo, &QTimer::timeout, [&] { holder.write("go\n"); });
    letGo.start(5000);

    // The window's pulse: a tick every 10 ms that asks for a paint, the paints counted.
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            return false;
        }
    } paints;
    bids->viewport()->installEventFilter(&paints);
    qint64 last = clock.elapsed(), longestStill = 0;
    bool toldWhileWaiting = false;
    QTimer pulse;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        longestStill = std::max(longestStill, clock.elapsed() - last);
        last = clock.elapsed();
        toldWhileWaiting = toldWhileWaiting ||
                           screen().statusText(1) == "Waiting for another workstation that holds the options";
        bids->viewport()->update();
    });
    pulse.start(10);

    const qint64 pressed = clock.elapsed();
    press(screen().findChild<widgets::DBNavigator*>("BidNavigator"), widgets::NavigateButton::Insert);
    const qint64 took = clock.elapsed() - pressed;
    longestStill = std::max(longestStill, clock.elapsed() - last);
    pulse.stop();
    EXPECT_GE(took, 1900) << "gave up before the 2 s wait";
    EXPECT_LT(took, 4500) << "still waiting long after 2 s";
    // How still it stood is the bench's to measure (a loaded machine stretches any one pause); a
    // window whose thread waited for the lock painted 4 times in these 2 s, one that goes on painting
    // many times that.
    EXPECT_GE(paints.count, 10) << "the window stood still while it waited; longest pause " << longestStill
                                << " ms";
    EXPECT_TRUE(toldWhileWaiting);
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
