#include "core/help_topics.h"

#include "core/main_screen.h"
#include "platform/os/help_opener.h"

#include <QStringList>
#include <QTabWidget>

namespace costrel::core {

QString TabHelpPage(int tabIndex)
{
    static const QStringList pages{
        "Customers_tab.htm",    "Estimate_tab.htm",     "Parts_and_materials_tab.htm", "Labor_rates_tab.htm",
        "Bid_contents_tab.htm", "Bid_document_tab.htm", "My_company_tab.htm",          "Utilities_tab.htm"};
    return pages.value(tabIndex);
}

// A page that cannot be opened is left to the desktop, which reports it as it sees fit.
void TMainScreen::HelpClick()
{
    os::openHelpPage(ContentsHelpPage);
}

void TMainScreen::TutorialClick()
{
    os::openHelpPage(TutorialHelpPage);
}

void TMainScreen::AllHelpClick()
{
    const QString page = TabHelpPage(TabControl->currentIndex());
    if (!page.isEmpty())
        os::openHelpPage(page);
}

} // namespace costrel::core
