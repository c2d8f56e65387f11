/*
 * Maps the main window's help buttons, and the tab currently shown, to HTML help pages and opens
 * them through the platform help opener. When the opener fails, a warning box names the page and
 * the help folder to open it from. The three click handlers on TMainScreen all go through
 * ShowHelpPage.
 */
#include "core/help_topics.h"

#include "core/main_screen.h"
#include "platform/os/app_paths.h"
#include "platform/os/help_opener.h"
#include "platform/widgets/message_box.h"

#include <QDir>

#include <QStringList>
#include <QTabWidget>

namespace costrel::core {

QString TabHelpPage(int tabIndex)
{
    static const QStringList pages{
        "Customers_tab.htm",    "Estimate_tab.htm",     "Parts_and_materials_tab.htm", "Labor_rates_tab.htm",
        "Bid_contents_tab.htm", "Bid_document_tab.htm", "My_company_tab.htm",          "Utilities_tab.htm"};
    // QStringList::value gives an empty string for any index outside 0 to 7, such as -1 when the
    // tab control has no current tab, and AllHelpClick then opens nothing.
    return pages.value(tabIndex);
}

QString HelpPageNotOpenedText(const QString& page)
{
    return QStringLiteral(
               "The help page %1 could not be opened.\n\nIt is in the folder %2; open it there with a "
               "web browser.")
        .arg(page, QDir::toNativeSeparators(os::AppPaths::helpFolder()));
}

bool ShowHelpPage(const QString& page)
{
    if (os::openHelpPage(page))
        return true;
    // Without a browser the click would otherwise do nothing at all.
    widgets::showMessage(HelpPageNotOpenedText(page), QStringLiteral("Help"), widgets::MessageIcon::Warning);
    return false;
}

void TMainScreen::HelpClick()
{
    ShowHelpPage(ContentsHelpPage);
}

void TMainScreen::TutorialClick()
{
    ShowHelpPage(TutorialHelpPage);
}

void TMainScreen::AllHelpClick()
{
    const QString page = TabHelpPage(TabControl->currentIndex());
    if (!page.isEmpty())
        ShowHelpPage(page);
}

} // namespace costrel::core
