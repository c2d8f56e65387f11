/*
 * Merges QuickBooks active customers into the customer table. The CustomerMerge constructor reads
 * every live record once into known_. It counts them by a key made of ListID and full name, and
 * indexes those without a ListID by name. For each top-level QuickBooks customer, merge skips one
 * that is already linked. Otherwise it links the first unlinked record of the same name, writing
 * LISTID, FULLNAME, S3 and UPDATE, or else appends a new record from the customer's fields.
 * ImportCustomersClick asks for confirmation and opens a session under a LongWork with a Cancel
 * button. It then queries active customers and hands them to MergeCustomers, which reports
 * progress per customer.
 */
#include "quickbooks/customer_merge.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/table.h"
#include "platform/widgets/long_work.h"
#include "quickbooks/box.h"
#include "quickbooks/field_text.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

using dataset::TableComponent;
using widgets::MessageIcon;

CustomerMerge::CustomerMerge(data::MainState& state, TableComponent& customers, bool usCompanyFile,
                             const exchange::ImportTarget::Reading& reading)
    : state_(state), target_(state, customers, nullptr, "CID", reading), us_(usCompanyFile)
{
    dbf::Table& file = target_.row();
    const int cid = file.field("CID"), name = file.field("NAME"), listId = file.field("LISTID"),
              fullName = file.field("FULLNAME"), deleted = file.field("DELETEDX");
    const std::vector<int> wanted{cid, name, listId, fullName, deleted};
    std::vector<dbf::FieldValue> v;
    const int count = file.recordCount();
    for (int recno = 1; recno <= count; ++recno) {
        // Progress is reported every 1024th record and its answer is ignored, so the scan always
        // reads the whole table.
        if (reading && recno % 1024 == 0)
            reading(recno, count); // runs to its end: no customer is merged yet
        file.read(recno);
        file.readValues(wanted, v);
        // Deleted records and those with DELETEDX true are not remembered, so they are never
        // linked and never count as linked.
        if (file.isDeleted() || v[4].boolean)
            continue;
        remember({recno, v[0].integer, v[1].text, v[2].text, v[3].text});
    }
}

void CustomerMerge::finish(const exchange::ImportTarget::Reading& progress)
{
    target_.finish(progress);
    // What the merge knows of a large table takes a while to free, too.
    if (progress && known_.size() >= 65536)
        exchange::RunBeside(progress, [this] {
            known_ = {};
            linked_ = {};
            unlinkedByName_ = {};
        });
}

namespace {

QString linkKey(const QString& listId, const QString& fullName)
{
    // Example: ListID "L1" and full name "Acme" give "L1\nAcme". linked_ counts the records that
    // share a key, so two records with the same identity count 2.
    return listId + u'\n' + fullName;
}

} // namespace

void CustomerMerge::remember(Known known)
{
    const int index = static_cast<int>(known_.size());
    ++linked_[linkKey(known.listId, known.fullName)];
    // Only records with an empty ListID can be linked by name; their indexes into known_ are kept
    // in table order.
    if (known.listId.isEmpty())
        unlinkedByName_[known.name].append(index);
    known_.push_back(std::move(known));
}

void CustomerMerge::setText(const char* field, const QString& text)
{
    dbf::Table& file = target_.row();
    const int index = file.field(field);
    file.setText(index, CutToField(text, file.fields().at(static_cast<size_t>(index)).width));
}

MergeResult CustomerMerge::merge(const qbsdk::CustomerRet& customer)
{
    const QString listId = customer.ListID.value_or(QString()).trimmed();
    const QString fullName = customer.FullName.value_or(QString()).trimmed();
    // A customer with a parent, such as a job, is never merged.
    if (customer.ParentListID)
        return MergeResult::Skipped;
    if (linked_.contains(linkKey(listId, fullName)))
        return MergeResult::AlreadyLinked;
    const QString name = customer.Name.value_or(QString());
    // Only a customer without a link takes one: a linked customer of the same name keeps its own.
    const auto unlinked = unlinkedByName_.find(name);
    if (unlinked != unlinkedByName_.end()) {
        // takeFirst uses up the earliest unlinked record of that name. Two QuickBooks customers
        // named "Acme" therefore link two different records, and a third "Acme" is added as a new
        // record.
        Known& k = known_[static_cast<size_t>(unlinked->takeFirst())];
        if (unlinked->isEmpty())
            unlinkedByName_.erase(unlinked);
        dbf::Table& file = target_.row();
        file.read(k.recno);
        file.setBoolean("S3", true);
        setText("LISTID", listId);
        setText("FULLNAME", fullName);
        file.setNumber("UPDATE", data::CurrentUpdateStamp(state_.NoDaylightSaving));
        file.write();
        // The old key's count drops, and the key is removed at zero; the new key is then counted,
        // so a later customer with this identity is AlreadyLinked.
        const auto before = linked_.find(linkKey(k.listId, k.fullName));
        if (before != linked_.end() && --*before == 0)
            linked_.erase(before);
        k.listId = listId;
        k.fullName = fullName;
        ++linked_[linkKey(listId, fullName)];
        return MergeResult::Linked;
    }
    // Kept only from customers that reach this point with a non-empty billing Addr1;
    // MergeCustomers shows it in the status line after an addition.
    if (customer.BillAddress && !customer.BillAddress->Addr1.isEmpty())
        lastAddressLine_ = customer.BillAddress->Addr1;
    // A customer without a name is skipped, though its address line may already have been kept.
    if (name.isEmpty())
        return MergeResult::Skipped;
    add(customer, listId, fullName, name);
    return MergeResult::Added;
}

