// The session manager over the simulated program: connection and session results, the versions
// and countries a request set can be made for, injected faults, the call log and saving.
#include "platform/qbsdk/sample_company.h"
#include "platform/qbsdk/session_manager.h"
#include "support/temp_folder.h"
#include "support/write_limits.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace costrel;
using namespace costrel::qbsdk;

namespace {

// Members are built in the order they are declared, so the folder exists before the path is taken
// from it, and the path is set before the simulated program is installed with it as its open file.
// The constructor body runs only after all three, so the sample company is written once the
// program is installed. Reordering the fields would read an unset member.
struct Program {
    test::TempFolder folder;
    QString path = folder.file(QStringLiteral("Sample.qbw"));
    test::ScopedSdkHost sdk{path};
    SdkHost& host = sdk.host;
    Program() { WriteCompanyFile(test::SampleCompany(), path); }
};

// Every manager in these tests connects with this pair; the tests check only the code each call
// returns.
const QString AppId = QStringLiteral("12345678");
const QString AppName = QStringLiteral("Costrel Works");

} // namespace

// The log is compared after the inner block, so the manager has been destroyed by then, and its
// destruction is what adds the final "Release".
TEST(SessionManager, ACustomerQueryLogsTheCallsInOrder)
{
    Program p;
    {
        QBSessionManager m;
        ASSERT_EQ(m.OpenConnection(AppId, AppName), 0);
        // An empty path takes the file the program has open, which is why the path read back
        // equals the one the fixture wrote.
        ASSERT_EQ(m.BeginSession(QString(), OpenMode::DoNotCare), 0);
        EXPECT_EQ(m.CompanyFilePath(), p.path);
        ASSERT_TRUE(m.QBXMLVersionsForSession());
        // Asks for country "US" at version 1.0, given as major 1 and minor 0.
        auto request = m.CreateMsgSetRequest(QStringLiteral("US"), 1, 0);
        ASSERT_TRUE(request);
        request->AppendCustomerQueryRq();
        auto answer = m.DoRequests(*request);
        ASSERT_TRUE(answer && answer->ResponseList());
        EXPECT_EQ(answer->ResponseList()->Count(), 1);
        EXPECT_EQ(answer->ResponseList()->GetAt(0)->StatusCode, StatusOk);
        // One request gives one response, so index 1 is past the end; GetAt answers null there
        // rather than failing.
        EXPECT_EQ(answer->ResponseList()->GetAt(1), nullptr);
        EXPECT_EQ(m.EndSession(), 0);
        EXPECT_EQ(m.CloseConnection(), 0);
    }
    EXPECT_EQ(p.host.CallLog,
              QStringList({"OpenConnection", "BeginSession", "QBXMLVersionsForSession", "CreateMsgSetRequest",
                           "DoRequests", "EndSession", "CloseConnection", "Release"}));
}

TEST(SessionManager, RequestSetsOnlyForTheCountryAndAcceptedVersions)
{
    Program p;
    // With only 1.0, 1.1 and 2.0 accepted, majors 1 and 2 are granted and major 3 is not. "CA" is
    // refused while the installation is still the default US one.
    p.host.Installation.AcceptedVersions = {QStringLiteral("1.0"), QStringLiteral("1.1"),
                                            QStringLiteral("2.0")};
    QBSessionManager m;
    m.OpenConnection(AppId, AppName);
    m.BeginSession(QString(), OpenMode::DoNotCare);
    EXPECT_TRUE(m.CreateMsgSetRequest(QStringLiteral("US"), 1, 0));
    EXPECT_TRUE(m.CreateMsgSetRequest(QStringLiteral("US"), 2, 0));
    EXPECT_FALSE(m.CreateMsgSetRequest(QStringLiteral("US"), 3, 0));
    EXPECT_FALSE(m.CreateMsgSetRequest(QStringLiteral("CA"), 1, 0));
    // A refused request set leaves a reason behind.
    EXPECT_FALSE(m.LastError().isEmpty());
    // The change is made to the running host between calls on an open session, and the next
    // CreateMsgSetRequest already sees it. With CA and versions "CA2.0" and "CA3.0", CA 3.0 is
    // granted but US 3.0 is refused.
    p.host.Installation.Country = QStringLiteral("CA");
    p.host.Installation.AcceptedVersions = {QStringLiteral("CA2.0"), QStringLiteral("CA3.0")};
    EXPECT_TRUE(m.CreateMsgSetRequest(QStringLiteral("CA"), 3, 0));
    EXPECT_FALSE(m.CreateMsgSetRequest(QStringLiteral("US"), 3, 0));
}

