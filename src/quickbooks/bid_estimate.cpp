// The bid as one QuickBooks estimate: its customer, memo, date, sales tax item and lines, or in
// group mode the one group line whose group covers every cost line; the add and its answer.
#include "quickbooks/estimate_send.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/update_stamp.h"
#include "platform/money/cents.h"
#include "platform/qbsdk/session_manager.h"
#include "quickbooks/customer_list.h"
#include "quickbooks/estimate_lines.h"
#include "quickbooks/estimate_tax.h"
#include "quickbooks/field_text.h"
#include "quickbooks/line_amounts.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

namespace {

// This caption is used by every box about a missing item, group or tax item.
const QString Advisory = QStringLiteral("QuickBooks advisory");

// Sums are kept in whole cents; prices, quantities and rates are the fields' exact decimals. Each
// cost line and commission carries its amount in the bid (EstimateLineAmounts) over its rate, so
// the company file takes the bid's cents instead of rounding the line its own way.

// The markup percentage of a markup item (its PRICE is a fraction).
double percentOf(double fraction)
{
    // 0.025 gives 2.5.
    return money::DecimalProduct(fraction, 100);
}

// A percentage as its shortest writing at four decimals: 5, 2.5, 12.345.
QString percentText(double percent)
{
    // 12.3450 becomes "12.345" and 5.0000 becomes "5": trailing zeros go first, then a bare point.
    QString text = QString::number(RoundToFourDecimals(percent), 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text.trimmed();
}

} // namespace

struct EstimateSend::Totals {
    EstimateTaxes taxes;
    bool exempt = false; // a markup exempts general and freight items
    bool commission = false;
};

// A manually picked customer is used as picked. Otherwise the company record's LISTID is checked
// against QuickBooks, and a customer that is not found is added. On success listId and fullName
// are both non-empty.
bool EstimateSend::findCustomer(QString& listId, QString& fullName, QString& displayName)
{
    bool found = false;
    if (in_.manualCustomer) {
        if (in_.selected >= 0) {
            listId = in_.selectedListId;
            fullName = displayName = in_.selectedFullName;
            found = true;
        }
    } else {
        const dataset::TableComponent& customers = link_.Data->CompanyTable;
        displayName = customers.text(QStringLiteral("NAME"));
        listId = customers.text(QStringLiteral("LISTID"));
        fullName = customers.text(QStringLiteral("FULLNAME"));
        // A record without a ListID names no QuickBooks customer; no need to ask.
        QuickBooksCustomerList lookUp(link_);
        found = !listId.isEmpty() && lookUp.QueryQuickBooksCustomers(in_.countryCode, listId, true, manager_);
    }
    // These are cleared on every call, before the outcome is known, so a send that fails later
    // leaves no earlier estimate's IDs or group lines behind.
    EstimateTxnId.clear();
    EstimateEditSequence.clear();
    GroupLineTxnLineId.clear();
    Groups = {};
    if (found) {
        status(QStringLiteral("Found existing customer"));
        if (listId.isEmpty() || fullName.isEmpty()) {
            fail(QStringLiteral("the QuickBooks customer has no ListID or full name"));
            return false;
        }
        return true;
    }
    status(QStringLiteral("About to add customer"));
    // AddQuickBooksCustomer fills listId and fullName through its references, and both must come
    // back non-empty.
    if (!AddQuickBooksCustomer(listId, fullName) || listId.isEmpty() || fullName.isEmpty()) {
        status(QStringLiteral("Failed to add customer"));
        fail(QStringLiteral("Failed to add customer"));
        return false;
    }
    displayName = fullName;
    return true;
}

void EstimateSend::addMarkup(const bids::BidOtherItem& item, Totals& totals)
{
    // One exempting markup is enough, and the flag is never cleared within a send.
    totals.exempt |= item.opiggy;
    const double percent = percentOf(item.price);
    // otaxi 0 marks up both kinds, 2 only materials and 1 only labor. Markup items of 0.1 (otaxi
    // 0) and 0.05 (otaxi 2) give 15 on materials and 10 on labor.
    if (item.otaxi == 0 || item.otaxi == 2)
        MaterialMarkupPercent += percent;
    if (item.otaxi == 0 || item.otaxi == 1)
        LaborMarkupPercent += percent;
}

double EstimateSend::markupOf(const bids::BidOtherItem& item, const Totals& totals) const
{
    // Only other items lose their markup when exempt; section lines always carry the summed
    // percentages.
    if (totals.exempt)
        return 0;
    return item.labor ? LaborMarkupPercent : MaterialMarkupPercent;
}

void EstimateSend::markupAndTaxPass(const BidFigures& bid, Totals& totals)
{
    // The taxes are counted from the bid's other items.
    totals.taxes = CountEstimateTaxes(bid.others, us_);
    Taxes = totals.taxes.state;
    // The percentages are zeroed before summing, because this pass runs in chooseGroup and again
    // in SendBidAsEstimate.
    MaterialMarkupPercent = LaborMarkupPercent = 0;
    for (const bids::BidOtherItem& item : bid.others)
        if (item.type == 3)
            addMarkup(item, totals);
}

money::Cents EstimateSend::taxAllowance(const BidFigures& bid, const LineAmounts& amounts,
                                        const Totals& totals) const
{
    // The lines that can bear tax, with the codes they are sent with; commissions never do.
    std::vector<TaxedLine> lines;
    auto line = [&](money::Cents amount, bool labor, bool notTaxable) {
        lines.push_back({amount, LineTaxCode(Taxes, us_, labor, notTaxable)});
    };
    for (std::size_t i = 0; i < bid.sections.size(); ++i) {
        const SectionSum& s = bid.sections[i];
        if (s.material != 0)
            line(amounts.sectionMaterial[i], false, s.materialTaxable == 0.0);
        if (s.labor != 0)
            line(amounts.sectionLabor[i], true, s.laborTaxable == 0.0);
    }
    for (std::size_t i = 0; i < bid.others.size(); ++i) {
        const bids::BidOtherItem& item = bid.others[i];
        if (item.type == 0 || item.type == 1)
            line(amounts.others[i], item.labor, item.untax);
    }
    // The allowance is the bid's tax less what the company file would compute on those lines. A
    // bid tax of 1000 cents against 998 gives an allowance of 2 cents; 0 sends no allowance line.
    return money::AddCents(amounts.taxes, -CompanyFileTax(lines, us_, totals.taxes.rates));
}

void EstimateSend::writeCostLines(const BidFigures& bid, Totals& totals, int& rows)
{
    // The scratch table is opened on first use; closing the database closes it.
    dataset::TableComponent& items = link_.Data->CWItemsTable;
    // The table is refreshed and emptied before the rows are written.
    if (!items.isOpen())
        items.open();
    items.refresh();
    const std::vector<int> old = items.visibleRecords();
    if (!old.empty())
        items.deleteRecords(old);
    rowAmounts_.clear();
    // Each row keeps the bid's own cents for its line.
    const LineAmounts amounts = EstimateLineAmounts(bid, link_.State->Country);
    auto row = [&](const QString& desc, bool notTaxable, double taxable, bool labor, double qty,
                   double amount, double markup, money::Cents total) {
        AppendItemRow(items, desc, notTaxable, taxable, labor, qty, amount, markup);
        // The amount is keyed by the record that is current right after the append.
        rowAmounts_[items.recNo()] = money::FromCents(total);
        ++rows;
    };
    for (std::size_t i = 0; i < bid.sections.size(); ++i) {
        const SectionSum& s = bid.sections[i];
        if (s.labor != 0)
            row(s.desc, false, s.laborTaxable, true, 1, s.labor, LaborMarkupPercent, amounts.sectionLabor[i]);
        if (s.material != 0)
            row(s.desc, false, s.materialTaxable, false, 1, s.material, MaterialMarkupPercent,
                amounts.sectionMaterial[i]);
    }
    for (std::size_t i = 0; i < bid.others.size(); ++i) {
        const bids::BidOtherItem& item = bid.others[i];
        if (item.type != 0 && item.type != 1)
            continue;
        row(item.desc, item.untax, 1, item.labor, item.quantity, item.price, markupOf(item, totals),
            amounts.others[i]);
    }
    // The allowance row is written only when non-zero, and it is untaxed.
    if (const money::Cents allowance = taxAllowance(bid, amounts, totals); allowance != 0)
        row(QStringLiteral("taxallowance"), true, 0, false, 1, money::FromCents(allowance), 0, allowance);
    // totals.commission is set by chooseGroup before this call.
    if (!totals.commission)
        return;
    for (std::size_t i = 0; i < bid.others.size(); ++i) {
        const bids::BidOtherItem& item = bid.others[i];
        if (item.type != 4)
            continue;
        const double commission = money::FromCents(amounts.others[i]);
        row(item.desc, true, 0, true, 1, commission, 0, amounts.others[i]);
    }
}

bool EstimateSend::chooseGroup(const BidFigures& bid, Totals& totals)
{
    // The rows carry the tax codes and the allowance that the estimate's group lines will get.
    markupAndTaxPass(bid, totals);
    for (const bids::BidOtherItem& item : bid.others)
        totals.commission |= item.type == 4;
    int rows = 0;
    writeCostLines(bid, totals, rows);
    // With an empty list ID the call returns the number of groups; with a group's list ID it
    // returns that group's line count.
    const int groups = LoadQuickBooksGroups(rows, QString());
    if (groups < 1) {
        box(QStringLiteral("No group items found with enough line items for this estimate"), Advisory);
        return false;
    }
    int chosen = -1;
    QString lastName;
    // The first group that has at least as many lines as rows, and that MatchGroupToItems accepts,
    // is chosen. The line lists are emptied before each group is loaded.
    for (int j = 0; j < groups && chosen < 0; ++j) {
        Groups.LineListIds.clear();
        Groups.LineNames.clear();
        lastName = Groups.GroupNames.value(j);
        const int lines = LoadQuickBooksGroups(rows, Groups.GroupListIds.value(j));
        if (lines >= rows && MatchGroupToItems(j, lines, rows))
            chosen = j;
    }
    if (chosen < 0) {
        // lastName is the last group tried.
        ReportUnmatchedItems(lastName);
        return false;
    }
    ChosenGroupName = Groups.GroupNames.value(chosen);
    ChosenGroupListId = Groups.GroupListIds.value(chosen);
    ChosenGroupEditSequence = Groups.GroupEditSequences.value(chosen);
    ChosenGroupDescription = Groups.GroupDescriptions.value(chosen);
    // The chosen group's description is rewritten to name this bid, using the edit sequence just
    // loaded.
    if (!ModifyGroupItem(in_.BidDescription + QStringLiteral(", per bid ") + in_.BidNumberText,
                         ChosenGroupEditSequence, ChosenGroupListId)) {
        box(QStringLiteral("Group item ") + ChosenGroupName + QStringLiteral(" could not be modified"),
            Advisory);
        return false;
    }
    groupChanged_ = true;
    // Groups is emptied so that readAnswer fills the line lists from the estimate alone.
    Groups = {};
    return true;
}

bool EstimateSend::addLines(const BidFigures& bid, Totals& totals, qbsdk::EstimateAddRq& add)
{
    const LineAmounts amounts = EstimateLineAmounts(bid, link_.State->Country);
    // All four adds run even after one fails, so every missing item gets its box. addOtherLines
    // must run before commissionsFound is computed, because it sets totals.commission.
    const bool sectionsFound = addSectionLines(bid, amounts, add);
    const bool othersFound = addOtherLines(bid, amounts, totals, add);
    const bool allowanceFound = addTaxAllowanceLine(taxAllowance(bid, amounts, totals), add);
    const bool commissionsFound = !totals.commission || addCommissionLines(bid, amounts, add);
    return sectionsFound && othersFound && allowanceFound && commissionsFound;
}

bool EstimateSend::addSectionLines(const BidFigures& bid, const LineAmounts& amounts,
                                   qbsdk::EstimateAddRq& add)
{
    const QuickBooksItemLists& lists = link_.ItemLists;
    // Both finders receive the ignored-prefix setting.
    const int k = ignoredPrefix_;
    bool found = true;
    for (std::size_t i = 0; i < bid.sections.size(); ++i) {
        const SectionSum& s = bid.sections[i];
        // A section of credits goes as its negative amount, which the company file takes on the
        // section's own item; only a section amount of 0 sends no line.
        if (s.material != 0) {
            const QString id = lists.FindMaterialItem(s.desc, k);
            if (!id.isEmpty())
                AddMaterialLine(Taxes, us_,
                                {id, s.desc + QStringLiteral(" material"), s.materialTaxable, false, 1,
                                 s.material, MaterialMarkupPercent, amounts.sectionMaterial[i]},
                                add);
            else {
                box(QStringLiteral("No QB non-service item match for ") + s.desc, Advisory);
                found = false;
            }
        }
        if (s.labor != 0) {
            const QString id = lists.FindLaborItem(s.desc, k);
            if (!id.isEmpty())
                AddLaborLine(Taxes, us_,
                             {id, s.desc + QStringLiteral(" labor"), s.laborTaxable, false, 1, s.labor,
                              LaborMarkupPercent, amounts.sectionLabor[i]},
                             add);
            else {
                box(QStringLiteral("No QB service item match for ") + s.desc, Advisory);
                found = false;
            }
        }
        // The first section with a missing item ends the loop after both of its halves are
        // checked; later sections are not tried.
        if (!found)
            break;
    }
    return found;
}

bool EstimateSend::addOtherLines(const BidFigures& bid, const LineAmounts& amounts, Totals& totals,
                                 qbsdk::EstimateAddRq& add)
{
    bool found = true;
    for (std::size_t i = 0; i < bid.others.size(); ++i) {
        const bids::BidOtherItem& item = bid.others[i];
        if (item.type == 4)
            totals.commission = true;
        if (item.type != 0 && item.type != 1)
            continue;
        // One finder serves labor and material items alike. A missing item does not stop the loop,
        // so each missing one is named.
        const QString id = link_.ItemLists.FindNonTaxItem(item.desc, ignoredPrefix_);
        if (id.isEmpty()) {
            box((item.labor ? QStringLiteral("No QB service item match for ")
                            : QStringLiteral("No QB non-service item match for ")) +
                    item.desc,
                Advisory);
            found = false;
            continue;
        }
        const EstimateLine line{
            id,
            item.desc + (item.labor ? QStringLiteral(" as labor") : QStringLiteral(" as materials")),
            1,
            item.untax,
            item.quantity,
            item.price,
            markupOf(item, totals),
            amounts.others[i]};
        if (item.labor)
            AddLaborLine(Taxes, us_, line, add);
        else
            AddMaterialLine(Taxes, us_, line, add);
    }
    return found;
}

bool EstimateSend::addTaxAllowanceLine(money::Cents allowance, qbsdk::EstimateAddRq& add)
{
    // No allowance means nothing to find, which counts as found.
    if (allowance == 0)
        return true;
    const QString id = link_.ItemLists.FindNonTaxItem(QStringLiteral("taxallowance"), ignoredPrefix_);
    if (id.isEmpty()) {
        box(QStringLiteral("No QB taxallowance item found"), Advisory);
        return false;
    }
    // The allowance line is always sent not taxable, as a material line.
    AddMaterialLine(
        Taxes, us_,
        {id, QStringLiteral("Tax allowance"), 1, true, 1, money::FromCents(allowance), 0, allowance}, add);
    return true;
}

bool EstimateSend::addCommissionLines(const BidFigures& bid, const LineAmounts& amounts,
                                      qbsdk::EstimateAddRq& add)
{
    QString text;
    for (std::size_t i = 0; i < bid.others.size(); ++i) {
        const bids::BidOtherItem& item = bid.others[i];
        if (item.type != 4)
            continue;
        // otaxi 0 uses the description alone. otaxi 1 puts the rate first: a price of 0.025 gives
        // "2.5% " before the description.
        if (item.otaxi == 0)
            text = item.desc;
        else if (item.otaxi == 1)
            text = percentText(percentOf(item.price)) + QStringLiteral("% ") + item.desc;
        // The item is looked up by the description, not by the composed text. A missing item stops
        // before any later commission is added.
        const QString id = link_.ItemLists.FindNonTaxItem(item.desc, ignoredPrefix_);
        if (id.isEmpty()) {
            box(QStringLiteral("No QB service item match for ") + item.desc, Advisory);
            return false;
        }
        const money::Cents commission = amounts.others[i];
        AddLaborLine(
            Taxes, us_,
            {id, text + QStringLiteral(" as labor"), 1, true, 1, money::FromCents(commission), 0, commission},
            add);
    }
    return true;
}

bool EstimateSend::SendBidAsEstimate(const BidFigures& bid)
{
    // The tax state and chosen group are reset, so a send in item mode carries nothing from an
    // earlier group send.
    Taxes.UsLineTaxEtaxi = 0;
    Taxes.CanadianTaxes = {};
    ChosenGroupListId.clear();
    ChosenGroupEditSequence.clear();
    ChosenGroupName.clear();
    QString listId, fullName, displayName;
    if (!findCustomer(listId, fullName, displayName))
        return false;
    Totals totals;
    // In group mode the group is chosen, and changed in QuickBooks, before the estimate request
    // exists.
    if (link_.State->QuickBooksSettings.UseGroupItems && !chooseGroup(bid, totals))
        return false;
    const bool groupMode = link_.State->QuickBooksSettings.UseGroupItems;

    std::unique_ptr<qbsdk::MsgSetRequest> request = requestSet(1);
    if (!request)
        return false;
    qbsdk::EstimateAddRq& add = request->AppendEstimateAddRq();
    status(QStringLiteral("Processing request for ") + displayName);
    add.CustomerListID = listId;
    add.CustomerFullName = fullName;
    add.Memo = QStringLiteral("CW ") + in_.BidNumberCaption + QLatin1Char(' ') + in_.BidNumberText +
               QLatin1Char(' ') + in_.BidDescription;
    // The date is sent in ISO form, year-month-day.
    add.TxnDate = in_.date.toString(Qt::ISODate);
    // This pass runs in both modes. In group mode it repeats the one in chooseGroup without
    // doubling the percentages, which are zeroed first.
    markupAndTaxPass(bid, totals);
    // The sales tax item charges the bid's taxes on all or on materials and markup; a bid taxed
    // only on materials alone names none, its tax being all in the allowance line.
    if (us_ && totals.taxes.rates.salesTaxItem) {
        const double rate = totals.taxes.rates.salesTax;
        const QString taxItem = link_.ItemLists.FindSalesTaxItemByRate(rate);
        if (taxItem.isEmpty()) {
            box(QStringLiteral("No QB sales tax item match for tax rate of ") +
                    QString::asprintf("%5.4f", money::RoundDecimals(rate, 4)).trimmed(),
                Advisory);
            return false;
        }
        add.ItemSalesTaxListID = taxItem;
    }
    // In group mode one group line of quantity 1 stands for all the cost lines that writeCostLines
    // laid out.
    if (groupMode)
        AddGroupLine(ChosenGroupListId, 1, add);
    else if (!addLines(bid, totals, add)) {
        box(QStringLiteral("Not all QB items were found"), Advisory);
        return false;
    }
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    // SendRequests fills answer, which keeps the response alive while it is read.
    const qbsdk::Response* response = SendRequests(manager_, *request, &answer);
    if (!response) {
        fail(QStringLiteral("QuickBooks did not answer the estimate"));
        return false;
    }
    return readAnswer(response, listId);
}

bool EstimateSend::readAnswer(const qbsdk::Response* response, const QString& sentListId)
{
    switch (response->StatusCode) {
    case qbsdk::StatusOk:
        break;
    // These two statuses return with their own boxes. StatusObjectNotFound passes on the list ID
    // that was sent, so only the record that named it is unlinked.
    case qbsdk::StatusNoMatch:
        box(QStringLiteral("No QuickBooks items were found"), Advisory);
        return false;
    case qbsdk::StatusObjectNotFound:
        customerNotFound(sentListId, response->StatusMessage);
        return false;
    default:
        box(response->StatusMessage, QStringLiteral("QuickBooks error"));
        status(QStringLiteral("Rsp error 3"));
        return false;
    }
    if (!response->Detail.Estimate) {
        const bool detail = !response->Detail.Customers.isEmpty() || !response->Detail.Items.isEmpty();
        // "Rsp error 1" means the answer carried customer or item detail but no estimate; "Rsp
        // error 2" means it carried none of these.
        status(detail ? QStringLiteral("Rsp error 1") : QStringLiteral("Rsp error 2"));
        fail(QStringLiteral("QuickBooks answered without the estimate"));
        return false;
    }
    const qbsdk::EstimateRet& estimate = *response->Detail.Estimate;
    EstimateTxnId = estimate.TxnID;
    EstimateEditSequence = estimate.EditSequence;
    for (const qbsdk::EstimateGroupLineRet& group : estimate.GroupLines) {
        // With several group lines, only the last one's ID is kept.
        GroupLineTxnLineId = group.TxnLineID;
        for (const qbsdk::EstimateLineRet& line : group.Lines) {
            Groups.LineTxnLineIds.append(line.TxnLineID);
            Groups.LineListIds.append(line.ItemListID);
            // A line without an item ListID gets an empty name. Every line is recorded as not
            // labor.
            Groups.LineNames.append(line.ItemListID.isEmpty() ? QString()
                                                              : LastNameSegment(line.ItemFullName));
            Groups.LineLaborFlags.append(QStringLiteral("false"));
        }
    }
    return true;
}

void EstimateSend::customerNotFound(const QString& sentListId, const QString& statusMessage)
{
    const QString caption = QStringLiteral("Quickbooks customer not found");
    dataset::TableComponent& customers = link_.Data->CompanyTable;
    // Only the record whose link named the missing customer loses it; a customer picked from the
    // list that the record does not name leaves the record alone.
    const bool linked = !sentListId.isEmpty() && customers.currentRow() >= 0 &&
                        customers.text(QStringLiteral("LISTID")) == sentListId;
    // Clearing LISTID makes the next findCustomer skip the lookup and add the customer anew, which
    // is why the message asks the user to try again.
    if (linked) {
        customers.edit();
        customers.setBoolean(QStringLiteral("S3"), false);
        customers.setText(QStringLiteral("LISTID"), QString());
        customers.setText(QStringLiteral("FULLNAME"), QString());
        // The record's UPDATE stamp is refreshed so the edit is dated.
        customers.setNumber(QStringLiteral("UPDATE"),
                            data::CurrentUpdateStamp(link_.State->NoDaylightSaving));
        customers.post();
        customers.refresh();
        box(QStringLiteral("Try again, Quickbooks customer has been marked as unknown to Costrel Works"),
            caption);
    } else {
        box(statusMessage, caption);
    }
    status(QStringLiteral("Customer not found"));
}

} // namespace costrel::quickbooks
