#pragma once

#include "estimates/estimates_context.h"

#include <QCheckBox>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;
class QPushButton;
class QWidget;

namespace costrel::widgets {
class DBNavigator;
enum class NavigateButton;
} // namespace costrel::widgets

namespace costrel::estimates {

// The "Customers" tab: the customer's edits and navigator, the delete, the alternate address copy,
// the mark-all buttons, "Restrict to active customers", the find by name, the counts, and the
// filters that keep the bid and estimate lists on the current customer.
class CustomersPage : public QObject {
    Q_OBJECT
public:
    CustomersPage(QWidget* sheet, EstimatesContext context);

    // Binds the edits to the data module's customer view.
    void attach(data::TEstimateData* data, data::ChangeTracking* changes);

    void ApplyCustomerFilters();
    void ApplyCustomerFilter();
    void CountCustomers(bool counting);
    void CustomersEnter();
    void CustomersExit();
    void MarkAllActiveClick();
    void MarkAllInactiveClick();
    void RestrictCustomerClick();
    bool CustomerNavigatorBeforeAction(widgets::NavigateButton button);
    void CustomerNavigatorClick(widgets::NavigateButton button);
    void CustomerDeleteClick();
    void CopyClick();
    void LocateCustNameClick();
    void ClearCustClick();

    const QString& CustomerFilterText() const { return customerFilterText_; }

    widgets::DBNavigator* CustomerNavigator = nullptr;
    QPushButton* CustomerDelete = nullptr;
    QPushButton* Copy = nullptr;
    QPushButton* MarkAllActive = nullptr;
    QPushButton* MarkAllInactive = nullptr;
    // Kept by the options (USEPOSTAL) through start-up and shut-down.
    QPointer<QCheckBox> RestrictCustomer;
    QLineEdit* CustName = nullptr;
    QPushButton* LocateCustName = nullptr;
    QPushButton* ClearCust = nullptr;

private:
    void build(QWidget* sheet);
    void buildNavigatePanel(QWidget* sheet);
    void buildAddressPanel(QWidget* sheet);
    void buildStatusPanel(QWidget* sheet);
    void buildLocatePanel(QWidget* sheet);
    // The edits' typing and the buttons' clicks, once every panel is built.
    void connectHandlers(QWidget* sheet);
    void markAll(bool inactive);
    void noteTyped();
    // Clears "Restrict to active customers"; its handler then shows every live customer.
    void uncheckRestrict();
    bool ready() const;

    QWidget* sheet_;
    EstimatesContext ctx_;
    QString customerFilterText_{AllCustomers()};
    static QString AllCustomers();
};

} // namespace costrel::estimates
