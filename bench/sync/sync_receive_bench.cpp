// Long work on the large database, measured as a user feels it: a full sync that receives the whole
// large database (peak memory, longest gap between two paints), a sync with nothing to send over
// what arrived, "Change ID" and the first sync after it (which sends every record), an e-mail
// connect to a server that never answers and a send to a server that never confirms the message,
// each cancelled after two seconds.
//
//   bench_sync_receive        COSTREL_BENCH_DIR: work folder (default /tmp)
//                             COSTREL_BENCH_SCALE: share of the large database (default 1)
//
// The replies the server sends are made by a child process first, so that making them does not
// count in the receiving process's peak memory.
#include "common/command_line.h"
#include "common/large_database.h"
#include "common/paint_gap_meter.h"
#include "data/database_creation.h"
#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/dataset/table_component.h"
#include "platform/mail/smtp_channel.h"
#include "platform/widgets/long_work.h"
#include "setup/organization_id.h"
#include "sync/sync_engine.h"
#include "sync/sync_record_coder.h"
#include "sync/sync_runner.h"
#include "sync/sync_table_plan.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

using namespace costrel;

namespace {

QString workFolder()
{
    const QByteArray dir = qgetenv("COSTREL_BENCH_DIR");
    return (dir.isEmpty() ? QStringLiteral("/tmp") : QString::fromLocal8Bit(dir)) +
           QStringLiteral("/costrel_bench_sync_receive");
}

double scale()
{
    const QByteArray text = qgetenv("COSTREL_BENCH_SCALE");
    return text.isEmpty() ? 1.0 : text.toDouble();
}

// The data module over a data database folder, every synchronised table open.
struct Database {
    explicit Database(const QString& folder, const QString& parameters)
    {
        data.CostrelDatabase.setFolder(folder);
        data.ParametersDatabase.setFolder(parameters);
        state.DatabaseOpen = state.StartupDone = true;
        state.OrganizationId = 77;
        for (const auto& entry : data.tables())
            if (entry.role != data::ComponentRole::Reference && entry.role != data::ComponentRole::Transfer &&
                (entry.database == &data.CostrelDatabase || entry.component == &data.ParamsTable))
                entry.component->open();
    }
    data::TEstimateData data;
    data::MainState state;
};

// Every table's records as the server would send them back: one JSON list per table.
int prepare(const QString& folder)
{
    QDir(folder).removeRecursively();
    bench::LargeDatabaseSizes sizes;
    sizes.scale = scale();
    bench::generateLargeDatabase(folder + QStringLiteral("/source"), sizes);
    data::createParametersDatabase(folder + QStringLiteral("/source-parameters"));
    QDir().mkpath(folder + QStringLiteral("/replies"));
    Database source(folder + QStringLiteral("/source"), folder + QStringLiteral("/source-parameters"));
    for (const sync::SyncTableStep& step : sync::SyncTablePlan()) {
        dataset::TableComponent* table = source.data.table(step.component);
        sync::SyncFieldLists lists;
        step.fillLists(lists);
        dbf::Table& file = table->engineTable();
        const sync::SyncRecordEncoder encoder(file, lists);
        QFile out(folder + QStringLiteral("/replies/") + step.serverName + QStringLiteral(".json"));
        if (!out.open(QIODevice::WriteOnly))
            return 1;
        QByteArray text = "[";
        QString error;
        bool first = true;
        for (int recno : sync::RecordsOf(*table)) {
            file.read(recno);
            if (!first)
                text.append(',');
            first = false;
            encoder.encode(file, text, error);
            if (text.size() > (1 << 20)) {
                out.write(text);
                text.clear();
            }
        }
        out.write(text + "]");
    }
    QFile made(folder + QStringLiteral("/replies/scale"));
    return made.open(QIODevice::WriteOnly) && made.write(QByteArray::number(scale())) > 0 ? 0 : 1;
}

// Whether the replies were made for the scale asked for.
bool repliesReady(const QString& folder)
{
    QFile made(folder + QStringLiteral("/replies/scale"));
    return made.open(QIODevice::ReadOnly) && made.readAll().toDouble() == scale();
}

// A port that takes connections and never answers.
int silentPort(int& socketOut)
{
    socketOut = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socketOut, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(socketOut, 16);
    ::getsockname(socketOut, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A mail server on this thread that takes a message and never confirms it: it answers every command
// up to the end of the message's data, then stays silent. It answers while the work lets the event
// loop run.
class StallingMailServer {
public:
    StallingMailServer() : port_(silentPort(listening_))
    {
        accepting_ = std::make_unique<QSocketNotifier>(listening_, QSocketNotifier::Read);
        QObject::connect(accepting_.get(), &QSocketNotifier::activated, [this] { acceptOne(); });
    }
    ~StallingMailServer()
    {
        readers_.clear();
        for (int socket : sockets_)
            ::close(socket);
        ::close(listening_);
    }
    int port() const { return port_; }

private:
    static void say(int socket, const char* text) { (void)!::write(socket, text, std::strlen(text)); }
    void acceptOne()
    {
        const int socket = ::accept(listening_, nullptr, nullptr);
        if (socket < 0)
            return;
        sockets_.push_back(socket);
        say(socket, "220 bench ESMTP\r\n");
        auto reader = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
        QObject::connect(reader.get(), &QSocketNotifier::activated, [this, socket] { readFrom(socket); });
        readers_.push_back(std::move(reader));
    }
    void readFrom(int socket)
    {
        char buffer[4096];
        const ssize_t got = ::read(socket, buffer, sizeof buffer);
        if (got <= 0)
            return;
        QByteArray& pending = pending_[socket];
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf("\r\n")) >= 0) {
            const QByteArray line = pending.left(end).toUpper();
            pending.remove(0, end + 2);
            if (inData_.value(socket)) {
                if (line == ".")
                    inData_[socket] = false; // the message is kept, and never confirmed
                continue;
            }
            if (line.startsWith("EHLO"))
                say(socket, "250-bench\r\n250 SIZE 100000000\r\n");
            else if (line.startsWith("DATA")) {
                say(socket, "354 go ahead\r\n");
                inData_[socket] = true;
            } else if (line.startsWith("QUIT"))
                say(socket, "221 bye\r\n");
            else
                say(socket, "250 ok\r\n");
        }
    }

    int listening_ = -1;
    int port_ = 0;
    std::unique_ptr<QSocketNotifier> accepting_;
    std::vector<std::unique_ptr<QSocketNotifier>> readers_;
    std::vector<int> sockets_;
    QHash<int, QByteArray> pending_;
    QHash<int, bool> inData_;
};

// The processor time this thread spends between two of the work's offers to let the window paint
// (a wait or a progress step): what the code itself holds the window for, however busy the machine
// is. The paints themselves follow these offers once the long work's slice of time is spent.
class OffersToPaint {
public:
    void restart()
    {
        longest_ = 0;
        last_ = threadMilliseconds();
        at_.clear();
    }
    void offered(const QString& doing)
    {
        const double now = threadMilliseconds();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            at_ = doing;
        }
        last_ = now;
    }
    double longestMilliseconds() const { return longest_; }
    QString longestAt() const { return at_; }

private:
    static double threadMilliseconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
    }
    double last_ = 0;
    double longest_ = 0;
    QString at_;
};

