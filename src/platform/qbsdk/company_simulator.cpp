/*
 * Answers requests against the CompanyFile it holds by reference, reading and changing that file
 * in place. execute hands each request to one handler by its variant alternative and stamps the
 * reply with the request's name. A handler returns either a success response carrying copies of
 * the records concerned, or one built by the helpers below: an Error status, or an Info "no match"
 * for empty queries. Each changing handler checks everything before it writes, then stores the
 * record with a new or advanced edit sequence and counts the change, so a refused request leaves
 * the file as it was.
 */
#include "platform/qbsdk/company_simulator.h"

#include "platform/money/cents.h"
#include "platform/os/clock.h"

#include <QDate>

#include <algorithm>

#include <cmath>

namespace costrel::qbsdk {

namespace {

// Builds an Error-severity reply; the detail stays empty, so callers see only the code and
// message.
Response failure(int code, const QString& message)
{
    Response r;
    r.StatusCode = code;
    r.StatusSeverity = QStringLiteral("Error");
    r.StatusMessage = message;
    return r;
}

// Empty query results are reported with Info severity, not Error, so a caller can tell "nothing
// found" from a failure.
Response noMatch()
{
    Response r;
    r.StatusCode = StatusNoMatch;
    r.StatusSeverity = QStringLiteral("Info");
    r.StatusMessage = QStringLiteral("The query found no matching object in the company file.");
    return r;
}

Response notFound(const QString& what)
{
    return failure(
        StatusObjectNotFound,
        QStringLiteral("Object \"%1\" named in the request is not in the company file.").arg(what));
}

// The counter behind new ids would pass what a file may hold: the file would be refused from then on.
Response noIdsLeft()
{
    return failure(StatusSaveFailed,
                   QStringLiteral("Unable to add to the company file: no record ids are left"));
}

Response staleSequence(const QString& sequence)
{
    return failure(StatusEditSequenceStale,
                   QStringLiteral("The edit sequence \"%1\" is out of date: the record was changed since.")
                       .arg(sequence));
}

// The price an item puts on a line when the request names none.
double salesPriceOf(const ItemRet& item)
{
    // Precedence: SalesOrPurchase's Price, then SalesAndPurchase's SalesPrice, then the item's own
    // SalesPrice; a missing price at the chosen level gives 0 without falling through to the next.
    if (const auto& sp = item.ORSalesPurchase.SalesOrPurchase)
        return sp->Price.value_or(0);
    if (const auto& sp = item.ORSalesPurchase.SalesAndPurchase)
        return sp->SalesPrice.value_or(0);
    return item.SalesPrice.value_or(0);
}

QString descriptionOf(const ItemRet& item)
{
    // Same precedence as salesPriceOf; group items use ItemDesc, and anything else with no sales
    // description gives an empty string.
    if (const auto& sp = item.ORSalesPurchase.SalesOrPurchase)
        return sp->Desc;
    if (const auto& sp = item.ORSalesPurchase.SalesAndPurchase)
        return sp->SalesDesc;
    if (item.ortype == ItemKind::Group)
        return item.ItemDesc;
    return item.SalesDesc.value_or(QString());
}

// A line's amount: quantity times rate, raised by the markup percent when there is one, as an exact
// decimal product rounded to cents by the program's one rule.
double lineAmount(const EstimateLineRet& line)
{
    // raised is 1 + markup/100. Example: quantity 3, rate 10, markup 20 gives raised 1.2, rate 12,
    // and ProductCents(3, 12) taken back through FromCents gives 36.
    const double raised =
        money::DecimalSum(1, money::DecimalProduct(line.MarkupRatePercent.value_or(0), 0.01));
    return money::FromCents(money::ProductCents(line.Quantity, money::DecimalProduct(line.Rate, raised)));
}

Response badReference(const QString& what, const QString& id)
{
    return failure(
        StatusInvalidItemReference,
        QStringLiteral("The estimate names %1 \"%2\", which is not in the company file.").arg(what, id));
}

// An empty filter list matches everything; a non-empty one needs the value present and contained,
// so an absent value never passes a non-empty list.
bool listed(const QStringList& list, const std::optional<QString>& value)
{
    return list.isEmpty() || (value && list.contains(*value));
}

} // namespace

Response CompanySimulator::execute(const Request& request)
{
    // Both item query kinds go to itemQuery, the group query repacked into an ItemQueryRq and
    // flagged groupsOnly. The final else takes the one remaining alternative, EstimateModRq.
    Response response = std::visit(
        [this](const auto& rq) -> Response {
            using T = std::decay_t<decltype(rq)>;
            if constexpr (std::is_same_v<T, CustomerQueryRq>)
                return customerQuery(rq);
            else if constexpr (std::is_same_v<T, CustomerAddRq>)
                return customerAdd(rq);
            else if constexpr (std::is_same_v<T, ItemQueryRq>)
                return itemQuery({rq.ListIDList, rq.FullNameList}, false);
            else if constexpr (std::is_same_v<T, ItemGroupQueryRq>)
                return itemQuery({rq.ListIDList, rq.FullNameList}, true);
            else if constexpr (std::is_same_v<T, ItemGroupModRq>)
                return itemGroupMod(rq);
            else if constexpr (std::is_same_v<T, EstimateAddRq>)
                return estimateAdd(rq);
            else
                return estimateMod(rq);
        },
        request);
    // Set after dispatch so failure and no-match replies carry the request name too.
    response.RequestName = RequestName(request);
    return response;
}

CustomerRet CompanySimulator::returned(const CustomerRet& customer) const
{
    CustomerRet out = customer;
    // Only named customers get a FullName, and it comes from the file rather than the stored
    // field.
    if (customer.Name)
        out.FullName = file_.fullNameOf(customer);
    return out;
}

Response CompanySimulator::customerQuery(const CustomerQueryRq& rq)
{
    Response r;
    for (const CustomerRet& c : file_.Customers) {
        if (rq.activeStatus == ActiveStatus::ActiveOnly && !c.IsActive)
            continue;
        if (rq.activeStatus == ActiveStatus::InactiveOnly && c.IsActive)
            continue;
        // Filters run on the returned copy, so FullNameList is matched against the full name
        // computed by the file.
        const CustomerRet out = returned(c);
        if (!listed(rq.ListIDList, out.ListID) || !listed(rq.FullNameList, out.FullName))
            continue;
        r.Detail.Customers.append(out);
    }
    // No customer passing the filters gives noMatch rather than an empty success.
    return r.Detail.Customers.isEmpty() ? noMatch() : r;
}

Response CompanySimulator::customerAdd(const CustomerAddRq& rq)
{
    // A blank or whitespace-only name is refused, but the name is stored untrimmed.
    if (rq.Name.trimmed().isEmpty())
        return failure(StatusRequestFailed, QStringLiteral("A customer needs a name."));
    // A parent id must name an existing customer; no parent means a top-level customer.
    if (rq.ParentListID && !file_.customerByListId(*rq.ParentListID))
        return notFound(*rq.ParentListID);
    // Names are unique among the children of one parent, whatever their case.
    for (const CustomerRet& c : file_.Customers)
        if (c.ParentListID == rq.ParentListID && c.Name && c.Name->compare(rq.Name, Qt::CaseInsensitive) == 0)
            return failure(StatusNameInUse,
                           QStringLiteral("The name \"%1\" is already in use in this list.").arg(rq.Name));
    // Checked before NewListId draws an id, so a refusal takes no id from the counter.
    if (file_.NextId >= MaxNextId)
        return noIdsLeft();
    CustomerRet c;
    c.ListID = file_.NewListId();
    // An empty previous sequence asks for a first edit sequence.
    c.EditSequence = CompanyFile::NextEditSequence(QString());
    c.Name = rq.Name;
    c.ParentListID = rq.ParentListID;
    c.CompanyName = rq.CompanyName;
    c.Contact = rq.Contact;
    c.AltContact = rq.AltContact;
    c.Phone = rq.Phone;
    c.AltPhone = rq.AltPhone;
    c.Fax = rq.Fax;
    c.Email = rq.Email;
    c.BillAddress = rq.BillAddress;
    c.ShipAddress = rq.ShipAddress;
    file_.Customers.append(c);
    // Counted only once the customer is stored; refused requests never reach here.
    ++changes_;
    Response r;
    r.Detail.Customers.append(returned(c));
    return r;
}

Response CompanySimulator::itemQuery(const ItemQueryRq& rq, bool groupsOnly)
{
    Response r;
    for (const ItemRet& item : file_.Items) {
        if (groupsOnly && item.ortype != ItemKind::Group)
            continue;
        // FullNameList is compared with the item's Name here, not with a computed full name.
        if (!listed(rq.ListIDList, item.ListID) || !listed(rq.FullNameList, item.Name))
            continue;
        r.Detail.Items.append(returned(item));
    }
    return r.Detail.Items.isEmpty() ? noMatch() : r;
}

ItemRet CompanySimulator::returned(const ItemRet& item) const
{
    ItemRet out = item;
    // Appends one entry per line in line order; a line with no item id, or whose item is not in
    // the file, gets nullopt.
    for (const ItemLine& line : out.Lines) {
        const ItemRet* member = line.ItemListID ? file_.itemByListId(*line.ItemListID) : nullptr;
        out.LineItemFullNames.append(member ? member->Name : std::nullopt);
    }
    return out;
}

std::optional<Response> CompanySimulator::checkTaxCodes(const std::optional<QString>& salesTaxCode,
                                                        const std::optional<QString>& taxCode) const
{
    // The sales tax code name is checked before the tax code name, so the first unknown one is
    // reported.
    for (const std::optional<QString>* name : {&salesTaxCode, &taxCode}) {
        // An absent or empty name is not a reference and is skipped.
        if (!*name || (*name)->isEmpty())
            continue;
        // Names must match exactly, case included.
        const bool known = std::any_of(file_.SalesTaxCodes.begin(), file_.SalesTaxCodes.end(),
                                       [&](const SalesTaxCodeRet& c) { return c.Name == **name; });
        if (!known)
            return badReference(QStringLiteral("the tax code"), **name);
    }
    return std::nullopt;
}

Response CompanySimulator::itemGroupMod(const ItemGroupModRq& rq)
{
    ItemRet* group = file_.itemByListId(rq.ListID);
    // An item that exists but is not a group is reported as not found.
    if (!group || group->ortype != ItemKind::Group)
        return notFound(rq.ListID);
    // A group with no edit sequence matches only an empty one in the request.
    if (group->EditSequence.value_or(QString()) != rq.EditSequence)
        return staleSequence(rq.EditSequence);
    // All new lines are checked before anything is written, so a bad line leaves the group
    // unchanged.
    if (rq.Lines)
        for (const ItemLine& line : *rq.Lines)
            if (!line.ItemListID || !file_.itemByListId(*line.ItemListID))
                return failure(
                    StatusInvalidItemReference,
                    QStringLiteral("The group line names item \"%1\", which is not in the company file.")
                        .arg(line.ItemListID.value_or(QString())));
    if (rq.Name)
        group->Name = rq.Name;
    if (rq.ItemDesc)
        group->ItemDesc = *rq.ItemDesc;
    if (rq.Lines)
        group->Lines = *rq.Lines;
    group->EditSequence = CompanyFile::NextEditSequence(group->EditSequence.value_or(QString()));
    ++changes_;
    Response r;
    r.Detail.Items.append(returned(*group));
    return r;
}

Response CompanySimulator::estimateAdd(const EstimateAddRq& rq)
{
    // A list id, when given, decides the customer and the full name is ignored.
    CustomerRet* customer = !rq.CustomerListID.isEmpty() ? file_.customerByListId(rq.CustomerListID)
                                                         : file_.customerByFullName(rq.CustomerFullName);
    if (!customer)
        return notFound(!rq.CustomerListID.isEmpty() ? rq.CustomerListID : rq.CustomerFullName);
    auto badItem = [](const QString& id) {
        return failure(
            StatusInvalidItemReference,
            QStringLiteral("The estimate line names item \"%1\", which is not in the company file.").arg(id));
    };
    if (!rq.ItemSalesTaxListID.isEmpty()) {
        const ItemRet* tax = file_.itemByListId(rq.ItemSalesTaxListID);
        // Only sales tax items and sales tax groups may be named as the estimate's tax item.
        if (!tax || (tax->ortype != ItemKind::SalesTax && tax->ortype != ItemKind::SalesTaxGroup))
            return badReference(QStringLiteral("the sales tax item"), rq.ItemSalesTaxListID);
    }
    EstimateRet e;
    e.CustomerListID = customer->ListID.value_or(QString());
    // With no date given, today's date is used in ISO form (YYYY-MM-DD).
    e.TxnDate = rq.TxnDate.isEmpty() ? os::currentDateTime().date().toString(Qt::ISODate) : rq.TxnDate;
    e.RefNumber = rq.RefNumber;
    e.Memo = rq.Memo;
    e.ItemSalesTaxListID = rq.ItemSalesTaxListID;
    // Lines are built into a copy of the counter, so a refused estimate takes no ids.
    CompanyFile ids = file_;
    auto line = [&](const ItemRet& item, const QString& desc, double quantity, std::optional<double> rate,
                    std::optional<double> amount) {
        EstimateLineRet out;
        out.TxnLineID = ids.NewTxnLineId();
        out.ItemListID = item.ListID.value_or(QString());
        out.ItemFullName = item.Name.value_or(QString());
        // Missing description, rate or amount fall back to the item's description, the item's
        // sales price and the computed amount.
        out.Desc = desc.isEmpty() ? descriptionOf(item) : desc;
        out.Quantity = quantity;
        out.Rate = rate.value_or(salesPriceOf(item));
        out.Amount = amount.value_or(lineAmount(out));
        return out;
    };
    for (const auto& entry : rq.Lines) {
        if (const auto* add = std::get_if<EstimateLineAdd>(&entry)) {
            const ItemRet* item = file_.itemByListId(add->ItemListID);
            // Plain lines may not name a group; groups must come as group lines.
            if (!item || item->ortype == ItemKind::Group)
                return badItem(add->ItemListID);
            if (!add->SalesTaxCodeListID.isEmpty() && !file_.taxCodeByListId(add->SalesTaxCodeListID))
                return badReference(QStringLiteral("the tax code"), add->SalesTaxCodeListID);
            if (auto refused = checkTaxCodes(add->SalesTaxCodeFullName, add->TaxCodeFullName))
                return *refused;
            // Built with no amount so the markup can be set first; the amount is then worked out
            // again with the markup included.
            EstimateLineRet out = line(*item, add->Desc, add->Quantity.value_or(1), add->Rate, std::nullopt);
            out.MarkupRatePercent = add->MarkupRatePercent;
            out.Amount = add->Amount.value_or(lineAmount(out));
            out.SalesTaxCodeListID = add->SalesTaxCodeListID;
            out.SalesTaxCodeName = add->SalesTaxCodeFullName;
            out.TaxCodeName = add->TaxCodeFullName;
            e.Lines.append(out);
            continue;
        }
        const auto& add = std::get<EstimateGroupLineAdd>(entry);
        const ItemRet* group = file_.itemByListId(add.ItemGroupListID);
        if (!group || group->ortype != ItemKind::Group)
            return badItem(add.ItemGroupListID);
        EstimateGroupLineRet g;
        // The group line takes its id before its members, so ids run group, then each member in
        // order.
        g.TxnLineID = ids.NewTxnLineId();
        g.ItemGroupListID = add.ItemGroupListID;
        g.Desc = group->ItemDesc;
        g.Quantity = add.Quantity.value_or(1);
        // The group expands into its items' lines, each with a line id of its own.
        for (const ItemLine& member : group->Lines) {
            const ItemRet* item = member.ItemListID ? file_.itemByListId(*member.ItemListID) : nullptr;
            if (!item)
                return badItem(member.ItemListID.value_or(QString()));
            // Member quantity is the group's times the member's: group quantity 2 and member
            // quantity 3 give 6. Members always use the item's own rate and description.
            g.Lines.append(
                line(*item, QString(), g.Quantity * member.Quantity.value_or(1), std::nullopt, std::nullopt));
        }
        e.GroupLines.append(g);
    }
    // The estimate's TxnID comes from the same copied counter, after all line ids.
    e.TxnID = ids.NewListId();
    // The check comes after every id is drawn from the copy, so a refusal leaves file_.NextId
    // untouched.
    if (ids.NextId > MaxNextId)
        return noIdsLeft();
    e.EditSequence = CompanyFile::NextEditSequence(QString());
    // Only the counter is taken back from the copy; the estimate is appended to the real file.
    file_.NextId = ids.NextId;
    file_.Estimates.append(e);
    ++changes_;
    Response r;
    r.Detail.Estimate = e;
    return r;
}

std::optional<Response> CompanySimulator::applyLineMod(const EstimateLineMod& mod,
                                                       EstimateLineRet& line) const
{
    if (mod.ItemListID) {
        const ItemRet* item = file_.itemByListId(*mod.ItemListID);
        // A changed item must exist and must not be a group; the item is checked before the tax
        // codes.
        if (!item || item->ortype == ItemKind::Group)
            return badReference(QStringLiteral("the item"), *mod.ItemListID);
        line.ItemListID = *mod.ItemListID;
        line.ItemFullName = item->Name.value_or(QString());
    }
    if (auto refused = checkTaxCodes(mod.SalesTaxCodeFullName, mod.TaxCodeFullName))
        return refused;
    if (mod.Desc)
        line.Desc = *mod.Desc;
    if (mod.Quantity)
        line.Quantity = *mod.Quantity;
    if (mod.Rate)
        line.Rate = *mod.Rate;
    // Markup can be set but not cleared, since an absent value leaves the old one.
    if (mod.MarkupRatePercent)
        line.MarkupRatePercent = mod.MarkupRatePercent;
    if (mod.SalesTaxCodeFullName)
        line.SalesTaxCodeName = *mod.SalesTaxCodeFullName;
    if (mod.TaxCodeFullName)
        line.TaxCodeName = *mod.TaxCodeFullName;
    // Without an explicit amount the line's amount is worked out again from its updated fields, so
    // any change without Amount replaces an amount that was given earlier.
    line.Amount = mod.Amount.value_or(lineAmount(line));
    return std::nullopt;
}

Response CompanySimulator::estimateMod(const EstimateModRq& rq)
{
    EstimateRet* e = file_.estimateByTxnId(rq.TxnID);
    if (!e)
        return notFound(rq.TxnID);
    // The edit sequence must equal the stored one exactly, or the change is refused as stale.
    if (e->EditSequence != rq.EditSequence)
        return staleSequence(rq.EditSequence);
    // All changes go to this copy; any refusal returns before it replaces the stored estimate, so
    // a partly applied request changes nothing.
    EstimateRet changed = *e;
    // Plain lines are searched first, then the lines inside group lines, so top-level changes can
    // also reach group members by id.
    auto findLine = [&changed](const QString& id) -> EstimateLineRet* {
        for (EstimateLineRet& l : changed.Lines)
            if (l.TxnLineID == id)
                return &l;
        for (EstimateGroupLineRet& g : changed.GroupLines)
            for (EstimateLineRet& l : g.Lines)
                if (l.TxnLineID == id)
                    return &l;
        return nullptr;
    };
    for (const EstimateLineMod& mod : rq.Lines) {
        EstimateLineRet* l = findLine(mod.TxnLineID);
        if (!l)
            return notFound(mod.TxnLineID);
        if (auto refused = applyLineMod(mod, *l))
            return *refused;
    }
    // Group changes search only the lines of the named group line.
    for (const EstimateLineGroupMod& groupMod : rq.GroupLines) {
        auto group =
            std::find_if(changed.GroupLines.begin(), changed.GroupLines.end(),
                         [&](const EstimateGroupLineRet& g) { return g.TxnLineID == groupMod.TxnLineID; });
        if (group == changed.GroupLines.end())
            return notFound(groupMod.TxnLineID);
        // Lines of the group that the change does not name stay as they are.
        for (const EstimateLineMod& mod : groupMod.Lines) {
            auto l = std::find_if(group->Lines.begin(), group->Lines.end(),
                                  [&](const EstimateLineRet& x) { return x.TxnLineID == mod.TxnLineID; });
            if (l == group->Lines.end())
                return notFound(mod.TxnLineID);
            if (auto refused = applyLineMod(mod, *l))
                return *refused;
        }
    }
    if (rq.Memo)
        changed.Memo = *rq.Memo;
    // The new sequence is derived from the stored estimate's sequence, not the copy's.
    changed.EditSequence = CompanyFile::NextEditSequence(e->EditSequence);
    *e = changed;
    ++changes_;
    Response r;
    r.Detail.Estimate = changed;
    return r;
}

QString RequestName(const Request& request)
{
    // Indexed by the variant's alternative, so this order must follow Request's alternatives and
    // gain an entry for each one added.
    static const char* const names[] = {"CustomerQuery", "CustomerAdd", "ItemQuery",  "ItemGroupQuery",
                                        "ItemGroupMod",  "EstimateAdd", "EstimateMod"};
    return QString::fromLatin1(names[request.index()]);
}

} // namespace costrel::qbsdk
