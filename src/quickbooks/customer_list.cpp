/*
 * Holds the QuickBooks customer list model: full names and ListIDs appended in step from a query
 * for active customers, a selected index and a status text. Changed is raised after clear, after
 * each status text and after a fill is complete, so the panel can repaint.
 * LoadQuickBooksCustomerList clears the list and queries through a given manager or a session it
 * opens itself. It then selects the bid's customer, unless the session refused the edition or the
 * country. QueryQuickBooksCustomers also serves look-up, scanning the same answer for one ListID
 * without touching the lists.
 */
#include "quickbooks/customer_list.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/qbsdk/session_manager.h"
#include "platform/widgets/busy_cursor.h"
#include "quickbooks/edition_code.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

QuickBooksCustomerList::QuickBooksCustomerList(QuickBooksLink& link) : link_(link) {}

void QuickBooksCustomerList::changed()
{
    if (Changed)
        Changed();
}

void QuickBooksCustomerList::status(const QString& text)
{
    StatusText = text;
    changed();
}

void QuickBooksCustomerList::clear()
{
    FullNames.clear();
    CustomerListIds.clear();
    Selected = -1;
    changed();
}

QString QuickBooksCustomerList::selectedListId() const
{
    // QStringList::value gives an empty string for an index past the end, so a selection beyond
    // the ListIDs also gives empty.
    return Selected >= 0 ? CustomerListIds.value(Selected) : QString();
}

QString QuickBooksCustomerList::bidCustomerName() const
{
    const dataset::TableComponent* customers = link_.Data ? &link_.Data->CompanyTable : nullptr;
    if (!customers || !customers->isOpen() || customers->currentRow() < 0)
        return QString();
    return customers->text(QStringLiteral("NAME"));
}

void QuickBooksCustomerList::LoadQuickBooksCustomerList(qbsdk::QBSessionManager* given,
                                                        const QString& countryCode)
{
    widgets::BusyCursor busy;
    clear();
    status(QStringLiteral("Accessing QuickBooks customer list"));
    if (given) {
        QueryQuickBooksCustomers(countryCode, QString(), false, *given);
    } else {
        QuickBooksSession session(link_);
        const SessionOutcome outcome = session.open(link_.State->QuickBooksSettings.CompanyFile);
        // A refused edition or country ends here, with no locating. Any other outcome that is not
        // Open still runs LocateBidCustomer on the empty list.
        if (outcome == SessionOutcome::EditionRefused || outcome == SessionOutcome::CountryRefused)
            return;
        if (outcome == SessionOutcome::Open)
            QueryQuickBooksCustomers(session.countryCode(), QString(), false, session.manager());
    }
    LocateBidCustomer(bidCustomerName());
}

bool QuickBooksCustomerList::QueryQuickBooksCustomers(const QString& countryCode, const QString& listId,
                                                      bool lookUp, qbsdk::QBSessionManager& manager)
{
    std::unique_ptr<qbsdk::MsgSetRequest> request =
        manager.CreateMsgSetRequest(countryCode, QuickBooksEditionCode(link_), 0);
    if (!request)
        return false;
    request->Attributes().OnError = 1;
    request->AppendCustomerQueryRq().activeStatus = qbsdk::ActiveStatus::ActiveOnly;
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager, *request, &answer);
    // No customers at all lists nothing and shows no box.
    if (!response || !ResponseSucceeded(*response, QString()))
        return false;
    for (const qbsdk::CustomerRet& customer : response->Detail.Customers) {
        if (lookUp) {
            // Look-up gives true at the first match, and an absent ListID never matches. A look-up
            // that finds nothing gives false, as list mode does.
            if (customer.ListID && *customer.ListID == listId)
                return true;
            continue;
        }
        FullNames.append(customer.FullName.value_or(QString()));
        CustomerListIds.append(customer.ListID.value_or(QString()));
    }
    // Changed is raised once, after the whole answer is appended, and not once per entry.
    if (!lookUp)
        changed();
    return false;
}

void QuickBooksCustomerList::LocateBidCustomer(const QString& customerName)
{
    QString text = QStringLiteral("Customer ") + customerName + QStringLiteral(" NOT located in QuickBooks");
    // Until QuickBooks is verified, the text says NOT located and Selected is left as it was. The
    // match is a case-sensitive prefix: "Acme" selects "Acme Corp:Job 1" but not "acme corp".
    if (link_.State->QuickBooksSettings.Verified) {
        for (int i = 0; i < FullNames.size(); ++i) {
            if (FullNames[i].startsWith(customerName, Qt::CaseSensitive)) {
                Selected = i;
                text = QStringLiteral("Customer ") + customerName + QStringLiteral(" located in QuickBooks");
                break;
            }
        }
    }
    status(text);
}

} // namespace costrel::quickbooks
