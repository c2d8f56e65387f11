#pragma once

// The QuickBooks item lists: seven parallel lists, entry i of each describing the i-th accepted item
// of the last load, and the look-ups that resolve an estimate's lines against them.

#include <QString>
#include <QStringList>

namespace costrel::qbsdk {
class QBSessionManager;
}

namespace costrel::quickbooks {

class QuickBooksLink;

inline const QString IsLabor = QStringLiteral("IsLabor"), IsNotLabor = QStringLiteral("IsNotLabor");
inline const QString IsTax = QStringLiteral("IsTax"), IsNotTax = QStringLiteral("IsNotTax");
inline const QString IsGroup = QStringLiteral("IsGroup"), IsNotGroup = QStringLiteral("IsNotGroup");

struct QuickBooksItemLists {
    QStringList ListIds, EditSequences, Names, LaborFlags, TaxFlags, Rates, GroupFlags;

    int count() const { return static_cast<int>(ListIds.size()); }
    void clear();

    // The ListID of the first item of the kind whose name matches text; empty when none does.
    // ignoredPrefix is the MATCH count of the settings.
    QString FindNonTaxItem(const QString& text, int ignoredPrefix) const;
    QString FindLaborItem(const QString& text, int ignoredPrefix) const;
    QString FindMaterialItem(const QString& text, int ignoredPrefix) const;
    // rate is a fraction of 1; compared with the items' percentages rounded to four decimals.
    QString FindSalesTaxItemByRate(double rate) const;

private:
    QString findByName(const QString& text, int ignoredPrefix, const QString* labor, const QString& tax,
                       const QString& group) const;
};

// Whether a QuickBooks item name, less its first ignoredPrefix characters, begins with text; both
// trimmed and compared in upper case (a to z only). Empty texts never match.
bool ItemNameMatches(const QString& text, const QString& itemName, int ignoredPrefix);

// Loads the item list of the open, verified session into link.ItemLists; true when QuickBooks
// answered with status 0. Which kinds are kept follows the stored settings: every kind without group
// items, else group items and (outside Canada) sales tax items.
bool LoadQuickBooksItems(QuickBooksLink& link, const QString& countryCode, qbsdk::QBSessionManager& manager);

} // namespace costrel::quickbooks
