// The bid's customer added to QuickBooks from its customer record, and its QuickBooks identity
// written back into the record so that the next send finds it.
#include "quickbooks/estimate_send.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/qbsdk/session_manager.h"
#include "quickbooks/field_text.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

namespace {

// The customer's NAME always fills Addr1, so the record's two address lines move down to Addr2 and
// Addr3. When us is true the state field fills State; otherwise it fills Province.
qbsdk::Address address(const dataset::TableComponent& c, bool us, const char* addr2, const char* addr3,
                       const char* city, const char* state, const char* postal, const char* country)
{
    qbsdk::Address a;
    a.Addr1 = c.text(QStringLiteral("NAME"));
    a.Addr2 = c.text(QLatin1String(addr2));
    a.Addr3 = c.text(QLatin1String(addr3));
    a.City = c.text(QLatin1String(city));
    (us ? a.State : a.Province) = c.text(QLatin1String(state));
    a.PostalCode = c.text(QLatin1String(postal));
    a.Country = c.text(QLatin1String(country));
    return a;
}

} // namespace

// Both outputs are cleared first; on success they hold the ListID and FullName that QuickBooks
// returned, or the ones already stored in the record.
bool EstimateSend::AddQuickBooksCustomer(QString& listId, QString& fullName)
{
    listId.clear();
    fullName.clear();
    // The current row of CompanyTable is the bid's customer, and it is both the source of the
    // request and the record written back.
    dataset::TableComponent& customers = link_.Data->CompanyTable;
    const QString name = customers.text(QStringLiteral("NAME"));
    status(QStringLiteral("Adding customer ") + name.toUpper() + QStringLiteral(" to QuickBooks"));
    // Without a request set nothing is sent and the addition fails.
    std::unique_ptr<qbsdk::MsgSetRequest> request = requestSet(1);
    if (!request)
        return false;
    // Every field goes as stored, empty ones too; the name also heads both addresses.
    qbsdk::CustomerAddRq& add = request->AppendCustomerAddRq();
    add.Name = name;
    add.CompanyName = name;
    add.BillAddress = address(customers, us_, "ADDR1", "ADDR2", "CITY", "STATE", "POSTAL", "COUNTRY");
    add.ShipAddress = address(customers, us_, "ADDR3", "ADDR4", "CITY2", "STATE2", "POSTAL2", "COUNTRY2");
    add.Phone = customers.text(QStringLiteral("PHONE1"));
    add.AltPhone = customers.text(QStringLiteral("PHONE2"));
    add.Fax = customers.text(QStringLiteral("FAX"));
    add.Email = customers.text(QStringLiteral("EMAIL1"));
    add.Contact = customers.text(QStringLiteral("CONTACT1"));
    add.AltContact = customers.text(QStringLiteral("CONTACT2"));
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager_, *request, &answer);
    if (!response) {
        fail(QStringLiteral("QuickBooks did not answer the customer's addition"));
        return false;
    }
    // Only StatusOk goes on to read the added customer. Every other code gives false, except a
    // name in use when the record already holds both a ListID and a full name.
    switch (response->StatusCode) {
    case qbsdk::StatusOk:
        break;
    case qbsdk::StatusNoMatch:
        box(QStringLiteral("No QuickBooks customers were found"), QStringLiteral("QuickBooks advisory"));
        return false;
    case qbsdk::StatusNameInUse:
        // The name is taken: the identity of an earlier merge stands, if the record has one.
        listId = customers.text(QStringLiteral("LISTID"));
        fullName = customers.text(QStringLiteral("FULLNAME"));
        if (!listId.isEmpty() && !fullName.isEmpty())
            return true;
        box(QStringLiteral("Try import / merging Quickbook customers to Costrel Works"),
            QStringLiteral("Customer may already exist in Quickbooks"));
        return false;
    default:
        box(response->StatusMessage, QStringLiteral("QuickBooks error"));
        return false;
    }
    // An OK answer with no customer, or one lacking a ListID or FullName, leaves the record
    // unchanged and gives false.
    if (response->Detail.Customers.isEmpty())
        return false;
    const qbsdk::CustomerRet& added = response->Detail.Customers.first();
    listId = added.ListID.value_or(QString());
    fullName = added.FullName.value_or(QString());
    if (listId.isEmpty() || fullName.isEmpty())
        return false;
    // The record gets a new UPDATE stamp, its QuickBooks identity and S3 set true. It is posted
    // and then refreshed before the main status line names the customer.
    customers.edit();
    customers.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(link_.State->NoDaylightSaving));
    SetFieldText(customers, QStringLiteral("LISTID"), listId);
    SetFieldText(customers, QStringLiteral("FULLNAME"), fullName);
    customers.setBoolean(QStringLiteral("S3"), true);
    customers.post();
    customers.refresh();
    link_.mainStatus(1, fullName + QStringLiteral(" customer added to QB"));
    return true;
}

} // namespace costrel::quickbooks
