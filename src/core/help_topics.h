#pragma once

#include <QString>

namespace costrel::core {

// Help pages of the main window's buttons, as handed to the help opener.
inline const QString ContentsHelpPage = QStringLiteral("Table_of_contents.htm");
inline const QString TutorialHelpPage = QStringLiteral("Tutorial.htm");

// Opens a help page; when no browser takes it, says so and where the page lies. Returns whether it
// was opened.
bool ShowHelpPage(const QString& page);
QString HelpPageNotOpenedText(const QString& page);

// The page of a tab by its index (tab order); empty for an index without a tab.
QString TabHelpPage(int tabIndex);

} // namespace costrel::core
