#include "platform/mail/process_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace costrel::mail {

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

} // namespace costrel::mail
