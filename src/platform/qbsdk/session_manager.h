#pragma once

// The session manager: a connection to the accounting program, a session on one company file, the
// qbXML versions it accepts, request sets and their answers. It works on the simulated program of
// SdkHost::current() and its JSON company files; a request that changes the file saves it at once.

#include "platform/qbsdk/company_file.h"
#include "platform/qbsdk/qb_requests.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace costrel::qbsdk {

class SdkHost;

enum class OpenMode { SingleUser = 0, MultiUser = 1, DoNotCare = 2 };

class QBSessionManager {
public:
    QBSessionManager();
    // Logs "Release".
    ~QBSessionManager();
    QBSessionManager(const QBSessionManager&) = delete;
    QBSessionManager& operator=(const QBSessionManager&) = delete;

    // 0 on success, else an error code.
    long OpenConnection(const QString& applicationId, const QString& applicationName);
    // An empty path: the company file that the accounting program has open.
    long BeginSession(const QString& companyFile, OpenMode mode);
    // The versions accepted, in the program's order; nullopt when the call failed.
    std::optional<QStringList> QBXMLVersionsForSession();
    // nullptr when no request set can be made for that country and version.
    std::unique_ptr<MsgSetRequest> CreateMsgSetRequest(const QString& country, int majorVersion,
                                                       int minorVersion);
    // nullptr when the requests could not be sent.
    std::unique_ptr<MsgSetResponse> DoRequests(const MsgSetRequest& request);
    // Lets go of an answer; a large one is freed beside the window, as the company file is.
    void ReleaseResponse(std::unique_ptr<MsgSetResponse> answer);
    long EndSession();
    long CloseConnection();

    // Hears how far a long step (reading a large company file) has come; the step runs to its end.
    void setProgress(ReadProgress progress) { progress_ = std::move(progress); }

    // The company file of the open session; empty outside one.
    QString CompanyFilePath() const { return path_; }
    // Why the last call failed (a company file that cannot be read or saved, with the reason);
    // empty after a success.
    QString LastError() const { return lastError_; }
    // Why BeginSession could not read the company file (its path and the fault); empty otherwise.
    QString CompanyFileError() const { return companyFileError_; }

private:
    void log(const QString& call);
    // The requests run against the company file, which is saved when they changed it.
    ResponseList executeRequests(const MsgSetRequest& request);
    void failSave(const QString& reason, std::vector<Response>& responses,
                  const std::vector<size_t>& changes);
    bool fails(const QString& call, long* code = nullptr);

    SdkHost& host_;
    bool connected_ = false;
    bool inSession_ = false;
    QString path_;
    std::optional<CompanyFile> file_;
    QString lastError_;
    QString companyFileError_;
    ReadProgress progress_;
};

} // namespace costrel::qbsdk
