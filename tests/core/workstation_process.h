#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

namespace costrel::test {

// Another workstation: this test program run again as one disabled test (`role`), with `home` in the
// environment variable `homeVariable`, steered through its standard input and read line by line.
class WorkstationProcess {
public:
    WorkstationProcess(const char* homeVariable, const QString& home, const QString& role)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(homeVariable), home);
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + role});
    }
    WorkstationProcess(const WorkstationProcess&) = delete;
    WorkstationProcess& operator=(const WorkstationProcess&) = delete;
    ~WorkstationProcess() { kill(); }

    void write(const QString& line) { process_.write(line.toUtf8() + '\n'); }

    // The next line the workstation writes that starts with `start` (the test framework writes lines of
    // its own); empty when none comes.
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

    // Its input closed, whether it ended on its own with success.
    bool endsWell()
    {
        process_.closeWriteChannel();
        return process_.waitForFinished(120000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

    // The program ends without closing anything, as when it is killed.
    void kill()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    QString output() const { return output_.join(u'\n'); }

private:
    QProcess process_;
    QStringList output_;
};

} // namespace costrel::test
