#include "quickbooks/customer_merge.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/record_stamping.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/widgets/busy_cursor.h"
#include "quickbooks/box.h"
#include "quickbooks/field_text.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

using dataset::TableComponent;
using widgets::MessageIcon;

CustomerMerge::CustomerMerge(data::MainState& state, TableComponent& customers, bool usCompanyFile)
    : state_(state), customers_(customers), us_(usCompanyFile)
{
    customers_.refresh();
    const int cid = customers_.field(QStringLiteral("CID")), name = customers_.field(QStringLiteral("NAME")),
              listId = customers_.field(QStringLiteral("LISTID")),
              fullName = customers_.field(QStringLiteral("FULLNAME")),
              deleted = customers_.field(QStringLiteral("DELETEDX"));
    for (int row = 0; row < customers_.recordCount(); ++row) {
        const std::vector<QVariant> v = customers_.rowValues(row);
        if (v[static_cast<size_t>(deleted)].toBool())
            continue;
        known_.push_back({v[static_cast<size_t>(cid)].toLongLong(), v[static_cast<size_t>(name)].toString(),
                          v[static_cast<size_t>(listId)].toString(),
                          v[static_cast<size_t>(fullName)].toString()});
    }
}

MergeResult CustomerMerge::merge(const qbsdk::CustomerRet& customer)
{
    const QString listId = customer.ListID.value_or(QString()).trimmed();
    const QString fullName = customer.FullName.value_or(QString()).trimmed();
    if (customer.ParentListID)
        return MergeResult::Skipped;
    for (const Known& k : known_)
        if (k.listId == listId && k.fullName == fullName)
            return MergeResult::AlreadyLinked;
    const QString name = customer.Name.value_or(QString());
    // Only a customer without a link takes one: a linked customer of the same name keeps its own.
    for (Known& k : known_) {
        if (k.name != name || !k.listId.isEmpty())
            continue;
        if (!customers_.locate(QStringLiteral("CID"), k.cid))
            continue;
        customers_.edit();
        customers_.setBoolean(QStringLiteral("S3"), true);
        SetFieldText(customers_, QStringLiteral("LISTID"), listId);
        SetFieldText(customers_, QStringLiteral("FULLNAME"), fullName);
        customers_.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
        customers_.post();
        k.listId = listId;
        k.fullName = fullName;
        return MergeResult::Linked;
    }
    if (customer.BillAddress && !customer.BillAddress->Addr1.isEmpty())
        lastAddressLine_ = customer.BillAddress->Addr1;
    if (name.isEmpty())
        return MergeResult::Skipped;
    add(customer, listId, fullName, name);
    return MergeResult::Added;
}

void CustomerMerge::add(const qbsdk::CustomerRet& c, const QString& listId, const QString& fullName,
                        const QString& name)
{
    const std::int64_t cid = data::NewUniqueId(state_, customers_, QStringLiteral("CID"));
    TableComponent& t = customers_;
    auto put = [&t](const char* field, const QString& value) {
        SetFieldText(t, QString::fromLatin1(field), value.trimmed());
    };
    const qbsdk::Address bill = c.BillAddress.value_or(qbsdk::Address{});
    const qbsdk::Address ship = c.ShipAddress.value_or(qbsdk::Address{});
    t.append();
    t.setInteger(QStringLiteral("CID"), cid);
    t.setInteger(QStringLiteral("ORGID"), state_.OrganizationId);
    t.setNumber(QStringLiteral("UPDATE"), data::CurrentUpdateStamp(state_.NoDaylightSaving));
    t.setNumber(QStringLiteral("CREATION"), 0);
    for (const char* flag : {"DELETEDX", "S1", "USEALT"})
        t.setBoolean(QString::fromLatin1(flag), false);
    t.setBoolean(QStringLiteral("S3"), true);
    put("LISTID", listId);
    put("FULLNAME", fullName);
    put("NAME", name);
    put("CONTACT1", c.Contact);
    put("CONTACT2", c.AltContact);
    put("FAX", c.Fax);
    put("PHONE1", c.Phone);
    put("PHONE2", c.AltPhone);
    put("EMAIL1", c.Email);
    put("EMAIL2", QString());
    put("ADDR1", bill.Addr2);
    put("ADDR2", bill.Addr3);
    put("CITY", bill.City);
    put("STATE", us_ ? bill.State : bill.Province);
    put("POSTAL", bill.PostalCode);
    put("COUNTRY", bill.Country);
    put("ADDR3", ship.Addr2);
    put("ADDR4", ship.Addr3);
    put("CITY2", ship.City);
    put("STATE2", us_ ? ship.State : ship.Province);
    put("POSTAL2", ship.PostalCode);
    put("COUNTRY2", ship.Country);
    t.post();
    known_.push_back({cid, name.trimmed(), listId, fullName});
}

void ImportCustomersClick(QuickBooksLink& link)
{
    widgets::MessageRequest confirm;
    confirm.text = QStringLiteral("Merge QuickBooks active customers?");
    confirm.caption = QStringLiteral("Costrel Works");
    confirm.icon = MessageIcon::Question;
    confirm.buttons = widgets::MessageButtons::OkCancel;
    confirm.defaultButton = widgets::MessageButton::Cancel;
    if (ShowBox(confirm) != widgets::MessageButton::Ok)
        return;
    data::MainState& state = *link.State;
    data::TEstimateData& d = *link.Data;
    auto finish = [&link] {
        if (link.RefreshMainWindow)
            link.RefreshMainWindow();
    };
    widgets::BusyCursor busy;
    link.mainStatus(0, QStringLiteral("Accessing QuickBooks"));
    link.mainStatus(1, QString());
    QuickBooksSession session(link);
    const SessionOutcome outcome = session.open(state.QuickBooksSettings.CompanyFile);
    if (outcome == SessionOutcome::ConnectFailed || outcome == SessionOutcome::BeginFailed)
        return finish();
    if (outcome != SessionOutcome::Open)
        return;
    const bool us = state.Country == 1;
    std::unique_ptr<qbsdk::MsgSetRequest> request = session.requestSet(1);
    if (!request)
        return finish();
    request->AppendCustomerQueryRq().activeStatus = qbsdk::ActiveStatus::ActiveOnly;
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    if (const qbsdk::Response* response = SendRequests(session.manager(), *request, &answer)) {
        if (ResponseSucceeded(*response, QStringLiteral("No QuickBooks customers were found"))) {
            CustomerMerge merge(state, d.CompanyTable2, us);
            for (const qbsdk::CustomerRet& customer : response->Detail.Customers) {
                const MergeResult result = merge.merge(customer);
                if (result == MergeResult::Added) {
                    link.mainStatus(0, QStringLiteral("Importing "));
                    link.mainStatus(1, merge.lastAddressLine());
                }
            }
            if (d.CompanyTable.isOpen())
                d.CompanyTable.refresh();
            if (link.CustomersMerged)
                link.CustomersMerged();
        }
    }
    session.close();
    finish();
}

} // namespace costrel::quickbooks
