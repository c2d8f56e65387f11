/*
 * Checks how help page names become files and are handed on. A recording sink, installed for one
 * test's life, stands in for the desktop, and the help folder comes from COSTREL_HELP_DIR, set
 * only for the test's scope. Empty, dotted, absolute or slashed names must be refused before any
 * sink sees them.
 */
#include "platform/os/help_opener.h"
#include "scoped_env.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

using namespace costrel::os;

namespace {

class HelpRecorder : public HelpSink {
public:
    // Installing in the constructor and clearing in the destructor confines recording to one test,
    // so no later call reaches a destroyed recorder.
    HelpRecorder() { installHelpSink(this); }
    ~HelpRecorder() override { installHelpSink(nullptr); }
    bool open(const QString& page, const QString& filePath) override
    {
        pages << page;
        files << filePath;
        return true;
    }
    QStringList pages;
    QStringList files;
};

TEST(HelpOpener, PagesAreLookedForInTheHelpFolder)
{
    costrel::test::TempFolder folder;
    costrel::test::ScopedEnv help("COSTREL_HELP_DIR", folder.path().toLocal8Bit());
    HelpRecorder recorder;
    EXPECT_TRUE(openHelpPage("Labor_rates_tab.htm"));
    EXPECT_TRUE(openHelpPage("Table_of_contents.htm"));
    EXPECT_EQ(recorder.pages, (QStringList{"Labor_rates_tab.htm", "Table_of_contents.htm"}));
    EXPECT_EQ(recorder.files.first(), folder.path() + "/Labor_rates_tab.htm");
}

TEST(HelpOpener, NamesReachingOutOfTheHelpFolderAreRefused)
{
    HelpRecorder recorder;
    for (const QString page : {"", ".", "..", "../secret.key", "/etc/passwd", "sub/page.htm"})
        EXPECT_FALSE(openHelpPage(page)) << page.toStdString();
    EXPECT_TRUE(recorder.pages.isEmpty());
}

TEST(HelpOpener, TheDesktopIsNotAskedForAMissingPage)
{
    costrel::test::TempFolder folder;
    costrel::test::ScopedEnv help("COSTREL_HELP_DIR", folder.path().toLocal8Bit());
    // No recorder is installed here, so the refusal must come before anything is handed on.
    EXPECT_FALSE(openHelpPage("No_such_page.htm"));
}

} // namespace
