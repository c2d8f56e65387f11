#pragma once

// The list of active QuickBooks customers and jobs from which a bid's QuickBooks customer is picked:
// full names and ListIDs in step, filled from a session of its own or one given, and the bid's
// customer selected in it. Held by the bid summary dialog through QuickBooksCustomerPanel.

#include <QString>
#include <QStringList>

#include <functional>

namespace costrel::qbsdk {
class QBSessionManager;
}

namespace costrel::quickbooks {

class QuickBooksLink;

class QuickBooksCustomerList {
public:
    explicit QuickBooksCustomerList(QuickBooksLink& link);

    // Entry i of both lists describes one customer; an absent value is an empty entry.
    QStringList FullNames;
    QStringList CustomerListIds;
    int Selected = -1;
    QString StatusText;
    // Hears every change of the lists or the selection, and every status text (to repaint at once).
    std::function<void()> Changed;

    void clear();
    // The ListID of the selected entry; empty without one.
    QString selectedListId() const;

    // Fills the list in the given session (already verified; left open), or in one of its own when
    // given is null (countryCode is then ignored); then selects the bid's customer.
    void LoadQuickBooksCustomerList(qbsdk::QBSessionManager* given, const QString& countryCode);
    // List mode fills the lists and gives false; look-up mode gives whether an active customer has
    // the ListID.
    bool QueryQuickBooksCustomers(const QString& countryCode, const QString& listId, bool lookUp,
                                  qbsdk::QBSessionManager& manager);
    // Selects the first entry that begins with the customer's name, once QuickBooks has been
    // checked this run, and says whether it was found.
    void LocateBidCustomer(const QString& customerName);
    // NAME of the current customer (CompanyTable), the bid's customer.
    QString bidCustomerName() const;

private:
    void status(const QString& text);
    void changed();

    QuickBooksLink& link_;
};

} // namespace costrel::quickbooks
