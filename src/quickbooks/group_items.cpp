// Group items: the groups with enough lines, the kind of a line's item, a group's description, and
// the matching of a group's lines to the bid's cost lines in the CW items table.
#include "quickbooks/estimate_send.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "platform/qbsdk/session_manager.h"
#include "quickbooks/field_text.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

#include <algorithm>

namespace costrel::quickbooks {

// With an empty filter, this queries every group item, keeps the header data of each group with at
// least minimumLines lines and returns how many groups Groups holds. With a filter, it queries
// that one group and returns its line count. In both modes the line names and IDs of qualifying
// groups are appended to what Groups already holds.
int EstimateSend::LoadQuickBooksGroups(int minimumLines, const QString& listIdFilter)
{
    std::unique_ptr<qbsdk::MsgSetRequest> request = requestSet(0);
    if (!request)
        return listIdFilter.isEmpty() ? static_cast<int>(Groups.GroupNames.size()) : 0;
    qbsdk::ItemGroupQueryRq& query = request->AppendItemGroupQueryRq();
    if (!listIdFilter.isEmpty())
        query.ListIDList.append(listIdFilter);
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager_, *request, &answer);
    int lineCount = 0;
    if (!response)
        box(QStringLiteral("find group items rq failure"), QStringLiteral("QuickBooks error"));
    else if (succeeded(*response, QStringLiteral("No QuickBooks items were found"))) {
        for (const qbsdk::ItemRet& group : response->Detail.Items) {
            // A group without lines has no line list and is passed over.
            if (group.Lines.isEmpty())
                continue;
            // lineCount holds the last group with lines, even one then skipped as too short; with
            // a filter the query names one group, so it is that group's count.
            lineCount = static_cast<int>(group.Lines.size());
            if (lineCount < minimumLines)
                continue;
            if (listIdFilter.isEmpty()) {
                Groups.GroupNames.append(group.Name.value_or(QString()));
                Groups.GroupListIds.append(group.ListID.value_or(QString()));
                Groups.GroupEditSequences.append(group.EditSequence.value_or(QString()));
                Groups.GroupDescriptions.append(group.ItemDesc);
            }
            for (qsizetype i = 0; i < group.Lines.size(); ++i) {
                const std::optional<QString>& id = group.Lines[i].ItemListID;
                // value(i) gives an empty optional when the full-name list is shorter than the
                // lines, so the name falls back to empty.
                const QString name = group.LineItemFullNames.value(i).value_or(QString());
                // A line without an item list ID still takes a slot with empty name and ID,
                // keeping positions aligned with the group's lines; MatchGroupToItems skips such
                // slots.
                Groups.LineNames.append(id ? LastNameSegment(name) : QString());
                Groups.LineListIds.append(id.value_or(QString()));
            }
        }
    }
    return listIdFilter.isEmpty() ? static_cast<int>(Groups.GroupNames.size()) : lineCount;
}

// Asks QuickBooks for one item by list ID and returns its kind as an int; a missing request, a
// failed or empty answer all give 1.
int EstimateSend::QueryQuickBooksItemKind(const QString& listId)
{
    std::unique_ptr<qbsdk::MsgSetRequest> request = requestSet(1);
    if (!request)
        return 1;
    request->AppendItemQueryRq().ListIDList.append(listId);
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager_, *request, &answer);
    if (!response || !succeeded(*response, QStringLiteral("No QuickBooks items were found")))
        return 1;
    if (response->Detail.Items.isEmpty())
        return 1;
    return static_cast<int>(response->Detail.Items.first().ortype);
}

// QuickBooks accepts the change only with the group's current edit sequence. The answer's new
// sequence is kept for a later change back.
bool EstimateSend::ModifyGroupItem(const QString& description, const QString& editSequence,
                                   const QString& listId)
{
    std::unique_ptr<qbsdk::MsgSetRequest> request = requestSet(0);
    if (!request)
        return false;
    qbsdk::ItemGroupModRq& mod = request->AppendItemGroupModRq();
    mod.ListID = listId;
    mod.EditSequence = editSequence;
    mod.ItemDesc = description;
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    const qbsdk::Response* response = SendRequests(manager_, *request, &answer);
    if (!response) {
        fail(QStringLiteral("QuickBooks did not answer the change of group item ") + ChosenGroupName);
        return false;
    }
    if (!succeeded(*response, QStringLiteral("No QuickBooks items were found")))
        return false;
    // Cleared first so a stale sequence is never reused when the answer lacks one or is not a
    // group.
    ChosenGroupEditSequence.clear();
    const QList<qbsdk::ItemRet>& items = response->Detail.Items;
    if (!items.isEmpty() && items.first().ortype == qbsdk::ItemKind::Group && items.first().EditSequence)
        ChosenGroupEditSequence = *items.first().EditSequence;
    return true;
}