TEST(SessionManager, SessionsAreRefusedWithTheProgramsCodes)
{
    Program p;
    test::TempFolder other;
    const QString elsewhere = other.file(QStringLiteral("Other.qbw"));
    WriteCompanyFile(test::SampleCompany(), elsewhere);
    // Each case names a change to the installation, the path to open and the code BeginSession
    // must return. An empty path means the open file; with nothing open that is ErrorFileNotFound.
    // A named file is accepted when it is the open one or when nothing is open, as long as it
    // exists.
    struct Case {
        const char* name;
        std::function<void(SimulatedInstallation&)> set;
        QString path;
        long code;
    } cases[] = {
        {"another file open", [](SimulatedInstallation&) {}, elsewhere, ErrorNotTheOpenFile},
        {"not running", [](SimulatedInstallation& s) { s.Running = false; }, QString(), ErrorNotRunning},
        {"nothing open", [](SimulatedInstallation& s) { s.OpenCompanyFile.clear(); }, QString(),
         ErrorFileNotFound},
        {"missing file", [](SimulatedInstallation& s) { s.OpenCompanyFile.clear(); },
         other.file(QStringLiteral("gone.qbw")), ErrorFileNotFound},
        {"access denied", [](SimulatedInstallation& s) { s.AccessDenied = true; }, QString(),
         ErrorAccessDenied},
        {"the open file by name", [](SimulatedInstallation&) {}, p.path, 0},
        {"a file while none is open", [](SimulatedInstallation& s) { s.OpenCompanyFile.clear(); }, elsewhere,
         0},
    };
    for (const Case& c : cases) {
        // The installation is copied before the case changes it and put back after, so a case such
        // as "not running" does not carry into the next one.
        const SimulatedInstallation saved = p.host.Installation;
        c.set(p.host.Installation);
        // A new manager for each case, so no session survives from the case before.
        QBSessionManager m;
        ASSERT_EQ(m.OpenConnection(AppId, AppName), 0);
        EXPECT_EQ(m.BeginSession(c.path, OpenMode::DoNotCare), c.code) << c.name;
        p.host.Installation = saved;
    }
    QBSessionManager unconnected;
    // Without OpenConnection first, BeginSession refuses even the simplest request.
    EXPECT_NE(unconnected.BeginSession(QString(), OpenMode::DoNotCare), 0);
}

