#include "platform/os/help_opener.h"

#include "platform/os/app_paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace costrel::os {

namespace {

class DesktopHelpSink : public HelpSink {
public:
    bool open(const QString&, const QString& filePath) override
    {
        if (!QFileInfo(filePath).isFile())
            return false;
        // The desktop's opener is started detached and reports nothing when no browser is found;
        // run it for a moment instead: a failure shows in its exit code at once, while a browser
        // that takes the page keeps it running (or ends it well).
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (opener.isEmpty())
            return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
        auto* process = new QProcess;
        process->setProgram(opener);
        process->setArguments({filePath});
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start();
        if (!process->waitForStarted(2000)) {
            delete process;
            return false;
        }
        if (!process->waitForFinished(3000)) {
            // Still at work with the browser: let it be, and let it go when it ends.
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            return true;
        }
        const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        delete process;
        return opened;
    }
};

DesktopHelpSink desktopSink;
HelpSink* installedSink = nullptr;

} // namespace

void installHelpSink(HelpSink* sink)
{
    installedSink = sink;
}

bool openHelpPage(const QString& page)
{
    if (page.isEmpty() || page.contains(u'/') || page == u"." || page == u"..")
        return false;
    const QString filePath = QDir(AppPaths::helpFolder()).filePath(page);
    return (installedSink ? installedSink : &desktopSink)->open(page, filePath);
}

} // namespace costrel::os
