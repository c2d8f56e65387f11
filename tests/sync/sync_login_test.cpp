/*
 * Runs the sync start against a local test server process. It checks the login request that is
 * sent, how each server answer changes the stored login and sync flags, and how failures of
 * connection, redirect, TLS and configuration are reported. SetUp requires the server to be up,
 * fixes the date, collects status texts as "panel:text", points the runner at the server and its
 * certificate, and stores a company, device id and login. Each test picks the server's answer
 * through control before calling SyncToCloudClick or ForceSyncClick, then reads the server's
 * request log back.
 */
#include "data/program_options.h"
#include "data/record_stamping.h"
#include "platform/os/secret_box.h"
#include "sync/sync_engine_fixture.h"
#include "sync/sync_runner.h"

namespace costrel::sync {
namespace {

using test::SyncServerProcess;
using test::SyncStore;

class SyncStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.started());
        store.state.Today = QDate(2026, 3, 5);
        store.state.SyncTrace = true;
        store.state.ShowStatusText = [this](int panel, const QString& text) {
            statuses.append(QString::number(panel) + ":" + text);
        };
        runner.ServerSettings = [this] {
            return SyncServerSettings{server.baseUrl(), server.certificateFile()};
        };
        SyncStore::add(store.data.MyCompanyTable, [](dataset::TableComponent& t) {
            t.setNumber("CID", 1);
            t.setText("MYCOMPY", "Smith & Sons");
        });
        data::ProgramOptions options;
        options.UUID = "1234567-4660-4488";
        options.write(store.data.ParamsTable, {"UUID"});
        // The password holds + and %, both of which must be percent-encoded in the request.
        StoreLogin(store.data.ParamsTable, {"user1", "pa+ss%1"});
    }
    data::ProgramOptions options() { return data::ProgramOptions::read(store.data.ParamsTable); }

    costrel::test::ScopedHome home;
    SyncServerProcess server;
    SyncStore store;
    SyncRunner runner{store.state, store.data};
    costrel::test::MessageRecorder boxes;
    QStringList statuses;
};

TEST_F(SyncStart, TheLoginRequestIsPercentEncodedAndNeverTraced)
{
    server.control("login=INVALID_ORGID");
    runner.SyncToCloudClick();
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QString("GET"));
    // The expected query shows the encoding: "Smith & Sons" becomes SmithXAmPrSndXSons, + in the
    // password becomes %2B and % becomes %25, and cd carries the date fixed in SetUp.
    EXPECT_EQ(requests[0].target,
              QString("/sync/CheckSync.php?orgid=77&name=SmithXAmPrSndXSons&un=user1&pw=pa%2Bss%"
                      "251&udid=1234567-4660-4488&cd=2026-03-05&action=TEST"));
    EXPECT_EQ(requests[0].headers.value("User-Agent").toString(), QString("Costrel%20Works"));
    const QString trace = runner.Engine.Memo.join("\n");
    EXPECT_TRUE(trace.contains("Start sync: Initiate connection"));
    // Neither the password nor the request target may reach the trace, even with SyncTrace on.
    EXPECT_FALSE(trace.contains("pa+ss"));
    EXPECT_FALSE(trace.contains("CheckSync"));
    // The password is kept protected.
    EXPECT_TRUE(os::SecretBox::isProtected(options().PASSWORD));
}

TEST_F(SyncStart, AnswersDecideWhatHappens)
{
    struct Case {
        const char* answer;
        const char* status;
        bool esync;
        bool loginKept;
    };
    for (const Case& c :
         {Case{"INVALID_LOGIN", "1:Cannot sync: User name and/or password do not match", false, false},
          Case{"INVALID_ORGID", "1:Cannot sync: Organization id not accepted by the server", false, true},
          Case{"", "1:Cannot sync: Unknown server error", true, true},
          Case{"please do_sync now", "1:Completed database sync: 0 records inserted, 0 updated, 0 deleted",
               true, true}}) {
        // Each case restores a complete login and ESYNC on, since an earlier answer may have
        // cleared them.
        StoreLogin(store.data.ParamsTable, {"user1", "secret1"});
        data::ProgramOptions o;
        o.ESYNC = true;
        o.write(store.data.ParamsTable, {"ESYNC"});
        statuses.clear();
        // Spaces in the answer are sent as %20 so the control query stays a single valid URL.
        server.control(QString("login=") + QString(c.answer).replace(" ", "%20"));
        runner.SyncToCloudClick();
        EXPECT_TRUE(statuses.contains(c.status)) << c.answer << statuses.join("|").toStdString();
        EXPECT_EQ(options().ESYNC, c.esync) << c.answer;
        // SyncEnabled is expected only when sync stays on and the server answered something, so an
        // empty answer keeps ESYNC but does not enable sync; it is reset after each case.
        EXPECT_EQ(store.state.SyncEnabled, c.esync && std::string(c.answer) != "") << c.answer;
        EXPECT_EQ(ReadStoredLogin(store.data.ParamsTable).complete(), c.loginKept) << c.answer;
        store.state.SyncEnabled = false;
    }
}

