#include "platform/qbsdk/session_manager.h"

#include "platform/qbsdk/company_simulator.h"
#include "platform/qbsdk/sdk_host.h"

#include <QDir>
#include <QFileInfo>

namespace costrel::qbsdk {

namespace {

QString samePath(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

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
    long code = 0;
    if (fails(QStringLiteral("BeginSession"), &code))
        return code;
    if (!connected_)
        return ErrorNotConnected;
    const SimulatedInstallation& qb = host_.Installation;
    const QString open = qb.OpenCompanyFile.trimmed();
    if (!qb.Running && companyFile.trimmed().isEmpty())
        return ErrorNotRunning;
    if (qb.AccessDenied)
        return ErrorAccessDenied;
    QString path = companyFile.trimmed();
    if (path.isEmpty())
        path = open;
    else if (qb.Running && !open.isEmpty() && samePath(path) != samePath(open))
        return ErrorNotTheOpenFile;
    if (path.isEmpty())
        return ErrorFileNotFound;
    CompanyFileResult read = ReadCompanyFile(path);
    if (!read.file) {
        lastError_ = read.error;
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

std::unique_ptr<MsgSetResponse> QBSessionManager::DoRequests(const MsgSetRequest& request)
{
    log(QStringLiteral("DoRequests"));
    lastError_.clear();
    if (fails(QStringLiteral("DoRequests")) || !inSession_ || !file_)
        return nullptr;
    auto answer = std::make_unique<MsgSetResponse>();
    if (fails(QStringLiteral("ResponseList")))
        return answer;
    ResponseList list;
    if (!fails(QStringLiteral("Response"))) {
        CompanySimulator simulator(*file_);
        for (const auto& rq : request.Requests()) {
            long code = 0;
            Response response;
            if (fails(RequestName(*rq), &code)) {
                response.RequestName = RequestName(*rq);
                response.StatusCode = static_cast<int>(code);
                response.StatusSeverity = QStringLiteral("Error");
                response.StatusMessage =
                    QStringLiteral("Simulated fault %1 in %2").arg(code).arg(response.RequestName);
            } else {
                response = simulator.execute(*rq);
            }
            const bool error = response.StatusSeverity == QLatin1String("Error");
            list.append(std::move(response));
            // On-error mode 0 stops at the first error.
            if (error && request.Attributes().OnError == 0)
                break;
        }
        QString saveError;
        if (simulator.changed() && !WriteCompanyFile(*file_, path_, &saveError))
            lastError_ = saveError;
    }
    answer->setResponseList(std::move(list));
    return answer;
}

long QBSessionManager::EndSession()
{
    log(QStringLiteral("EndSession"));
    long code = 0;
    if (fails(QStringLiteral("EndSession"), &code))
        return code;
    const bool was = inSession_;
    inSession_ = false;
    file_.reset();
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