// This clears MATCHED on every CW item row, then marks the row found for each usable group line.
// It returns whether at least costLineCount rows were matched. GMATCH is set here but never
// cleared, so it builds up over every group tried and feeds ReportUnmatchedItems.
bool EstimateSend::MatchGroupToItems(int groupIndex, int lineCount, int costLineCount)
{
    status(QStringLiteral("Processing group ") + Groups.GroupNames.value(groupIndex));
    // Clearing the used keys lets every cost line be matched afresh for this group.
    Groups.UsedMatchKeys.clear();
    dataset::TableComponent& items = link_.Data->CWItemsTable;
    items.refresh();
    for (items.first(); !items.eof(); items.next()) {
        items.edit();
        items.setBoolean(QStringLiteral("MATCHED"), false);
        items.post();
    }
    for (int i = 0; i < lineCount; ++i) {
        const QString name = Groups.LineNames.value(i), listId = Groups.LineListIds.value(i);
        if (name.isEmpty() || listId.isEmpty())
            continue;
        // Each line costs one QuickBooks query; a service item is matched only against labor rows,
        // any other kind only against material rows.
        const bool labor = QueryQuickBooksItemKind(listId) == static_cast<int>(qbsdk::ItemKind::Service);
        // On success the table's cursor rests on the found row, which the edit below marks.
        if (!FindUnmatchedItemRow(name, labor))
            continue;
        items.edit();
        items.setBoolean(QStringLiteral("MATCHED"), true);
        items.setBoolean(QStringLiteral("GMATCH"), true);
        items.post();
    }
    items.refresh();
    int matched = 0;
    for (items.first(); !items.eof(); items.next())
        matched += items.boolean(QStringLiteral("MATCHED")) ? 1 : 0;
    // E.g. 5 cost lines with 4 rows matched gives false.
    return matched >= costLineCount;
}

bool EstimateSend::FindUnmatchedItemRow(const QString& lineName, bool labor)
{
    dataset::TableComponent& items = link_.Data->CWItemsTable;
    items.refresh();
    // Both sides are trimmed and upper-cased, so the comparison ignores case for a to z and outer
    // blanks.
    const QString n = UpperAtoZ(TrimBlanks(lineName));
    for (items.first(); !items.eof(); items.next()) {
        if (items.boolean(QStringLiteral("ISLABOR")) != labor)
            continue;
        const QString d = UpperAtoZ(TrimBlanks(items.text(QStringLiteral("DESC"))));
        // The first row of the kind that the line reaches ends the search, matched or not.
        if (n.isEmpty() || d.isEmpty())
            return false;
        // The ignoredPrefix_ characters are skipped and the rest is cut to the description's
        // length. E.g. with ignoredPrefix_ 3, "10 paint walls" gives "PAINT", which matches the
        // description "Paint". So a line matches when its text after the prefix starts with the
        // description.
        const QString compared = n.mid(std::min<qsizetype>(ignoredPrefix_, n.size()), d.size());
        const QString key = compared + (labor ? QStringLiteral("labor") : QStringLiteral("mat"));
        // A key already used in this group ends the search without a match, so one description is
        // not matched twice for the same kind.
        if (Groups.UsedMatchKeys.contains(key))
            return false;
        if (compared == d) {
            Groups.UsedMatchKeys.append(key);
            return true;
        }
    }
    return false;
}

void EstimateSend::ReportUnmatchedItems(const QString&)
{
    QStringList texts;
    dataset::TableComponent& items = link_.Data->CWItemsTable;
    items.refresh();
    // Only rows no group ever matched are listed, since GMATCH builds up across groups.
    for (items.first(); !items.eof(); items.next()) {
        if (items.boolean(QStringLiteral("GMATCH")))
            continue;
        const QString text = items.text(QStringLiteral("DESC")) + (items.boolean(QStringLiteral("ISLABOR"))
                                                                       ? QStringLiteral(" (labor)")
                                                                       : QStringLiteral(" (materials)"));
        // A linear scan ignoring case drops repeats, keeping the first spelling seen.
        const bool held = std::any_of(texts.begin(), texts.end(), [&](const QString& t) {
            return t.compare(text, Qt::CaseInsensitive) == 0;
        });
        if (!held)
            texts.append(text);
    }
    std::sort(texts.begin(), texts.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    // The box is shown even when every row was matched and the list is empty.
    QString message = QStringLiteral("The following CW items were not found in any one QB group\n\n");
    for (const QString& text : texts)
        message += text + QLatin1Char('\n');
    box(message, QStringLiteral("QuickBooks advisory"));
}

} // namespace costrel::quickbooks
