// After the estimate is added with its group line: each line of the group priced from the cost line
// it stands for, in one change of the estimate, and the group item's description given back.
#include "quickbooks/estimate_send.h"

#include "data/estimate_data.h"
#include "platform/qbsdk/session_manager.h"
#include "quickbooks/estimate_lines.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

bool EstimateSend::FixGroupLinesInEstimate()
{
    for (int i = 0; i < Groups.LineListIds.size(); ++i) {
        const QString listId = Groups.LineListIds[i];
        if (listId.isEmpty()) {
            box(QStringLiteral("A blank line item was found in a group- "),
                QStringLiteral("QuickBooks advisory"));
            return false;
        }
        const bool labor = QueryQuickBooksItemKind(listId) == static_cast<int>(qbsdk::ItemKind::Service);
        // The flags follow the lines by position; a short list grows rather than being read past.
        while (Groups.LineLaborFlags.size() <= i)
            Groups.LineLaborFlags.append(QStringLiteral("false"));
        Groups.LineLaborFlags[i] = labor ? QStringLiteral("true") : QStringLiteral("false");
    }
    std::unique_ptr<qbsdk::MsgSetRequest> request = requestSet(1);
    if (!request)
        return false;
    qbsdk::EstimateModRq& mod = request->AppendEstimateModRq();
    mod.TxnID = EstimateTxnId;
    mod.EditSequence = EstimateEditSequence;
    mod.GroupLines.append(qbsdk::EstimateLineGroupMod{});
    if (!modifyGroupLines(mod.GroupLines.last())) {
        box(QStringLiteral("Insufficient matching QB items were found"),
            QStringLiteral("QuickBooks advisory"));
        return false;
    }
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager_, *request, &answer);
    if (!response) {
        fail(QStringLiteral("QuickBooks did not answer the change of the estimate's group lines"));
        return false;
    }
    if (response->StatusCode == qbsdk::StatusNoMatch) {
        box(QStringLiteral("No QuickBooks estimates were found"), QStringLiteral("QuickBooks advisory"));
        return false;
    }
    // Here a missing object is the estimate or one of its lines, not the customer: the customer
    // was there when the estimate was added.
    if (response->StatusCode != qbsdk::StatusOk) {
        box(response->StatusMessage, QStringLiteral("QuickBooks error"));
        status(QStringLiteral("Rsp error 3"));
        return false;
    }
    if (response->Detail.Estimate)
        return true;
    const bool detail = !response->Detail.Customers.isEmpty() || !response->Detail.Items.isEmpty();
    status(detail ? QStringLiteral("Rsp error 1") : QStringLiteral("Rsp error 2"));
    fail(QStringLiteral("QuickBooks answered the change of the group lines without the estimate"));
    return false;
}

bool EstimateSend::modifyGroupLines(qbsdk::EstimateLineGroupMod& groupMod)
{
    groupMod.TxnLineID = GroupLineTxnLineId;
    dataset::TableComponent& items = link_.Data->CWItemsTable;
    for (int i = 0; i < Groups.LineNames.size(); ++i) {
        const QString name = Groups.LineNames[i];
        const bool labor = Groups.LineLaborFlags.value(i) == QLatin1String("true");
        qbsdk::EstimateLineMod line;
        line.TxnLineID = Groups.LineTxnLineIds.value(i);
        line.ItemListID = Groups.LineListIds.value(i);
        const bool found = FindUnmatchedItemRow(name, labor);
        const double amount = found ? items.number(QStringLiteral("AMOUNT")) : 0.0;
        // A credit row prices its line with its negative amount, as the bid counts it.
        if (found && amount != 0.0) {
            const bool costLabor = items.boolean(QStringLiteral("ISLABOR"));
            const bool zeroTax = items.boolean(QStringLiteral("ZEROTAX"));
            line.Desc = name;
            line.Quantity = RoundToFourDecimals(items.number(QStringLiteral("QTY")));
            line.MarkupRatePercent = RoundToFourDecimals(items.number(QStringLiteral("MARKUP")));
            line.Rate = RoundToFourDecimals(amount);
            // The row's figure in the bid, so the estimate adds up to it.
            if (const auto it = rowAmounts_.find(items.recNo()); it != rowAmounts_.end())
                line.Amount = it->second;
            if (us_)
                line.SalesTaxCodeFullName = UsSalesTaxCode(Taxes, costLabor, zeroTax);
            else
                line.TaxCodeFullName = CanadianTaxCode(Taxes, costLabor, zeroTax);
        } else {
            // A line of the group that prices no cost line adds nothing, so the estimate's total
            // stays the bid's instead of carrying QuickBooks' default quantity and price.
            line.Quantity = 0.0;
        }
        groupMod.Lines.append(line);
    }
    return true;
}

QString EstimateSend::groupEditSequence(const QString& listId)
{
    std::unique_ptr<qbsdk::MsgSetRequest> request = requestSet(0);
    if (!request)
        return QString();
    request->AppendItemGroupQueryRq().ListIDList.append(listId);
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager_, *request, &answer);
    if (!response || response->StatusCode != qbsdk::StatusOk || response->Detail.Items.isEmpty())
        return QString();
    return response->Detail.Items.first().EditSequence.value_or(QString());
}

GroupRestore EstimateSend::RestoreGroupDescription()
{
    if (!groupChanged_)
        return GroupRestore::Done;
    // When the change's answer carried no edit sequence, the group's current one is asked for.
    if (ChosenGroupEditSequence.isEmpty())
        ChosenGroupEditSequence = groupEditSequence(ChosenGroupListId);
    if (ChosenGroupEditSequence.isEmpty())
        return GroupRestore::NoEditSequence;
    if (!ModifyGroupItem(ChosenGroupDescription, ChosenGroupEditSequence, ChosenGroupListId))
        return GroupRestore::ModifyFailed;
    groupChanged_ = false;
    return GroupRestore::Done;
}

} // namespace costrel::quickbooks
