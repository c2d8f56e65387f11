/*
 * Holds the shared plumbing of one estimate send: request sets built with the edition code, error
 * boxes shown and counted, status text passed on and the first failure reason kept. The
 * constructor fixes the country and the ignored prefix length from the settings, so both hold for
 * the whole send.
 */
#include "quickbooks/estimate_send.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/qbsdk/session_manager.h"
#include "quickbooks/box.h"
#include "quickbooks/edition_code.h"
#include "quickbooks/quickbooks_link.h"

namespace costrel::quickbooks {

EstimateSend::EstimateSend(QuickBooksLink& link, qbsdk::QBSessionManager& manager, EstimateSendInput input)
    : link_(link), manager_(manager), in_(std::move(input))
{
    us_ = in_.countryCode == QLatin1String("US");
    ignoredPrefix_ = link_.State->QuickBooksSettings.IgnoredPrefixLength;
}

std::unique_ptr<qbsdk::MsgSetRequest> EstimateSend::requestSet(int onError)
{
    std::unique_ptr<qbsdk::MsgSetRequest> set =
        manager_.CreateMsgSetRequest(in_.countryCode, QuickBooksEditionCode(link_), 0);
    if (set)
        set->Attributes().OnError = onError;
    else
        fail(QStringLiteral("QuickBooks could not make the request"));
    return set;
}

void EstimateSend::box(const QString& text, const QString& caption)
{
    ++boxes_;
    fail(text);
    ShowBox(text, caption, widgets::MessageIcon::Error);
}

bool EstimateSend::succeeded(const qbsdk::Response& response, const QString& noMatchText)
{
    // Only StatusOk counts as success. A no-match status shows an advisory box when the caller
    // gives text for it, and otherwise only records the status message. Any other status shows an
    // error box.
    if (response.StatusCode == qbsdk::StatusOk)
        return true;
    if (response.StatusCode != qbsdk::StatusNoMatch)
        box(response.StatusMessage, QStringLiteral("QuickBooks error"));
    else if (!noMatchText.isEmpty())
        box(noMatchText, QStringLiteral("QuickBooks advisory"));
    else
        fail(response.StatusMessage);
    return false;
}

void EstimateSend::status(const QString& text)
{
    if (Status)
        Status(text);
}

void EstimateSend::fail(const QString& reason)
{
    // The first failure is the cause; what follows from it says less.
    if (failure_.isEmpty())
        failure_ = reason;
}

} // namespace costrel::quickbooks
