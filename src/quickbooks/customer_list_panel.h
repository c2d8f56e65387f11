#pragma once

// The controls of the QuickBooks customer choice, for the bid summary dialog's group "Export to
// Quickbooks": the check box that enables the list, the group with "Show QB customers" and the
// list, and the group's status bar.

#include "quickbooks/customer_list.h"

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace costrel::quickbooks {

class QuickBooksCustomerPanel : public QWidget {
    Q_OBJECT

public:
    QuickBooksCustomerPanel(QuickBooksLink& link, QWidget* parent = nullptr);

    QuickBooksCustomerList& list() { return list_; }

    // The dialog's opening: the check box from OPT1 of qbsetup.dbf, its handler, both lists empty.
    void OpenForBid();
    // The dialog's closing: the check box's state into OPT1.
    void StoreChoice();

    void ManualQBCustomerSelectionClick();
    void ShowQBCustomersClick();

    QCheckBox* ManualQBCustomerSelection = nullptr;
    QGroupBox* CustomerPanel = nullptr;
    QPushButton* ShowQBCustomers = nullptr;
    QListWidget* CustomerList = nullptr;
    QStatusBar* StatusBar = nullptr;

private:
    void showList();

    QuickBooksLink& link_;
    QuickBooksCustomerList list_;
};

} // namespace costrel::quickbooks
