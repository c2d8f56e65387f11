/*
 * Simulates the SDK's session manager on the host from SdkHost::current(), which is re-read from
 * settings as each manager is built. Calls follow the SDK's order: OpenConnection sets connected_,
 * BeginSession needs it and reads the company file into file_, DoRequests needs the session and
 * runs each request through a CompanySimulator, and EndSession and CloseConnection undo those
 * steps. Every public call logs its name first and checks the host's injected faults before any
 * real check. Reading the file, running requests, freeing answers and dropping the file all go
 * through os::runAside with the caller's progress callback.
 */
#include "platform/qbsdk/session_manager.h"

#include "platform/os/work_aside.h"
#include "platform/qbsdk/company_simulator.h"
#include "platform/qbsdk/sdk_host.h"

#include <QDir>
#include <QFileInfo>

#include <functional>

namespace costrel::qbsdk {

namespace {

// Compares paths as the file system sees them: canonical, with links resolved, when the file
// exists, and otherwise absolute and cleaned, so "a/../b.json" and "b.json" match.
QString samePath(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

// Runs `work` aside (os::runAside) while the caller's thread hears `progress`, so that a large company
// file's requests do not hold the window. The work touches only the company file in memory and on
// disk, never the program's tables. What the work reports to the callback it is given is passed on
// to `progress` on the caller's thread.
void runAside(const ReadProgress& progress, const std::function<void(const ReadProgress&)>& work)
{
    os::runAside(
        [&work](const os::AsideProgress& tell) {
            work([&tell](qint64 done, qint64 total) {
                tell(done, total);
                return true;
            });
        },
        progress
            ? os::AsideProgress([&progress](std::int64_t done, std::int64_t total) { progress(done, total); })
            : os::AsideProgress());
}

void runAside(const ReadProgress& progress, const std::function<void()>& work)
{
    runAside(progress, [&work](const ReadProgress&) { work(); });
}

} // namespace

// The comma operator refreshes the program's own host before current() is taken, so each new
// manager sees the settings file as it is now.
QBSessionManager::QBSessionManager() : host_((SdkHost::refreshFromSettings(), SdkHost::current())) {}

QBSessionManager::~QBSessionManager()
{
    log(QStringLiteral("Release"));
}

void QBSessionManager::log(const QString& call)
{
    host_.CallLog.append(call);
}

bool QBSessionManager::fails(const QString& call, long* code)
{
    long value = 0;
    if (!host_.fault(call, &value))
        return false;
    // Any injected fault sets LastError, even when the caller then returns the fault's code.
    lastError_ = call + QStringLiteral(" failed (injected)");
    if (code)
        *code = value;
    return true;
}

long QBSessionManager::OpenConnection(const QString& applicationId, const QString& applicationName)
{
    log(QStringLiteral("OpenConnection"));
    lastError_.clear();
    long code = 0;
    if (fails(QStringLiteral("OpenConnection"), &code))
        return code;
    if (applicationName.isEmpty() || applicationId.isEmpty()) {
        lastError_ = QStringLiteral("no application name or id");
        return ErrorAccessDenied;
    }
    connected_ = true;
    return 0;
}

long QBSessionManager::BeginSession(const QString& companyFile, OpenMode)
{
    log(QStringLiteral("BeginSession"));
    lastError_.clear();
    companyFileError_.clear();
    long code = 0;
    if (fails(QStringLiteral("BeginSession"), &code))
        return code;
    if (!connected_)
        return ErrorNotConnected;
    const SimulatedInstallation& qb = host_.Installation;
    const QString open = qb.OpenCompanyFile.trimmed();
    // A program that is not running can still serve a session when the caller names the file; only
    // an empty path needs the running program's open file.
    if (!qb.Running && companyFile.trimmed().isEmpty())
        return ErrorNotRunning;
    if (qb.AccessDenied)
        return ErrorAccessDenied;
    // With a path given while the program runs with a file open, both must name the same file;
    // asking for b.json while a.json is open gives ErrorNotTheOpenFile.
    QString path = companyFile.trimmed();
    if (path.isEmpty())
        path = open;
    else if (qb.Running && !open.isEmpty() && samePath(path) != samePath(open))
        return ErrorNotTheOpenFile;
    if (path.isEmpty())
        return ErrorFileNotFound;
    CompanyFileResult read;
    // A failed read is reported as ErrorFileNotFound, with read.error kept in both error fields.
    runAside(progress_, [&](const ReadProgress& heard) { read = ReadCompanyFile(path, heard); });
    if (!read.file) {
        lastError_ = companyFileError_ = read.error; // shown with the error code's text
        return ErrorFileNotFound;
    }
    file_ = std::move(read.file);
    path_ = path;
    inSession_ = true;
    return 0;
}

std::optional<QStringList> QBSessionManager::QBXMLVersionsForSession()
{
    log(QStringLiteral("QBXMLVersionsForSession"));
    lastError_.clear();
    // The fault is checked before the session, so an injected fault gives nullopt even inside a
    // session.
    if (fails(QStringLiteral("QBXMLVersionsForSession")) || !inSession_)
        return std::nullopt;
    return host_.Installation.AcceptedVersions;
}

std::unique_ptr<MsgSetRequest> QBSessionManager::CreateMsgSetRequest(const QString& country, int majorVersion,
                                                                     int minorVersion)
{
    log(QStringLiteral("CreateMsgSetRequest"));
    lastError_.clear();
    if (fails(QStringLiteral("CreateMsgSetRequest")))
        return nullptr;
    // Spells the version as the accepted list does, with a CA prefix only for Canada: ("CA", 2, 0)
    // gives "CA2.0" and ("US", 3, 0) gives "3.0".
    const QString version = QStringLiteral("%1%2.%3")
                                .arg(country == QLatin1String("CA") ? QStringLiteral("CA") : QString())
                                .arg(majorVersion)
                                .arg(minorVersion);
    if (country != host_.Installation.Country || !host_.Installation.AcceptedVersions.contains(version)) {
        lastError_ = QStringLiteral("no request set for %1 version %2").arg(country, version);
        return nullptr;
    }
    return std::make_unique<MsgSetRequest>(country, majorVersion, minorVersion);
}

ResponseList QBSessionManager::executeRequests(const MsgSetRequest& request)
{
    ResponseList list;
    // One simulator runs every request in the set, and comparing changes() before and after each
    // request shows which responses changed the file.
    CompanySimulator simulator(*file_);
    std::vector<Response> responses;
    std::vector<size_t> changes; // the responses of requests that changed the file
    for (const auto& rq : request.Requests()) {
        long code = 0;
        Response response;
        const int changesBefore = simulator.changes();
        // A fault named after the request replaces its execution with an Error response that
        // carries the fault's value as status code; such a response never counts as a change.
        if (fails(RequestName(*rq), &code)) {
            response.RequestName = RequestName(*rq);
            response.StatusCode = static_cast<int>(code);
            response.StatusSeverity = QStringLiteral("Error");
            response.StatusMessage =
                QStringLiteral("Simulated fault %1 in %2").arg(code).arg(response.RequestName);
        } else {
            response = simulator.execute(*rq);
            if (simulator.changes() > changesBefore)
                changes.push_back(responses.size());
        }
        const bool error = response.StatusSeverity == QLatin1String("Error");
        responses.push_back(std::move(response));
        // On-error mode 0 stops at the first error.
        if (error && request.Attributes().OnError == 0)
            break;
    }
    QString saveError;
    // The file is saved once, after all requests; if the save fails, failSave marks every changing
    // response as failed.
    if (simulator.changed()) {
        if (host_.fault(QStringLiteral("SaveCompanyFile")))
            failSave(path_ + QStringLiteral(": the disk refused the write (simulated)"), responses, changes);
        else if (!WriteCompanyFile(*file_, path_, &saveError))
            failSave(saveError, responses, changes);
    }
    for (Response& response : responses)
        list.append(std::move(response));
    return list;
}

std::unique_ptr<MsgSetResponse> QBSessionManager::DoRequests(const MsgSetRequest& request)
{
    log(QStringLiteral("DoRequests"));
    lastError_.clear();
    // A fault on ResponseList gives an answer with no list set, and a fault on Response gives an
    // empty list.
    if (fails(QStringLiteral("DoRequests")) || !inSession_ || !file_)
        return nullptr;
    auto answer = std::make_unique<MsgSetResponse>();
    if (fails(QStringLiteral("ResponseList")))
        return answer;
    ResponseList list;
    if (!fails(QStringLiteral("Response")))
        runAside(progress_, [&] { list = executeRequests(request); });
    answer->setResponseList(std::move(list));
    return answer;
}

void QBSessionManager::ReleaseResponse(std::unique_ptr<MsgSetResponse> answer)
{
    runAside(progress_, [&answer] { answer.reset(); });
}

void QBSessionManager::failSave(const QString& reason, std::vector<Response>& responses,
                                const std::vector<size_t>& changes)
{
    // A change the file does not hold did not happen: each request that made one fails with the
    // reason and returns nothing, and the session goes on with the file as it is on disk.
    lastError_ = QStringLiteral("Unable to save the company file: ") + reason;
    // Only the indices recorded in changes are rewritten; responses of requests that changed
    // nothing keep their data.
    for (size_t index : changes) {
        Response& response = responses[index];
        response.StatusCode = StatusSaveFailed;
        response.StatusSeverity = QStringLiteral("Error");
        response.StatusMessage = lastError_;
        response.Detail = {};
    }
    // Re-reading the file from disk drops the unsaved changes from memory; if that read fails too,
    // the session ends and later DoRequests calls return nullptr.
    CompanyFileResult again = ReadCompanyFile(path_); // on the requests' thread: no progress there
    if (again.file)
        file_ = std::move(again.file);
    else
        inSession_ = false;
}

long QBSessionManager::EndSession()
{
    log(QStringLiteral("EndSession"));
    long code = 0;
    if (fails(QStringLiteral("EndSession"), &code))
        return code;
    // Outside a session this still drops the file and path, but it reports ErrorNotConnected.
    const bool was = inSession_;
    inSession_ = false;
    // A large company file takes a while to let go of, too.
    runAside(progress_, [this] { file_.reset(); });
    path_.clear();
    return was ? 0 : ErrorNotConnected;
}

long QBSessionManager::CloseConnection()
{
    log(QStringLiteral("CloseConnection"));
    long code = 0;
    if (fails(QStringLiteral("CloseConnection"), &code))
        return code;
    const bool was = connected_;
    connected_ = false;
    return was ? 0 : ErrorNotConnected;
}

} // namespace costrel::qbsdk