TEST(SessionManager, EveryInjectedFaultShowsInItsResult)
{
    Program p;
    struct Case {
        const char* fault;
        long code;
        // For calls that return a code, the fault's code comes back as the result. For calls that
        // return an object, these cases give 1 and expect a null. The customer query's code 3250
        // shows up as the response's status instead.
        std::function<void(QBSessionManager&)> check;
    } cases[] = {
        {"OpenConnection", 0x80040420L,
         [](QBSessionManager& m) { EXPECT_EQ(m.OpenConnection(AppId, AppName), 0x80040420L); }},
        {"BeginSession", 0x8004041DL,
         [](QBSessionManager& m) {
             // The fault names BeginSession only, so this OpenConnection must still succeed.
             m.OpenConnection(AppId, AppName);
             EXPECT_EQ(m.BeginSession(QString(), OpenMode::DoNotCare), 0x8004041DL);
         }},
        {"QBXMLVersionsForSession", 1,
         [](QBSessionManager& m) { EXPECT_FALSE(m.QBXMLVersionsForSession()); }},
        {"CreateMsgSetRequest", 1,
         [](QBSessionManager& m) { EXPECT_FALSE(m.CreateMsgSetRequest("US", 1, 0)); }},
        {"DoRequests", 1,
         [](QBSessionManager& m) {
             // A request set built by its constructor is run by DoRequests just as one from
             // CreateMsgSetRequest is.
             MsgSetRequest r("US", 1, 0);
             r.AppendCustomerQueryRq();
             EXPECT_FALSE(m.DoRequests(r));
         }},
        {"ResponseList", 1,
         [](QBSessionManager& m) {
             MsgSetRequest r("US", 1, 0);
             r.AppendCustomerQueryRq();
             auto a = m.DoRequests(r);
             ASSERT_TRUE(a);
             // Under this fault DoRequests still answers, but the answer holds no list.
             EXPECT_FALSE(a->ResponseList());
         }},
        {"Response", 1,
         [](QBSessionManager& m) {
             MsgSetRequest r("US", 1, 0);
             r.AppendCustomerQueryRq();
             auto a = m.DoRequests(r);
             ASSERT_TRUE(a && a->ResponseList());
             // Here the list exists, but its first element is null.
             EXPECT_EQ(a->ResponseList()->GetAt(0), nullptr);
         }},
        {"CustomerQuery", 3250,
         [](QBSessionManager& m) {
             MsgSetRequest r("US", 1, 0);
             r.AppendCustomerQueryRq();
             auto a = m.DoRequests(r);
             const Response* response = a->ResponseList()->GetAt(0);
             ASSERT_TRUE(response);
             // The fault code becomes the response's status, and the message is filled in too.
             EXPECT_EQ(response->StatusCode, 3250);
             EXPECT_FALSE(response->StatusMessage.isEmpty());
         }},
        {"EndSession", 0x80040401L, [](QBSessionManager& m) { EXPECT_EQ(m.EndSession(), 0x80040401L); }},
        {"CloseConnection", 0x80040401L,
         [](QBSessionManager& m) { EXPECT_EQ(m.CloseConnection(), 0x80040401L); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        QBSessionManager m;
        // Every other fault needs a live session, so it is opened before the fault is set. Only
        // the call under test then meets the fault, while these two cases open what they need
        // inside their own check.
        if (QString::fromLatin1(c.fault) != u"OpenConnection" &&
            QString::fromLatin1(c.fault) != u"BeginSession") {
            ASSERT_EQ(m.OpenConnection(AppId, AppName), 0);
            ASSERT_EQ(m.BeginSession(QString(), OpenMode::DoNotCare), 0);
        }
        // The fault table is replaced, not added to, and cleared afterwards, so each case runs
        // with exactly one fault.
        p.host.Faults = {{QString::fromLatin1(c.fault), c.code}};
        c.check(m);
        p.host.Faults.clear();
    }
}

TEST(SessionManager, FaultsFromTheSettingsForm)
{
    SdkHost host;
    // Entries are separated by commas, and surrounding spaces are ignored. "name=code" takes the
    // code, including a hex one; a bare name gets code 1.
    host.setFaults(QStringLiteral("BeginSession=0x80040408, DoRequests , CustomerAdd=3100"));
    long code = 0;
    ASSERT_TRUE(host.fault(QStringLiteral("BeginSession"), &code));
    EXPECT_EQ(code, 0x80040408L);
    EXPECT_TRUE(host.fault(QStringLiteral("DoRequests"), &code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(host.fault(QStringLiteral("CustomerAdd"), &code));
    EXPECT_EQ(code, 3100);
    // A name missing from the list is no fault, and fault can be asked without a place for the
    // code.
    EXPECT_FALSE(host.fault(QStringLiteral("EndSession")));
}

// The addition is read back from disk after the manager is gone without EndSession or
// CloseConnection. This shows that DoRequests writes the change as it is made.
TEST(SessionManager, ChangesAreSavedToTheCompanyFileAtOnce)
{
    Program p;
    {
        QBSessionManager m;
        m.OpenConnection(AppId, AppName);
        m.BeginSession(QString(), OpenMode::DoNotCare);
        auto request = m.CreateMsgSetRequest(QStringLiteral("US"), 1, 0);
        request->AppendCustomerAddRq().Name = QStringLiteral("Newcomer");
        auto answer = m.DoRequests(*request);
        ASSERT_EQ(answer->ResponseList()->GetAt(0)->StatusCode, StatusOk);
        // Released without ending the session: the addition is on disk all the same.
    }
    // ReadCompanyFile reads the file afresh and gives either a file or, as used below, an error.
    CompanyFileResult read = ReadCompanyFile(p.path);
    ASSERT_TRUE(read.file);
    EXPECT_TRUE(read.file->customerByFullName(QStringLiteral("Newcomer")));
}

TEST(SessionManager, AFailedSaveIsAnErrorAndTheFileStaysAsItWas)
{
    Program p;
    const QByteArray before = [&] {
        QFile f(p.path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    QBSessionManager m;
    m.OpenConnection(AppId, AppName);
    ASSERT_EQ(m.BeginSession(QString(), OpenMode::DoNotCare), 0);
    // The file can no longer be written: its folder has gone.
    const QString blocked = p.folder.path() + QStringLiteral("-moved");
    // Renaming the folder away makes writing to the path impossible while the session is still
    // open.
    ASSERT_TRUE(QDir().rename(p.folder.path(), blocked));
    auto request = m.CreateMsgSetRequest(QStringLiteral("US"), 1, 0);
    request->AppendCustomerQueryRq();
    request->AppendCustomerAddRq().Name = QStringLiteral("Newcomer");
    auto answer = m.DoRequests(*request);
    // The folder is put back before any ASSERT, so an early return cannot leave it moved.
    ASSERT_TRUE(QDir().rename(blocked, p.folder.path()));
    ASSERT_TRUE(answer && answer->ResponseList());
    const Response* query = answer->ResponseList()->GetAt(0);
    const Response* add = answer->ResponseList()->GetAt(1);
    ASSERT_TRUE(query && add);
    EXPECT_EQ(query->StatusCode, StatusOk);
    // Within one set, the query keeps its OK while the addition alone fails on the save.
    EXPECT_EQ(add->StatusCode, StatusSaveFailed);
    EXPECT_EQ(add->StatusSeverity, QStringLiteral("Error"));
    EXPECT_TRUE(add->StatusMessage.startsWith(QStringLiteral("Unable to save the company file: ")))
        << add->StatusMessage.toStdString();
    // The fixed prefix must be followed by some reason of more than five characters.
    EXPECT_GT(add->StatusMessage.size(), QStringLiteral("Unable to save the company file: ").size() + 5);
    // A failed save hands back no customer record.
    EXPECT_TRUE(add->Detail.Customers.isEmpty());
    EXPECT_EQ(m.LastError(), add->StatusMessage);
    QFile f(p.path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The bytes on disk are exactly those read before the session.
    EXPECT_EQ(f.readAll(), before);
}

TEST(SessionManager, AFileThatDoesNotParseTellsWhere)
{
    Program p;
    QFile f(p.path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\n  \"Format\": \"costrel-simulated-company-file\",\n  \"Customers\": [\n");
    f.close();
    QBSessionManager m;
    m.OpenConnection(AppId, AppName);
    // A file that does not parse refuses the session with the same code as a missing file; the
    // detail is in CompanyFileError.
    EXPECT_EQ(m.BeginSession(QString(), OpenMode::DoNotCare), ErrorFileNotFound);
    EXPECT_TRUE(m.CompanyFileError().startsWith(p.path + QStringLiteral(": line 4, column ")))
        << m.CompanyFileError().toStdString();
}

TEST(SessionManager, OnErrorStopEndsTheSetAtTheFirstError)
{
    Program p;
    QBSessionManager m;
    m.OpenConnection(AppId, AppName);
    m.BeginSession(QString(), OpenMode::DoNotCare);
    // Mode 0 stops at the first error and mode 1 goes on. Adding "Acme" is refused with
    // StatusNameInUse, so mode 0 gives 1 response and mode 1 also answers the query, giving 2.
    for (int mode : {0, 1}) {
        auto request = m.CreateMsgSetRequest(QStringLiteral("US"), 1, 0);
        request->Attributes().OnError = mode;
        request->AppendCustomerAddRq().Name = QStringLiteral("Acme");
        request->AppendCustomerQueryRq();
        auto answer = m.DoRequests(*request);
        EXPECT_EQ(answer->ResponseList()->Count(), mode == 0 ? 1 : 2);
        EXPECT_EQ(answer->ResponseList()->GetAt(0)->StatusCode, StatusNameInUse);
    }
}

namespace {

// Runs one customer addition in a session of its own; the response's code and message.
std::pair<int, QString> addCustomer(const QString& name)
{
    // A new manager for each call, so each addition opens a new session on whatever is on disk at
    // that moment.
    QBSessionManager m;
    m.OpenConnection(AppId, AppName);
    if (m.BeginSession(QString(), OpenMode::DoNotCare) != 0)
        return {-1, m.CompanyFileError()};
    auto request = m.CreateMsgSetRequest(QStringLiteral("US"), 1, 0);
    request->AppendCustomerAddRq().Name = name;
    auto answer = m.DoRequests(*request);
    const Response* add = answer && answer->ResponseList() ? answer->ResponseList()->GetAt(0) : nullptr;
    // -2 marks a missing answer, list or response.
    return add ? std::pair{add->StatusCode, add->StatusMessage} : std::pair{-2, QString()};
}

} // namespace

// A disk that takes only part of the file: the addition fails with the system's reason, naming the
// file once, and the file keeps what it held.
TEST(SessionManager, ASaveCutShortKeepsTheFileAndSaysWhy)
{
    Program p;
    const QByteArray before = costrel::test::BytesOf(p.path);
    std::pair<int, QString> add;
    {
        // Writes are held to half the file's size. The limit lives only in this block, so it is
        // lifted before the bytes are read again.
        test::FileSizeLimit limit(before.size() / 2);
        add = addCustomer(QStringLiteral("Newcomer"));
    }
    EXPECT_EQ(add.first, StatusSaveFailed);
    // The reason names the path once, after the fixed prefix, followed by the system's text.
    EXPECT_EQ(add.second, "Unable to save the company file: " + p.path + ": File too large");
    EXPECT_EQ(costrel::test::BytesOf(p.path), before);
}

// The counter of new ids stops where a file may still hold it: the last addition that fits is made,
// the next one is refused and writes nothing, and the file stays readable.
TEST(SessionManager, AnAdditionWithNoIdsLeftIsRefusedAndWritesNothing)
{
    Program p;
    CompanyFile nearlyFull = test::SampleCompany();
    // One id is left: the sample company with its counter at MaxNextId - 1.
    nearlyFull.NextId = MaxNextId - 1;
    ASSERT_TRUE(WriteCompanyFile(nearlyFull, p.path));
    // A customer takes one id, so this addition fits and brings the counter to exactly MaxNextId.
    EXPECT_EQ(addCustomer(QStringLiteral("Last one")), std::pair(StatusOk, QStringLiteral("Status OK")));
    CompanyFileResult full = ReadCompanyFile(p.path);
    ASSERT_TRUE(full.file) << full.error.toStdString();
    EXPECT_EQ(full.file->NextId, MaxNextId);
    ASSERT_TRUE(full.file->customerByFullName(QStringLiteral("Last one")));

    const QByteArray before = costrel::test::BytesOf(p.path);
    // No id is left now, so the addition is refused before anything is written, and the bytes stay
    // as they were.
    EXPECT_EQ(addCustomer(QStringLiteral("One too many")),
              std::pair(StatusSaveFailed,
                        QStringLiteral("Unable to add to the company file: no record ids are left")));
    EXPECT_EQ(costrel::test::BytesOf(p.path), before);
}