TEST_F(SyncStart, ARefusedConnectionIsAnHttpRequestFailure)
{
    // Port 1 on this machine refuses the connection, so no server is reached.
    runner.ServerSettings = [] { return SyncServerSettings{"http://127.0.0.1:1/", {}}; };
    runner.SyncToCloudClick();
    EXPECT_TRUE(statuses.contains("1:HTTP request failure"));
    EXPECT_TRUE(ReadStoredLogin(store.data.ParamsTable).complete());
}

TEST_F(SyncStart, ARedirectIsNotFollowed)
{
    server.control("redirect=1");
    runner.SyncToCloudClick();
    EXPECT_TRUE(statuses.contains("1:HTTP request failure"));
    // Only the first request is logged, so the redirect target was never fetched.
    EXPECT_EQ(server.requests().size(), 1);
}

TEST_F(SyncStart, WithoutAServerNothingIsSent)
{
    runner.ServerSettings = [] { return SyncServerSettings{}; };
    runner.SyncToCloudClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.startsWith("No sync server is configured"));
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SyncStart, PlainHttpGoesOnlyToThisMachine)
{
    // Plain http to a host other than this machine fails without any request being made to it.
    runner.ServerSettings = [] { return SyncServerSettings{"http://sync.example.com/", {}}; };
    runner.SyncToCloudClick();
    EXPECT_TRUE(statuses.contains("1:HTTP request failure"));
}

TEST_F(SyncStart, TheDeviceIdIsMadeOnce)
{
    data::ProgramOptions o;
    o.UUID = "";
    o.write(store.data.ParamsTable, {"UUID"});
    const QString made = GetDeviceId(store.data.ParamsTable);
    // A made id has three groups of digits and is written to the options, so the second call
    // returns the same id.
    EXPECT_TRUE(QRegularExpression("^\\d+-\\d+-\\d+$").match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(options().UUID, made);
    EXPECT_EQ(GetDeviceId(store.data.ParamsTable), made);
    QUuid uuid("{0012d687-1234-1188-0000-000000000000}");
    // The expected text is the uuid's first three groups, 0x0012d687, 0x1234 and 0x1188, written
    // in decimal.
    EXPECT_EQ(DeviceIdOf(uuid), QString("1234567-4660-4488"));
}

TEST_F(SyncStart, TheLoginDialogIsAskedOnlyWithoutAStoredLogin)
{
    int asked = 0;
    runner.Hooks.AskForLogin = [&](SyncLogin&) {
        ++asked;
        return false;
    };
    // The login stored in SetUp is complete, so this run must not ask the hook.
    server.control("login=x");
    runner.SyncToCloudClick();
    EXPECT_EQ(asked, 0);
    // A 3-character password is below the 4-character minimum, so the next run asks the hook; its
    // refusal sends nothing, which the cleared log confirms.
    StoreLogin(store.data.ParamsTable, {"user1", "abc"});
    server.clearLog();
    runner.SyncToCloudClick();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SyncStart, ForceSyncAsksFirstAndResendsEverything)
{
    SyncStore::add(store.data.EstimatorTable2, [](dataset::TableComponent& t) {
        t.setNumber("PID", 1);
        t.setNumber("UPDATE", 50);
        t.setNumber("CREATION", 50);
    });
    // The stamping hook lets the forced sync restamp every table, which the CREATION and UPDATE
    // checks at the end rely on.
    runner.Hooks.StampAllTables = [this] { data::StampAllTables(store.state, store.data); };
    server.control("login=x");
    // Answering No to the confirmation must leave the server untouched; the second attempt answers
    // Yes.
    boxes.answerNext(widgets::MessageButton::No);
    runner.ForceSyncClick();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              QString("This will force this database into the cloud. Please confirm."));
    EXPECT_EQ(boxes.shown()[0].caption, QString("Sync advisory"));
    EXPECT_EQ(boxes.shown()[0].defaultButton, widgets::MessageButton::No);
    EXPECT_TRUE(server.requests().isEmpty());

    boxes.answerNext(widgets::MessageButton::Yes);
    runner.ForceSyncClick();
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(runner.Engine.Memo.contains("Start force sync: Initiate connection"));
    ASSERT_TRUE(store.data.EstimatorTable2.locate("PID", std::int64_t(1)));
    // After the forced sync the record's CREATION is reset to 0 and its UPDATE stamped above its
    // earlier 50, so it is sent again.
    EXPECT_EQ(store.data.EstimatorTable2.number("CREATION"), 0.0);
    EXPECT_GT(store.data.EstimatorTable2.number("UPDATE"), 50.0);
}

