#pragma once

#include "bids/bid_line_list.h"
#include "bids/bid_number.h"
#include "bids/bid_pricing.h"

#include <QDate>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStatusBar;

namespace costrel::data {
class TEstimateData;
struct MainState;
} // namespace costrel::data
namespace costrel::dataset {
class TableComponent;
}
namespace costrel::estimates {
class EstimateItemIndex;
}
namespace costrel::quickbooks {
class QuickBooksCustomerPanel;
class QuickBooksLink;
} // namespace costrel::quickbooks

namespace costrel::reports {

class TBidSummaryReport;
class TPageFormat;

// What the bid summary reaches in the main window. An empty hook does nothing.
struct BidSummaryContext {
    data::MainState* State = nullptr;
    data::TEstimateData* Data = nullptr;
    std::function<estimates::EstimateItemIndex*()> ItemIndex;
    // Restricts a view of other.dbf to the current bid's live other items; returns their number.
    std::function<int(dataset::TableComponent& view)> FilterOtherItemsToBid;
    // The options every pricing of the bid takes (bids::PricingOptionsFor with the tabs' choices).
    std::function<bids::PricingOptions()> PricingOptions;
    // Each estimate's items in the order chosen on the main form; empty: the stored order.
    bids::BidLineList::ItemSource EstimateItems;
    // The titles of the estimate grid's section and location columns.
    std::function<std::pair<QString, QString>()> GridCaptions;
    // The colour of the customer and estimate grids.
    std::function<QColor()> GridColor;
    // The setup dialog on its QuickBooks tab.
    std::function<void()> ShowQuickBooksSetup;
};

// "Print or export bid summary": previews or prints the bid summary of the current bid, sets its
// page format, and carries the controls of the QuickBooks export. Other bid operations open it
// quietly to take up and price the current bid, then close it again.
class TPrintPreviewBidSummary : public QDialog {
    Q_OBJECT
public:
    TPrintPreviewBidSummary(BidSummaryContext context, TBidSummaryReport& report, TPageFormat& pageFormat,
                            quickbooks::QuickBooksLink& link, QWidget* parent = nullptr);
    ~TPrintPreviewBidSummary() override;

    // Takes up the current bid: its other items checked (messages shown), the sum tables and other
    // items restricted to it, the QuickBooks choice restored; then, unless quiet, shows the dialog
    // modally. True when the dialog holds a bid (also when it already did); false when the bid
    // failed the check, and then nothing was taken up.
    bool OpenBidSummary(QObject* sender, bool quiet);
    // The closing: other items back to all live ones, the QuickBooks choice saved. Also what a
    // quiet caller calls when it is done.
    void FormClose();

    // Prices the bid (sums, totals, taxes) and runs the report twice, counting then previewing or
    // printing. False when nothing was output (the bid is being priced elsewhere).
    bool RunReport(bool print);
    void PreviewBidSummaryClick();
    void PrintBidSummaryClick();
    void BidSummaryPageFormatClick();

    // Prices the bid as the report does, without output, and builds its line list for a mode of
    // the bid document's addendum. Nothing when the dialog holds no bid or the pricing is held
    // elsewhere (the message shown).
    std::optional<QStringList> BuildBidLineList(int mode);

    void ExportBidSummaryClick();
    void DateUpDownClick(bool up);
    void CallQBSetupClick();

    // The send of the bid to QuickBooks, set by the QuickBooks link.
    std::function<void(TPrintPreviewBidSummary&)> ExportToQuickBooks;

    // How long a run waits for another workstation's pricing of the sum tables.
    int LockWaitMs = bids::PricingOptions().lockWaitMs;

    // The bid taken up at the opening.
    bool IsOpen = false;
    int OtherItemCount = 0;
    bids::RecordId BidId = 0;
    bids::BidNumber BidNumber = 0;
    QString BidNumberText;
    QDate BidDate;
    bids::MarkupFractions MarkupFractions;
    std::vector<bids::TaxEntry> BidTaxList;

    QGroupBox* BidSummaryPanel = nullptr;
    QPushButton* PreviewBidSummary = nullptr;
    QPushButton* PrintBidSummary = nullptr;
    QPushButton* BidSummaryPageFormat = nullptr;
    QGroupBox* QBExportPanel = nullptr;
    QPushButton* ExportBidSummary = nullptr;
    QLabel* Label1 = nullptr;
    QDateEdit* DatePicker = nullptr;
    QSpinBox* DateUpDown = nullptr;
    QPushButton* CallQBSetup = nullptr;
    // The customer choice of the export; the form's names below point into it.
    quickbooks::QuickBooksCustomerPanel* Customers = nullptr;
    QCheckBox* ManualQBCustomerSelection = nullptr;
    QGroupBox* CustomerPanel = nullptr;
    QPushButton* ShowQBCustomers = nullptr;
    QListWidget* CustomerList = nullptr;
    QStatusBar* StatusBar = nullptr;

    BidSummaryContext& context() { return ctx_; }
    TBidSummaryReport& report() { return report_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls(quickbooks::QuickBooksLink& link);
    int pageFormat();
    // The sums and one report pass per entry of passes, under the pricing lock; then each
    // estimate's taxes. False, with the message shown, when another workstation holds the lock.
    bool price(const std::function<void()>& passes);
    void prepare(int pageCount);

    BidSummaryContext ctx_;
    TBidSummaryReport& report_;
    TPageFormat& pageFormat_;
};

} // namespace costrel::reports
