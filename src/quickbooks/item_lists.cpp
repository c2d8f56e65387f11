/*
 * Holds the QuickBooks items of the last load as seven parallel string lists, in which the same
 * index describes one item in every list, and resolves a name or a tax rate to that item's ListID.
 * LoadQuickBooksItems clears the lists and sends one item query through the session helpers. It
 * then appends one entry per kept item to all seven lists, so count(), read from ListIds, holds
 * for every list. The Find methods walk the lists in load order and return the first ListID whose
 * flags and name or rate match, or an empty string.
 */
#include "quickbooks/item_lists.h"

#include "data/main_state.h"
#include "platform/money/cents.h"
#include "platform/qbsdk/session_manager.h"
#include "platform/widgets/message_box.h"
#include "quickbooks/edition_code.h"
#include "quickbooks/field_text.h"
#include "quickbooks/quickbooks_link.h"
#include "quickbooks/quickbooks_session.h"

namespace costrel::quickbooks {

namespace {

// Both sides of a name comparison pass through here, so " widget " and "Widget" end up equal.
QString matchForm(const QString& text)
{
    return UpperAtoZ(TrimBlanks(text));
}

// The percentage of a rate given as a fraction, exactly, rounded half away from zero to four
// decimals.
double roundedPercent(double rate)
{
    // Example: 0.0825 gives exactly 8.25, and 0.0712345 gives 7.12345, which rounds half away from
    // zero to 7.1235.
    return money::RoundDecimals(money::DecimalProduct(rate, 100), 4);
}

} // namespace

void QuickBooksItemLists::clear()
{
    // All seven lists are cleared together so they stay the same length; clearing only ListIds
    // would make count() disagree with the other lists.
    for (QStringList* list : {&ListIds, &EditSequences, &Names, &LaborFlags, &TaxFlags, &Rates, &GroupFlags})
        list->clear();
}

bool ItemNameMatches(const QString& text, const QString& itemName, int ignoredPrefix)
{
    const QString t = matchForm(text), name = matchForm(itemName);
    if (t.isEmpty() || name.isEmpty())
        return false;
    // A negative prefix counts as 0. Example: text "pipe", item "01-PIPE FITTING" (15 characters)
    // and prefix 3 give 15 >= 7, and the 4 characters after the prefix are "PIPE", so it matches.
    // With prefix 12, 15 >= 16 fails, and the size test also keeps mid inside the name.
    const int m = qMax(0, ignoredPrefix);
    return name.size() >= m + t.size() && QStringView(name).mid(m, t.size()) == t;
}

QString QuickBooksItemLists::findByName(const QString& text, int ignoredPrefix, const QString* labor,
                                        const QString& tax, const QString& group) const
{
    for (int i = 0; i < count(); ++i) {
        // A null labor pointer skips the labor test, so FindNonTaxItem accepts service and
        // non-service items alike.
        if (labor && LaborFlags.value(i) != *labor)
            continue;
        if (TaxFlags.value(i) != tax || GroupFlags.value(i) != group)
            continue;
        // The first match in load order wins, so when names are duplicated the earlier item's
        // ListID is returned.
        if (ItemNameMatches(text, Names.value(i), ignoredPrefix))
            return ListIds.value(i);
    }
    return QString();
}

QString QuickBooksItemLists::FindNonTaxItem(const QString& text, int ignoredPrefix) const
{
    return findByName(text, ignoredPrefix, nullptr, IsNotTax, IsNotGroup);
}

QString QuickBooksItemLists::FindLaborItem(const QString& text, int ignoredPrefix) const
{
    return findByName(text, ignoredPrefix, &IsLabor, IsNotTax, IsNotGroup);
}

QString QuickBooksItemLists::FindMaterialItem(const QString& text, int ignoredPrefix) const
{
    return findByName(text, ignoredPrefix, &IsNotLabor, IsNotTax, IsNotGroup);
}

QString QuickBooksItemLists::FindSalesTaxItemByRate(double rate) const
{
    const double target = roundedPercent(rate);
    for (int i = 0; i < count(); ++i) {
        if (TaxFlags.value(i) != IsTax)
            continue;
        // A sales tax item without a rate matches no rate. Its text is read whatever the locale: a
        // text of 8.25 is the figure 8.25, as the target 8.2500 is.
        bool ok = false;
        const double itemRate = Rates.value(i).trimmed().toDouble(&ok);
        if (ok && itemRate == target)
            return ListIds.value(i);
    }
    return QString();
}

bool LoadQuickBooksItems(QuickBooksLink& link, const QString& countryCode, qbsdk::QBSessionManager& manager)
{
    const data::MainState& state = *link.State;
    std::unique_ptr<qbsdk::MsgSetRequest> request =
        manager.CreateMsgSetRequest(countryCode, QuickBooksEditionCode(link), 0);
    if (!request)
        return false;
    request->Attributes().OnError = 0;
    request->AppendItemQueryRq();
    QuickBooksItemLists& lists = link.ItemLists;
    // The lists are cleared before the query is sent, so a failed query leaves them empty instead
    // of holding the previous load.
    lists.clear();
    std::unique_ptr<qbsdk::MsgSetResponse> answer;
    // answer owns the response set that response points into, so it must stay alive through the
    // loop below.
    const qbsdk::Response* response = SendRequests(manager, *request, &answer);
    if (!response)
        return false;
    if (!ResponseSucceeded(*response, QStringLiteral("No QuickBooks items were found")))
        return false;
    const bool useGroups = state.QuickBooksSettings.UseGroupItems;
    // Country 0 is Canada; the session maps it to "CA".
    const bool outsideCanada = state.Country != 0;
    for (const qbsdk::ItemRet& item : response->Detail.Items) {
        const bool group = item.ortype == qbsdk::ItemKind::Group;
        const bool tax = item.ortype == qbsdk::ItemKind::SalesTax;
        // With group items on, only group items are kept, plus sales tax items when the country is
        // not Canada. Example: a Service item is skipped in that mode. With group items off, every
        // item is kept.
        if (useGroups && !group && !(tax && outsideCanada))
            continue;
        // An absent value is an empty entry, so the seven lists never fall out of step.
        lists.Names.append(item.Name.value_or(QString()));
        lists.ListIds.append(item.ListID.value_or(QString()));
        lists.EditSequences.append(item.EditSequence.value_or(QString()));
        // Only a Service item counts as labor; every other kind, tax and group items included, is
        // marked non-labor.
        lists.LaborFlags.append(item.ortype == qbsdk::ItemKind::Service ? IsLabor : IsNotLabor);
        lists.TaxFlags.append(tax ? IsTax : IsNotTax);
        lists.GroupFlags.append(group ? IsGroup : IsNotGroup);
        // Only sales tax items carry a rate text, which FindSalesTaxItemByRate reads as a
        // percentage.
        lists.Rates.append(tax ? item.TaxRateText() : QString());
    }
    return true;
}

} // namespace costrel::quickbooks
