// Two workstations sharing one installation's folders, each its own process, both press "+" on the
// bid list before either stores its bid, then both store: the bids get two different numbers and
// the last number given (BIDNO of the options) is the larger. Each workstation is this test program
// run again as BidWorkstation.StoresOneBid, steered through its standard input and output.
#include "core/first_run.h"
#include "program_fixture.h"
#include "support/dbf_rows.h"
#include "support/temp_folder.h"
#include "typing_fixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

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
    press(screen().findChild<widgets::DBNavigator*>("BidNavigator"), widgets::NavigateButton::Insert);
    widgets::DBGrid* bids = screen().findChild<widgets::DBGrid*>("BidGrid");
    ASSERT_NE(bids, nullptr);
    const QModelIndex shown = bids->model()->index(bids->currentIndex().row(), column(bids, "BIDNO"));
    std::cout << "plus " << shown.data().toString().toStdString() << std::endl;
    std::string line;
    std::getline(std::cin, line);
    typeKeys("Spring\r");
    std::cout << "stored" << std::endl;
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
    void store() { process_.write("store\n"); }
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

TEST(BidNumbersOnTwoWorkstations, BidsStoredAfterBothPressedPlusGetDifferentNumbers)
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
    ASSERT_EQ(first.lineStartingWith("plus"), "plus 501") << first.output().toStdString();
    Workstation second(home.path());
    ASSERT_EQ(second.lineStartingWith("plus"), "plus 501") << second.output().toStdString();
    first.store();
    ASSERT_EQ(first.lineStartingWith("stored"), "stored") << first.output().toStdString();
    second.store();
    ASSERT_EQ(second.lineStartingWith("stored"), "stored") << second.output().toStdString();
    EXPECT_TRUE(first.endedWell()) << first.output().toStdString();
    EXPECT_TRUE(second.endedWell()) << second.output().toStdString();

    QList<double> numbers;
    for (const QVariantMap& bid : dbfRows(dataFolder + "/bid.dbf"))
        numbers << bid.value("BIDNO").toDouble();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<double>{501, 502}));
    const QList<QVariantMap> options = dbfRows(parametersFolder + "/params.dbf");
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0].value("BIDNO").toDouble(), 502);
}

} // namespace
} // namespace costrel::test
