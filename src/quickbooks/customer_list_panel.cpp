/*
 * Builds the customer choice controls and binds them to a QuickBooksCustomerList it owns. The
 * list's Changed callback redraws the widget list, its current row and the status bar from the
 * model. Row changes in the widget write back into Selected, so the model holds the selection. The
 * check box enables the group and the list; it is loaded from OPT1 of the setup table when the
 * dialog opens and stored back when it closes.
 */
#include "quickbooks/customer_list_panel.h"

#include "data/estimate_data.h"
#include "platform/widgets/failure_guard.h"
#include "quickbooks/options_record.h"
#include "quickbooks/quickbooks_link.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace costrel::quickbooks {

QuickBooksCustomerPanel::QuickBooksCustomerPanel(QuickBooksLink& link, QWidget* parent)
    : QWidget(parent), link_(link), list_(link)
{
    setObjectName(QStringLiteral("QuickBooksCustomerPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ManualQBCustomerSelection = new QCheckBox(QStringLiteral("Choose QB customer from list below"), this);
    ManualQBCustomerSelection->setObjectName(QStringLiteral("ManualQBCustomerSelection"));
    layout->addWidget(ManualQBCustomerSelection);

    CustomerPanel = new QGroupBox(QStringLiteral("QuickBooks Customer:Job List selection"), this);
    CustomerPanel->setObjectName(QStringLiteral("CustomerPanel"));
    auto* inner = new QVBoxLayout(CustomerPanel);
    ShowQBCustomers = new QPushButton(QStringLiteral("Show QB customers"), CustomerPanel);
    ShowQBCustomers->setObjectName(QStringLiteral("ShowQBCustomers"));
    ShowQBCustomers->setToolTip(QStringLiteral("Show QuickBooks active customer list"));
    inner->addWidget(ShowQBCustomers, 0, Qt::AlignLeft);
    CustomerList = new QListWidget(CustomerPanel);
    CustomerList->setObjectName(QStringLiteral("CustomerList"));
    CustomerList->setToolTip(QStringLiteral("Type beginning letters to find customer"));
    CustomerList->setSortingEnabled(false);
    CustomerList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    inner->addWidget(CustomerList, 1);
    layout->addWidget(CustomerPanel, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    layout->addWidget(StatusBar);

    connect(ManualQBCustomerSelection, &QCheckBox::clicked, this,
            widgets::guarded([this] { ManualQBCustomerSelectionClick(); }));
    connect(ShowQBCustomers, &QPushButton::clicked, this,
            widgets::guarded([this] { ShowQBCustomersClick(); }));
    connect(CustomerList, &QListWidget::currentRowChanged, this,
            widgets::guarded([this](int row) { list_.Selected = row; }));
    // Set before anything can fill the list, so every change to the model reaches the widgets.
    list_.Changed = [this] { showList(); };
    // Runs once at construction so the enabled state matches the check box, which starts
    // unchecked, before OpenForBid sets it.
    ManualQBCustomerSelectionClick();
}

void QuickBooksCustomerPanel::showList()
{
    if (CustomerList->count() != list_.FullNames.size()) {
        // The blocker keeps clear and addItems from firing currentRowChanged, which would
        // overwrite list_.Selected with the widget's row.
        const QSignalBlocker quiet(CustomerList);
        CustomerList->clear();
        CustomerList->addItems(list_.FullNames);
    }
    if (CustomerList->currentRow() != list_.Selected) {
        // Blocked for the same reason; a Selected of -1 clears the current row without feeding
        // back into the model.
        const QSignalBlocker quiet(CustomerList);
        CustomerList->setCurrentRow(list_.Selected);
    }
    StatusBar->showMessage(list_.StatusText);
    // repaint paints at once instead of waiting for the event loop, so the status text shows
    // during the blocking QuickBooks query that follows.
    StatusBar->repaint();
}

void QuickBooksCustomerPanel::ManualQBCustomerSelectionClick()
{
    const bool on = ManualQBCustomerSelection->isChecked();
    CustomerPanel->setEnabled(on);
    CustomerList->setEnabled(on);
}

void QuickBooksCustomerPanel::ShowQBCustomersClick()
{
    list_.LoadQuickBooksCustomerList(nullptr, QString());
}

void QuickBooksCustomerPanel::OpenForBid()
{
    dataset::TableComponent* qb = link_.Data ? &link_.Data->QBSetupTable : nullptr;
    bool chosen = false;
    // Without an open, non-empty setup table the box starts unchecked. The option is read from the
    // first record.
    if (qb && qb->isOpen() && !qb->isEmpty()) {
        qb->first();
        chosen = qb->boolean(QStringLiteral("OPT1"));
    }
    ManualQBCustomerSelection->setChecked(chosen);
    ManualQBCustomerSelectionClick();
    list_.clear();
}

void QuickBooksCustomerPanel::StoreChoice()
{
    dataset::TableComponent* qb = link_.Data ? &link_.Data->QBSetupTable : nullptr;
    // When there is no setup table, or EditOptionsRecord gives false, the choice is not stored.
    if (!qb || !EditOptionsRecord(*qb))
        return;
    qb->setBoolean(QStringLiteral("OPT1"), ManualQBCustomerSelection->isChecked());
    qb->post();
}

} // namespace costrel::quickbooks