void report(const char* operation, qint64 milliseconds, bench::PaintGapMeter& meter)
{
    meter.repaint(); // a gap that lasted to the end of the operation counts too
    std::printf("%-44s %8.1f s   longest gap between paints %5lld ms (goal <= 200 ms: %s), %d paints\n",
                operation, milliseconds / 1000.0, meter.longestGapMilliseconds(),
                meter.longestGapMilliseconds() <= 200 ? "met" : "NOT MET", meter.paints());
    if (!meter.longestGapAt().isEmpty())
        std::printf("  the longest gap began at: %s\n  and ended at: %s\n",
                    qPrintable(meter.longestGapFrom()), qPrintable(meter.longestGapAt()));
}

int receive(const QString& folder)
{
    const QString target = folder + QStringLiteral("/target");
    QDir(target).removeRecursively();
    QDir(folder + QStringLiteral("/target-parameters")).removeRecursively();
    data::createDataDatabase(target);
    data::createParametersDatabase(folder + QStringLiteral("/target-parameters"));
    Database site(target, folder + QStringLiteral("/target-parameters"));
    sync::StoreLogin(site.data.ParamsTable, {QStringLiteral("bench"), QStringLiteral("bench1")});

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(COSTREL_BENCH_SOURCE "/sync/reply_server.py"), folder + QStringLiteral("/replies")});
    QByteArray ready;
    while (!ready.contains('\n') && server.waitForReadyRead(10000))
        ready += server.readAllStandardOutput();
    const QString address =
        QStringLiteral("http://127.0.0.1:%1/sync/").arg(ready.trimmed().split(' ').value(1));

    bench::PaintGapMeter meter;
    QCoreApplication::processEvents();
    const double before = bench::peakMemoryMegabytes();
    sync::SyncRunner runner(site.state, site.data);
    runner.ServerSettings = [address] { return sync::SyncServerSettings{address, {}}; };
    std::unique_ptr<widgets::LongWork> work;
    runner.Hooks.BusyCursor = [&work](bool busy) {
        if (busy && !work)
            work = std::make_unique<widgets::LongWork>();
        else if (!busy)
            work.reset();
    };
    OffersToPaint offers;
    runner.Engine.Hooks.Wait = [&work, &offers, &meter](qint64, qint64) {
        offers.offered(meter.doing);
        return !work || work->step();
    };
    runner.Engine.Hooks.Progress = [&work, &offers, &meter](int) {
        offers.offered(meter.doing);
        if (work)
            work->pump();
    };
    QString last;
    site.state.ShowStatusText = [&last, &meter](int panel, const QString& text) {
        if (panel == 1)
            last = text;
        meter.doing = QString::number(panel) + QStringLiteral(": ") + text;
    };
    runner.Engine.TraceEnabled = true;
    site.state.SyncTrace = true;
    runner.Engine.Hooks.TraceLine = [&meter](const QString& line) { meter.doing = line; };
    QElapsedTimer clock;
    auto timedSync = [&](const char* operation) {
        meter.restart();
        offers.restart();
        clock.restart();
        runner.SyncToCloudClick();
        report(operation, clock.elapsed(), meter);
        std::printf(
            "  longest processor time between two offers to paint %.0f ms (goal <= 160 ms, the 200 ms "
            "less the 40 ms slice: %s), in: %s\n",
            offers.longestMilliseconds(), offers.longestMilliseconds() <= 160 ? "met" : "NOT MET",
            qPrintable(offers.longestAt()));
        std::printf("  %s\n", qPrintable(last));
    };
    timedSync("full sync receiving the large database");
    const double peak = bench::peakMemoryMegabytes();
    std::printf("  peak memory %.0f MB (goal < 400 MB: %s; %.0f MB before the sync), at %.2f of the large "
                "database\n",
                peak, peak < 400 ? "met" : "NOT MET", before, scale());
    // Everything arrived: the next sync has nothing to send, and the server's records are no newer.
    timedSync("sync with nothing to send");

    {
        meter.restart();
        clock.restart();
        widgets::LongWork changing;
        setup::ChangeOrganizationId(
            site.state, site.data, 78, [&changing](const QString&) { changing.pump(); }, changing.progress());
        report("\"Change ID\" over the received database", clock.elapsed(), meter);
    }
    // The new id re-stamped every record: the next sync sends the whole database. The change of id
    // cleared the login, which the user gives again.
    sync::StoreLogin(site.data.ParamsTable, {QStringLiteral("bench"), QStringLiteral("bench1")});
    timedSync("first sync after \"Change ID\"");
    server.terminate();
    server.waitForFinished();
    {
        int socket = -1;
        mail::SmtpSettings smtp;
        smtp.host = QStringLiteral("127.0.0.1");
        smtp.port = silentPort(socket);
        mail::SmtpChannel channel(smtp);
        widgets::LongWork connecting;
        QTimer::singleShot(2000, [&connecting] { connecting.cancel(); });
        channel.setProgress(connecting.progress());
        meter.restart();
        clock.restart();
        const mail::MailStatus status = channel.prepare();
        report("e-mail connect to a silent server, cancelled", clock.elapsed(), meter);
        std::printf("  %s%s\n", qPrintable(status.left), qPrintable(status.right));
        ::close(socket);
    }
    {
        StallingMailServer server;
        mail::SmtpSettings smtp;
        smtp.host = QStringLiteral("127.0.0.1");
        smtp.port = server.port();
        mail::SmtpChannel channel(smtp);
        mail::MailMessage message;
        message.from = QStringLiteral("office@example.test");
        message.to = {QStringLiteral("client@example.test")};
        message.subject = QStringLiteral("Bid");
        message.body = QString(20000, QLatin1Char('x'));
        widgets::LongWork sending;
        channel.setProgress(sending.progress());
        const mail::MailStatus connected = channel.prepare();
        QTimer::singleShot(2000, [&sending] { sending.cancel(); });
        meter.restart();
        clock.restart();
        const mail::MailStatus status = channel.send(message);
        report("e-mail send, never confirmed, cancelled", clock.elapsed(), meter);
        std::printf("  %s%s, then %s%s\n", qPrintable(connected.left), qPrintable(connected.right),
                    qPrintable(status.left), qPrintable(status.right));
    }
    std::printf("load average %.1f on %d processors (other programs share them)\n", bench::loadAverage(),
                QThread::idealThreadCount());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("COSTREL_HOME"))
        qputenv("COSTREL_HOME", (workFolder() + QStringLiteral("/home")).toLocal8Bit());
    QApplication app(argc, argv);
    const QString folder = workFolder();
    if (argc == 2 && QByteArray(argv[1]) == "--prepare")
        return prepare(folder);
    bench::readCommandLine(argc, argv,
                           {"",
                            "Long work on the large database as a user feels it: a full sync, \"Change ID\"\n"
                            "and e-mail waits. COSTREL_BENCH_DIR names the work folder (default /tmp),\n"
                            "COSTREL_BENCH_SCALE the share of the large database (default 1)."});
    if (!repliesReady(folder)) {
        std::printf("making the large database and its replies...\n");
        std::fflush(stdout);
        QElapsedTimer clock;
        clock.start();
        if (QProcess::execute(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--prepare")}) != 0)
            return 1;
        std::printf("  made in %.0f s\n", clock.elapsed() / 1000.0);
    }
    return receive(folder);
}
