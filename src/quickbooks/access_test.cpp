/*
 * Runs "Test QB access". TestQBAccessClick sets the panel status and opens a QuickBooksSession on
 * the company file inside a LongWork, reporting each opening stage through StepBoxes. If the
 * session opens, queryCustomers sends one customer query and reports the answer in a box.
 * StepBoxes shows its boxes only in expert mode, while the error and success boxes always show.
 * The session is destroyed at the end of its block, before the final status is written.
 */
#include "quickbooks/access_test.h"

#include "platform/widgets/long_work.h"
#include "quickbooks/box.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

#include <memory>

namespace costrel::quickbooks {

using widgets::MessageIcon;

namespace {

// The expert's box after a step that succeeded.
struct StepBoxes {
    // Without expert, every step passes silently.
    bool expert;
    void operator()(const char* text, const char* caption) const
    {
        if (expert)
            ShowBox(QString::fromLatin1(text), QString::fromLatin1(caption), MessageIcon::Warning);
    }
};

bool queryCustomers(QuickBooksSession& session, const StepBoxes& step)
{
    // Release is declared after answer, so its destructor runs before answer's own. On every
    // return path the response, even a null one, is handed to ReleaseResponse rather than freed in
    // place.
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    // Every customer of a large file is in the answer: it is let go of beside the window.
    struct Release {
        QuickBooksSession& session;
        std::unique_ptr<qbsdk::MsgSetResponse>& answer;
        ~Release() { session.manager().ReleaseResponse(std::move(answer)); }
    } release{session, answer};
    // A null request set fails without a box of its own.
    std::unique_ptr<qbsdk::MsgSetRequest> request = session.requestSet(1);
    if (!request)
        return false;
    step("CreateMsgSetRequest completed", "Test4");
    request->AppendCustomerQueryRq();
    answer = session.manager().DoRequests(*request);
    step("DoRequests completed", "Test5");
    if (!answer)
        return false;
    step("Found responseMsgSet", "Test6");
    const qbsdk::ResponseList* list = answer->ResponseList();
    if (!list)
        return false;
    step("Found responseList", "Test7");
    // One request was sent, so only the first response is read.
    const qbsdk::Response* response = list->GetAt(0);
    if (!response)
        return false;
    step("Found response", "Test8");
    // No customers at all is access all the same.
    if (response->StatusCode != qbsdk::StatusOk && response->StatusCode != qbsdk::StatusNoMatch) {
        // Any status other than the two accepted ones is shown with QuickBooks' own message.
        ShowBox(response->StatusMessage, QStringLiteral("QuickBooks error"), MessageIcon::Error);
        return false;
    }
    // The success box shows whether or not expert is set.
    ShowBox(QStringLiteral("QuickBooks access verified"), QStringLiteral("Costrel Works"),
            MessageIcon::Information);
    return true;
}

} // namespace

AccessTestResult TestQBAccessClick(QuickBooksLink& link, const QString& companyFile, bool expert)
{
    // A large company file takes seconds to open: the window paints meanwhile and ignores input.
    widgets::LongWork work;
    link.setupStatus(QStringLiteral("Accessing QuickBooks"));
    // The status is set before the pump, so it is in place before the slow open starts.
    work.pump();
    const StepBoxes step{expert};
    bool good = false;
    {
        QuickBooksSession session(link);
        session.manager().setProgress(work.progress());
        // The open reports stages 1 to 3, which map in order to Test1 to Test3.
        const SessionOutcome outcome = session.open(companyFile, [&step](int n) {
            static const char* const texts[] = {"OpenConnection succeeded", "BeginSession succeeded",
                                                "verify_qb_edition succeeded"};
            static const char* const captions[] = {"Test1", "Test2", "Test3"};
            step(texts[n - 1], captions[n - 1]);
        });
        // Returning here skips the status update, so the panel keeps its old text; leaving the
        // block destroys the session.
        if (outcome == SessionOutcome::EditionRefused || outcome == SessionOutcome::CountryRefused)
            return AccessTestResult::Stopped;
        // Every outcome other than Open leaves good false and so reports Failed.
        if (outcome == SessionOutcome::Open)
            good = queryCustomers(session, step);
    }
    link.setupStatus(good ? QStringLiteral("Good QuickBooks access")
                          : QStringLiteral("Failed QuickBooks access"));
    return good ? AccessTestResult::Good : AccessTestResult::Failed;
}

} // namespace costrel::quickbooks