TEST(SyncLoginRules, TypedLoginsAreChecked)
{
    EXPECT_EQ(LoginRefusal({"abc", "abcd"}),
              QString("Sync user name and password must be at least 4 characters long"));
    // A backslash is refused too, though the message does not name it.
    for (const char* bad : {"ab cd", "ab&cd", "ab\\cd", "ab\"cd"})
        EXPECT_EQ(LoginRefusal({bad, "abcd"}), QString("Characters , &, \" or spaces not allowed in login"))
            << bad;
    EXPECT_TRUE(LoginRefusal({"user1", "pa+ss%1"}).isEmpty());
    // An empty company name falls back to a default name with its spaces sent as X.
    EXPECT_EQ(LoginCompanyName(""), QByteArray("MyXcompanyXname"));
}

TEST(SyncLoginAnswers, TokensAreFoundInAnyCaseAmongOtherText)
{
    // The token is found anywhere in the answer and in any case; an answer without a token gives
    // Unknown.
    EXPECT_EQ(ReadLoginAnswer("ok: do_sync"), LoginAnswer::DoSync);
    EXPECT_EQ(ReadLoginAnswer("INVALID_LOGIN"), LoginAnswer::InvalidLogin);
    EXPECT_EQ(ReadLoginAnswer("Invalid_OrgId"), LoginAnswer::InvalidOrganization);
    EXPECT_EQ(ReadLoginAnswer(""), LoginAnswer::Unknown);
}

// Starts its own server in TLS mode with a self-signed certificate; with no SetUp, each test waits
// for the server and sets its own hooks.
class SyncStartTls : public ::testing::Test {
protected:
    costrel::test::ScopedHome home;
    SyncServerProcess server{SyncServerProcess::Mode::Tls};
    SyncStore store;
    SyncRunner runner{store.state, store.data};
    costrel::test::MessageRecorder boxes;
    QStringList statuses;
};

TEST_F(SyncStartTls, AnUnknownCertificateIsRefusedAndAKnownOneAccepted)
{
    ASSERT_TRUE(server.started());
    store.state.ShowStatusText = [this](int panel, const QString& text) {
        statuses.append(QString::number(panel) + ":" + text);
    };
    StoreLogin(store.data.ParamsTable, {"user1", "secret1"});
    server.control("login=INVALID_ORGID");
    runner.ServerSettings = [this] { return SyncServerSettings{server.baseUrl(), {}}; };
    // Without the certificate file the self-signed certificate is refused before any request
    // reaches the server log.
    runner.SyncToCloudClick();
    EXPECT_TRUE(statuses.contains("1:HTTP request failure"));
    EXPECT_TRUE(server.requests().isEmpty());

    runner.ServerSettings = [this] { return SyncServerSettings{server.baseUrl(), server.certificateFile()}; };
    runner.SyncToCloudClick();
    // Given the certificate, the handshake succeeds and the server's INVALID_ORGID answer arrives.
    EXPECT_TRUE(statuses.contains("1:Cannot sync: Organization id not accepted by the server"));
    EXPECT_EQ(server.requests().size(), 1);
}

} // namespace
} // namespace costrel::sync
