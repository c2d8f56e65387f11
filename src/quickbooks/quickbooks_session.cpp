/*
 * Opens and closes one QuickBooks session and sends its request sets. open() connects, begins a
 * session on the company file, runs the edition check and maps the country to "CA" or "US". It
 * records what it reached in connected_ and inSession_, so close() undoes only those steps, and
 * any failure closes what was already opened. requestSet builds request sets for the recorded
 * country, SendRequests sends one and returns its first response, and ResponseSucceeded turns a
 * nonzero status into a message box.
 */
#include "quickbooks/quickbooks_session.h"

#include "data/main_state.h"
#include "quickbooks/box.h"
#include "quickbooks/edition_code.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/version_check.h"

namespace costrel::quickbooks {

using widgets::MessageIcon;

QuickBooksSession::QuickBooksSession(QuickBooksLink& link)
    : link_(link), manager_(std::make_unique<qbsdk::QBSessionManager>())
{
}

QuickBooksSession::~QuickBooksSession()
{
    close();
}

SessionOutcome QuickBooksSession::open(const QString& companyFile, const std::function<void(int)>& afterStep)
{
    // The wrapper lets an empty afterStep be passed.
    auto after = [&](int step) {
        if (afterStep)
            afterStep(step);
    };
    // A nonzero code is a failure; nothing is open yet, so nothing needs closing.
    if (const long code = manager_->OpenConnection(QuickBooksLink::ApplicationId(), ApplicationName)) {
        ShowBox(QuickBooksErrorText(code), QStringLiteral("Unable to connect to QuickBooks"),
                MessageIcon::Error);
        return SessionOutcome::ConnectFailed;
    }
    // connected_ is set before the next step so that a close() on any later failure also closes
    // the connection.
    connected_ = true;
    after(1);
    if (const long code = manager_->BeginSession(companyFile, qbsdk::OpenMode::DoNotCare)) {
        // A company file that cannot be read says why below the code's text.
        const QString reason = manager_->CompanyFileError();
        ShowBox(QuickBooksErrorText(code) + (reason.isEmpty() ? QString() : QStringLiteral("\n\n") + reason),
                QStringLiteral("Unable to establish QuickBooks session"), MessageIcon::Error);
        close();
        return SessionOutcome::BeginFailed;
    }
    // inSession_ lets close() end the session before it closes the connection.
    inSession_ = true;
    after(2);
    // The edition check may change State->Country to match the edition found, so the country is
    // read only after it.
    if (!verify_qb_edition(*manager_, link_)) {
        close();
        return SessionOutcome::EditionRefused;
    }
    after(3);
    // Country 0 is Canada and country 1 the US; any other value is refused.
    switch (link_.State->Country) {
    case 0:
        country_ = QStringLiteral("CA");
        break;
    case 1:
        country_ = QStringLiteral("US");
        break;
    default:
        ShowBox(QStringLiteral("Only US and Canadian QuickBooks are supported by Costrel Works"),
                QStringLiteral("QuickBooks advisory"), MessageIcon::Error);
        close();
        return SessionOutcome::CountryRefused;
    }
    return SessionOutcome::Open;
}

std::unique_ptr<qbsdk::MsgSetRequest> QuickBooksSession::requestSet(int onError)
{
    std::unique_ptr<qbsdk::MsgSetRequest> set =
        manager_->CreateMsgSetRequest(country_, QuickBooksEditionCode(link_), 0);
    if (set)
        set->Attributes().OnError = onError;
    return set;
}

void QuickBooksSession::close()
{
    if (inSession_)
        manager_->EndSession();
    if (connected_)
        manager_->CloseConnection();
    // Both flags are cleared, so a second close(), such as the destructor's, does nothing.
    inSession_ = connected_ = false;
}

const qbsdk::Response* SendRequests(qbsdk::QBSessionManager& manager, const qbsdk::MsgSetRequest& request,
                                    std::unique_ptr<qbsdk::MsgSetResponse>* keep)
{
    *keep = manager.DoRequests(request);
    if (!*keep || !(*keep)->ResponseList())
        return nullptr;
    // Only the first response is returned; any later ones stay in *keep.
    return (*keep)->ResponseList()->GetAt(0);
}

bool ResponseSucceeded(const qbsdk::Response& response, const QString& noMatchText)
{
    if (response.StatusCode == qbsdk::StatusOk)
        return true;
    // Status 1 with an empty noMatchText returns false without a box.
    if (response.StatusCode != qbsdk::StatusNoMatch)
        ShowBox(response.StatusMessage, QStringLiteral("QuickBooks error"), MessageIcon::Error);
    else if (!noMatchText.isEmpty())
        ShowBox(noMatchText, QStringLiteral("QuickBooks advisory"), MessageIcon::Error);
    return false;
}

} // namespace costrel::quickbooks
