#pragma once

// One QuickBooks operation's session: connect, begin a session on the company file, check the
// edition and the country, then the caller's request sets; the session is ended and the connection
// closed once, in that order, whatever stopped the operation.

#include "platform/qbsdk/session_manager.h"

#include <QString>

#include <functional>
#include <memory>

namespace costrel::quickbooks {

class QuickBooksLink;

enum class SessionOutcome {
    Open,           // ready for requests
    ConnectFailed,  // box shown
    BeginFailed,    // box shown, connection closed
    EditionRefused, // the version check's box shown, session ended, connection closed
    CountryRefused, // country Other: box shown, session ended, connection closed
};

class QuickBooksSession {
public:
    explicit QuickBooksSession(QuickBooksLink& link);
    // Ends and closes what is still open; the session manager is released.
    ~QuickBooksSession();
    QuickBooksSession(const QuickBooksSession&) = delete;
    QuickBooksSession& operator=(const QuickBooksSession&) = delete;

    // The steps up to the country check with the company file given (empty: the one QuickBooks has
    // open). afterStep hears 1, 2 and 3 after the connection, the session and the check succeeded.
    SessionOutcome open(const QString& companyFile, const std::function<void(int step)>& afterStep = {});

    qbsdk::QBSessionManager& manager() { return *manager_; }
    // "US" or "CA" of an open session.
    QString countryCode() const { return country_; }
    // A request set for the session's country and version, with the on-error mode; nullptr when
    // none could be made.
    std::unique_ptr<qbsdk::MsgSetRequest> requestSet(int onError);

    // The session ended and the connection closed; nothing happens the second time.
    void close();

private:
    QuickBooksLink& link_;
    std::unique_ptr<qbsdk::QBSessionManager> manager_;
    bool connected_ = false;
    bool inSession_ = false;
    QString country_;
};

// The first response of a request set sent in the session; nullptr when the set could not be sent
// or its answer holds no response. The answer is kept in *keep.
const qbsdk::Response* SendRequests(qbsdk::QBSessionManager& manager, const qbsdk::MsgSetRequest& request,
                                    std::unique_ptr<qbsdk::MsgSetResponse>* keep);

// The box for a response that did not succeed: noMatchText (caption "QuickBooks advisory") for
// status 1, or QuickBooks' status message (caption "QuickBooks error") for any other error; an empty
// noMatchText shows nothing for status 1. True for status 0.
bool ResponseSucceeded(const qbsdk::Response& response, const QString& noMatchText);

} // namespace costrel::quickbooks
