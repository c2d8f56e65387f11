#pragma once

#include <QString>

namespace costrel::os {

// Where help pages go. The default hands the page to the desktop's "open" (the user's browser);
// tests install one that records the pages.
class HelpSink {
public:
    virtual ~HelpSink() = default;
    // `page` is the name as the program gives it ("Estimate_tab.htm"), `filePath` the page in the help
    // folder. Returns whether the page was handed on.
    virtual bool open(const QString& page, const QString& filePath) = 0;
};

// Installs a sink (not owned); nullptr restores the desktop.
void installHelpSink(HelpSink* sink);

// Opens a help page by its file name in the help folder (AppPaths::helpFolder()). Names with a folder
// part are refused. Returns false when the page is missing or no browser took it; the caller says so.
bool openHelpPage(const QString& page);

} // namespace costrel::os
