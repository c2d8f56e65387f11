#include "platform/os/help_opener.h"

#include "platform/os/app_paths.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace costrel::os {

namespace {

class DesktopHelpSink : public HelpSink {
public:
    bool open(const QString&, const QString& filePath) override
    {
        if (!QFileInfo(filePath).isFile())
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(filePath));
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
