// The session sequence and its version check: error texts, version tokens, the requirements of
// each country and feature, the country correction, the verified flag and the order of the calls.
#include "quickbooks_fixture.h"

#include "quickbooks/edition_code.h"
#include "quickbooks/quickbooks_session.h"
#include "quickbooks/version_check.h"

#include <QFile>

using namespace costrel;
using namespace costrel::quickbooks;
using costrel::quickbooks::test::QuickBooksFixture;

// Known codes map to fixed texts, several codes sharing one; any other code is shown in lowercase
// hex without leading zeros, so 0x1F gives "1f".
TEST(QuickBooksErrorText, KnownCodesAndTheRest)
{
    const std::pair<long, const char*> cases[] = {
        {0x8004040AL,
         "The company file you specified to Costrel Works is not the one being used by QuickBooks"},
        {0x80040418L,
         "Your QuickBooks user must be an administrator to initially setup Costrel Works access"},
        {0x8004041DL, "Your QuickBooks is not running or logged into"},
        {0x80040430L, "Your QuickBooks is not running or logged into"},
        {0x80040408L,
         "Your QuickBooks is not running or logged into or it's company file is not specified correctly"},
        {0x80040420L, "QuickBooks access for Costrel Works has been denied"},
        {0x8004041AL, "QuickBooks access for Costrel Works has been denied"},
        {0x80040401L, "QuickBooks error 80040401"},
        {0x1FL, "QuickBooks error 1f"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(QuickBooksErrorText(code), QString::fromLatin1(text)) << code;
}

// In every case the list's final entry decides: {"3.0","1.0"} gives US1, not US3, and {"2.0","3"}
// gives nothing because "3" is not a recognised version. A CA prefix gives a CA token.
TEST(VersionToken, TheLastVersionThatNamesOneDecides)
{
    const std::pair<QStringList, const char*> cases[] = {
        {{"1.0", "1.1", "2.0", "2.1", "3.0"}, "US3"},
        {{"1.1"}, ""},
        {{}, ""},
        {{"CA2.0", "CA3.0"}, "CA3"},
        {{"CA3.0", "CA2.0"}, "CA2"},
        {{"3.0", "1.0"}, "US1"},
        {{"2.0", "3"}, ""},
    };
    for (const auto& [versions, token] : cases)
        EXPECT_EQ(VersionToken(versions), QString::fromLatin1(token)) << versions.join(',').toStdString();
    QString status;
    // The optional status argument receives the versions joined by commas.
    VersionToken({"1.0", "1.1", "2.0"}, &status);
    EXPECT_EQ(status, QStringLiteral("1.0,1.1,2.0"));
    // ListContains compares exactly, so case counts.
    EXPECT_TRUE(ListContains({"CA3.0"}, QStringLiteral("CA3.0")));
    EXPECT_FALSE(ListContains({"ca3.0"}, QStringLiteral("CA3.0")));
}

class SessionTest : public QuickBooksFixture {
protected:
    // The session lives only for this call, so each open is followed by its own close sequence.
    SessionOutcome openSession(const QString& file = {})
    {
        QuickBooksSession session(link);
        return session.open(file);
    }
};

// Canada or group items give code 3; otherwise an open import dialog with choice 4 gives 2, and
// any other choice or a closed dialog gives 1.
TEST_F(SessionTest, EditionCodeFollowsCountryGroupsAndTheImportChoice)
{
    struct Case {
        int country;
        bool groups, importOpen;
        int choice, code;
    } cases[] = {
        {0, false, false, 0, 3}, {1, true, false, 0, 3},  {1, false, true, 4, 2},
        {1, false, true, 3, 1},  {1, false, false, 4, 1}, {1, true, true, 4, 3},
    };
    for (const Case& c : cases) {
        state.Country = c.country;
        state.QuickBooksSettings.UseGroupItems = c.groups;
        // ImportDialog holds whether the import dialog is open and its choice.
        link.ImportDialog = {c.importOpen, c.choice};
        EXPECT_EQ(QuickBooksEditionCode(link), c.code);
    }
}

// Each requirement needs its exact version among those accepted, not a higher one: a US install
// needs 1.0 (2002), importing tax needs 2.0 (2003) and group items need 3.0 (2004), so
// {"1.1","3.0"} fails on 1.0. A list giving no token, {"1.1"}, is an unsupported edition.
TEST_F(SessionTest, EachMissingRequirementGivesItsMessage)
{
    struct Case {
        int country;
        bool groups;
        bool importTax;
        QStringList versions;
        const char* message;
    } cases[] = {
        {1, false, false, {"1.1", "3.0"}, "US QuickBooks 2002 or later is required by Costrel Works"},
        {1, false, true, {"1.0", "3.0"}, "US QuickBooks 2003 or later is required by Costrel Works"},
        {1, true, false, {"1.0", "2.0", "1.0"}, "US QuickBooks 2004 or later is required by Costrel Works"},
        {0, false, false, {"CA2.0"}, "Canadian QuickBooks 2004 or later is required by Costrel Works"},
        {0, false, true, {"CA2.0"}, "Canadian QuickBooks 2004 or later is required by Costrel Works"},
        {0, true, false, {"CA2.0"}, "Canadian QuickBooks 2004 is required by Costrel Works"},
        {1,
         false,
         false,
         {"1.1"},
         "An edition of QuickBooks is installed that is not supported by Costrel Works"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        state.Country = c.country;
        state.QuickBooksSettings.UseGroupItems = c.groups;
        // Verified is cleared each time so the versions are queried again; a refusal must leave it
        // false.
        state.QuickBooksSettings.Verified = false;
        // An open import dialog with choice 4 stands for importing tax, as in the edition code
        // cases.
        link.ImportDialog = {c.importTax, 4};
        sdk.host.Installation.AcceptedVersions = c.versions;
        boxes.clear();
        EXPECT_EQ(openSession(), SessionOutcome::EditionRefused);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text, QString::fromLatin1(c.message));
        EXPECT_FALSE(state.QuickBooksSettings.Verified);
    }
    // When the version query itself fails, the box says so and the setup status names the failed
    // call.
    sdk.host.Faults = {{QStringLiteral("QBXMLVersionsForSession"), 1}};
    boxes.clear();
    EXPECT_EQ(openSession(), SessionOutcome::EditionRefused);
    EXPECT_EQ(boxes.texts(), QStringList{"get versions failed"});
    EXPECT_EQ(setupTexts.last(), QStringLiteral("QBXMLVersionsForSession failed"));
}

TEST_F(SessionTest, AUsEditionTurnsCanadaIntoUsAndSaysSo)
{
    // Canada with the default installation, whose accepted versions are US ones, so the session
    // corrects the country.
    state.Country = 0;
    int shownCountry = -1;
    link.ShowCountry = [&](int country) { shownCountry = country; };
    EXPECT_EQ(openSession(), SessionOutcome::Open);
    EXPECT_EQ(state.Country, 1);
    EXPECT_EQ(shownCountry, 1);
    // The correction is stored too: USCAN in the setup table becomes 1.
    data.QBSetupTable.refresh();
    data.QBSetupTable.first();
    EXPECT_EQ(data.QBSetupTable.integer("USCAN"), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_FALSE(statusTexts.isEmpty());
    EXPECT_TRUE(statusTexts.last().second.contains(QStringLiteral("US")));
    EXPECT_EQ(setupTexts.last(), QStringLiteral("1.0,1.1,2.0,3.0"));
    EXPECT_TRUE(state.QuickBooksSettings.Verified);
}

TEST_F(SessionTest, OtherCountryNeedsNoVersionButStopsEveryOperation)
{
    // Country 2 is refused whatever the versions; the session is still ended and closed.
    state.Country = 2;
    sdk.host.Installation.AcceptedVersions = {QStringLiteral("1.0")};
    EXPECT_EQ(openSession(), SessionOutcome::CountryRefused);
    EXPECT_EQ(state.Country, 2);
    EXPECT_EQ(boxes.texts(), QStringList{"Only US and Canadian QuickBooks are supported by Costrel Works"});
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("QuickBooks advisory"));
    EXPECT_EQ(calls().mid(calls().size() - 3), QStringList({"EndSession", "CloseConnection", "Release"}));
}

TEST_F(SessionTest, APassedCheckSparesTheVersionQueryUntilMoreIsNeeded)
{
    // The first open passes the check and sets Verified.
    ASSERT_EQ(openSession(), SessionOutcome::Open);
    sdk.host.CallLog.clear();
    setupTexts.clear();
    // The second open reuses the passed check: no version query and no setup text.
    ASSERT_EQ(openSession(), SessionOutcome::Open);
    EXPECT_FALSE(calls().contains(QStringLiteral("QBXMLVersionsForSession")));
    EXPECT_TRUE(setupTexts.isEmpty());
    // Group items need version 3.0: the check that passed for 1.0 does not cover them.
    state.QuickBooksSettings.UseGroupItems = true;
    sdk.host.Installation.AcceptedVersions = {QStringLiteral("1.0"), QStringLiteral("2.0")};
    EXPECT_EQ(openSession(), SessionOutcome::EditionRefused);
    EXPECT_EQ(boxes.texts(), QStringList{"US QuickBooks 2004 or later is required by Costrel Works"});
}

TEST_F(SessionTest, AFailedBeginClosesOnceAndNeverEnds)
{
    // A failed BeginSession closes the connection and releases, but never calls EndSession, since
    // no session began.
    sdk.host.Faults = {{QStringLiteral("BeginSession"), 0x80040408L}};
    EXPECT_EQ(openSession(), SessionOutcome::BeginFailed);
    EXPECT_EQ(calls(), QStringList({"OpenConnection", "BeginSession", "CloseConnection", "Release"}));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Unable to establish QuickBooks session"));
    EXPECT_EQ(boxes.shown()[0].icon, widgets::MessageIcon::Error);

    sdk.host.CallLog.clear();
    // A failed OpenConnection skips closing too: only Release follows.
    sdk.host.Faults = {{QStringLiteral("OpenConnection"), 0x80040401L}};
    boxes.clear();
    EXPECT_EQ(openSession(), SessionOutcome::ConnectFailed);
    EXPECT_EQ(calls(), QStringList({"OpenConnection", "Release"}));
    EXPECT_EQ(boxes.texts(), QStringList{"QuickBooks error 80040401"});
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Unable to connect to QuickBooks"));
}

TEST_F(SessionTest, ACompanyFileThatDoesNotParseShowsWhereWithTheMessage)
{
    QFile file(companyPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(
        "{\n  \"Format\": \"costrel-simulated-company-file\",\n  \"Customers\": [\n    {\"Name\": \"A\"");
    file.close();
    EXPECT_EQ(openSession(), SessionOutcome::BeginFailed);
    ASSERT_EQ(boxes.shown().size(), 1);
    const QString text = boxes.shown()[0].text;
    // The box text is the 80040408 text, a blank line, then the file path with the parser's line,
    // column and message.
    EXPECT_TRUE(text.startsWith("Your QuickBooks is not running or logged into or it's company file is not "
                                "specified correctly\n\n" +
                                companyPath + ": line 4, column "))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(": '}' expected near end of file")) << text.toStdString();
}

TEST_F(SessionTest, AnOpenSessionEndsThenClosesOnce)
{
    {
        QuickBooksSession session(link);
        ASSERT_EQ(session.open(QString()), SessionOutcome::Open);
        EXPECT_EQ(session.countryCode(), QStringLiteral("US"));
        // requestSet(1) is what puts CreateMsgSetRequest in the call log.
        ASSERT_TRUE(session.requestSet(1));
        // Closing twice, then leaving scope, still ends and closes the session once: the log below
        // has one EndSession and one CloseConnection.
        session.close();
        session.close();
    }
    EXPECT_EQ(calls(), QStringList({"OpenConnection", "BeginSession", "QBXMLVersionsForSession",
                                    "CreateMsgSetRequest", "EndSession", "CloseConnection", "Release"}));
}