void CustomerMerge::add(const qbsdk::CustomerRet& c, const QString& listId, const QString& fullName,
                        const QString& name)
{
    dbf::Table& t = target_.row();
    auto put = [this](const char* field, const QString& value) { setText(field, value.trimmed()); };
    const qbsdk::Address bill = c.BillAddress.value_or(qbsdk::Address{});
    const qbsdk::Address ship = c.ShipAddress.value_or(qbsdk::Address{});
    // A new id, the organisation, CREATION 0, UPDATE now and DELETEDX false.
    target_.openNewRow();
    for (const char* flag : {"S1", "USEALT"})
        t.setBoolean(flag, false);
    t.setBoolean("S3", true);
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
    // QuickBooks Addr1 holds the name, as the customer addition writes it, so Addr2 and Addr3 fill
    // ADDR1 and ADDR2. State or Province is chosen by us_.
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
    // The id is read before postRow, while the new row is still current.
    const std::int64_t cid = target_.currentId();
    target_.postRow();
    // The new record is taken to be the last one. When its ListID is empty, it joins the unlinked
    // records of its name and can be linked by a later customer in the same merge.
    remember({t.recordCount(), cid, name.trimmed(), listId, fullName});
}

bool MergeCustomers(QuickBooksLink& link, TableComponent& customers, bool usCompanyFile,
                    const QList<qbsdk::CustomerRet>& list, const MergeProgress& progress)
{
    const qint64 total = list.size();
    CustomerMerge merge(*link.State, customers, usCompanyFile, exchange::HoldingProgress(progress, 0, total));
    qint64 done = 0;
    bool completed = true;
    for (const qbsdk::CustomerRet& customer : list) {
        if (merge.merge(customer) == MergeResult::Added) {
            link.mainStatus(0, QStringLiteral("Importing "));
            link.mainStatus(1, merge.lastAddressLine());
        }
        // When progress gives false the loop stops; customers merged so far stay written, and the
        // result is false.
        if (progress && !progress(++done, total)) {
            completed = false;
            break;
        }
    }
    // finish runs after a stop as well, so the target is always finished.
    merge.finish(exchange::HoldingProgress(progress, done, total));
    return completed;
}

void ImportCustomersClick(QuickBooksLink& link, QAbstractButton* cancel)
{
    widgets::MessageRequest confirm;
    confirm.text = QStringLiteral("Merge QuickBooks active customers?");
    confirm.caption = QStringLiteral("Costrel Works");
    confirm.icon = MessageIcon::Question;
    confirm.buttons = widgets::MessageButtons::OkCancel;
    confirm.defaultButton = widgets::MessageButton::Cancel;
    // Cancel is the default; only OK goes on.
    if (ShowBox(confirm) != widgets::MessageButton::Ok)
        return;
    data::MainState& state = *link.State;
    data::TEstimateData& d = *link.Data;
    auto finish = [&link] {
        if (link.RefreshMainWindow)
            link.RefreshMainWindow();
    };
    // A large company file takes seconds to open and to merge: the window paints the status texts
    // meanwhile and ignores input but the Cancel button.
    widgets::LongWorkOptions options;
    options.cancelButton = cancel;
    widgets::LongWork work(options);
    link.mainStatus(0, QStringLiteral("Accessing QuickBooks"));
    link.mainStatus(1, QString());
    work.pump();
    QuickBooksSession session(link);
    session.manager().setProgress(work.progress());
    const SessionOutcome outcome = session.open(state.QuickBooksSettings.CompanyFile);
    // A failure to connect or to begin still refreshes the main window; any other outcome that is
    // not Open returns without a refresh.
    if (outcome == SessionOutcome::ConnectFailed || outcome == SessionOutcome::BeginFailed)
        return finish();
    if (outcome != SessionOutcome::Open)
        return;
    // us chooses State over Province for the records that are added.
    const bool us = state.Country == 1;
    std::unique_ptr<qbsdk::MsgSetRequest> request = session.requestSet(1);
    if (!request)
        return finish();
    request->AppendCustomerQueryRq().activeStatus = qbsdk::ActiveStatus::ActiveOnly;
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response =
        work.cancelled() ? nullptr : SendRequests(session.manager(), *request, &answer);
    if (response) {
        if (ResponseSucceeded(*response, QStringLiteral("No QuickBooks customers were found"))) {
            // The merge writes through CompanyTable2; CompanyTable is refreshed afterwards when it
            // is open.
            MergeCustomers(link, d.CompanyTable2, us, response->Detail.Customers, work.progress());
            if (d.CompanyTable.isOpen())
                d.CompanyTable.refresh();
            if (link.CustomersMerged)
                link.CustomersMerged();
        }
    }
    session.manager().ReleaseResponse(std::move(answer));
    session.close();
    finish();
}

} // namespace costrel::quickbooks
