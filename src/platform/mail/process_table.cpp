#include "platform/mail/process_table.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTimer>

namespace costrel::mail {
namespace {

// The mail programs still running when their watch ended. This list owns them: each is deleted when
// it ends, and until then it must not be, since deleting it would close the user's compose window.
// The list is never destroyed, as a program may outlive this one; holding them here is what keeps
// them owned rather than lost.
QSet<QProcess*>& handedOver()
{
    static auto* processes = new QSet<QProcess*>;
    return *processes;
}

} // namespace

QStringList SystemProcessTable::programNames() const
{
    QStringList names;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        // The executable's link names the program exactly; other users' processes only show their
        // command line.
        QString program = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        if (program.isEmpty()) {
            QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
            if (cmdline.open(QIODevice::ReadOnly))
                program = QString::fromLocal8Bit(cmdline.readAll().split('\0').value(0));
        }
        program.remove(QStringLiteral(" (deleted)"));
        if (!program.isEmpty())
            names << QFileInfo(program).fileName();
    }
    return names;
}

bool SystemProgramStarter::start(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

ProgramOutcome SystemProgramStarter::startWatched(const QString& program, const QStringList& arguments)
{
    // The process outlives this call when it is still running at the end of the watch: it deletes
    // itself when it ends, as deleting it would kill it.
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QTimer watch;
    watch.setSingleShot(true);
    QObject::connect(&watch, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
    process->start(program, arguments);
    if (!process->waitForStarted(watchMilliseconds_)) {
        delete process;
        return {};
    }
    watch.start(watchMilliseconds_);
    if (process->state() != QProcess::NotRunning)
        loop.exec();
    if (process->state() != QProcess::NotRunning) {
        QObject::disconnect(process, nullptr, &loop, nullptr);
        handedOver().insert(process);
        QObject::connect(process, &QProcess::finished, process, [process] {
            handedOver().remove(process);
            process->deleteLater();
        });
        return {true, false, {}};
    }
    ProgramOutcome outcome{true, false, {}};
    if (process->exitStatus() == QProcess::CrashExit || process->exitCode() != 0) {
        outcome.failed = true;
        // The last line says why; the lines before it are often the launcher's own tries.
        const QStringList lines =
            QString::fromLocal8Bit(process->readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        outcome.errorOutput = lines.isEmpty() ? QString() : lines.last().trimmed();
        if (outcome.errorOutput.isEmpty())
            outcome.errorOutput = process->exitStatus() == QProcess::CrashExit
                                      ? process->errorString()
                                      : QStringLiteral("%1 ended with status %2")
                                            .arg(QFileInfo(program).fileName())
                                            .arg(process->exitCode());
    }
    delete process;
    return outcome;
}

} // namespace costrel::mail
