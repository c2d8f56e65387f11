#pragma once

// The "Bid contents" tab: the bid grid with its navigator and the commands that add and remove the
// bid's estimates and other items, the other-item panel with its navigator, type and detail
// buttons, the customer and estimate grids, the "Display" and sort choices, and the routines that
// keep the tab in line with the current bid.
//
// Where its handlers live:
//   bid_contents_page.cpp    construction, the bid commands and the bid grid's double click
//   bid_contents_views.cpp   the bid view's refresh, the two filters, "Display", sorts, hints, counts
//   other_items_panel.cpp    the other-item commands, the detail buttons and the per-bid quantity
#include "bids/bids_context.h"

#include <QObject>
#include <QScopedValueRollback>
#include <QString>

#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::widgets {
class DBGrid;
class DBNavigator;
class RadioGroup;
enum class NavigateButton;
} // namespace costrel::widgets

namespace costrel::bids {

class TEditBidDate;
class TEditBidNumber;
class TSpecifyGeneralDetails;
class TSpecifyMarkupType;
class TSpecifyTaxDetails;

// The controls of the tab that the main window makes: the two panels with their grids and the
// other items' sort choice.
struct BidContentsWidgets {
    QWidget* sheet = nullptr;
    QGroupBox* SelectOtherPanel = nullptr;
    widgets::DBGrid* OtherGrid = nullptr;
    QGroupBox* BidPanel = nullptr;
    widgets::DBGrid* BidGrid = nullptr;
    widgets::RadioGroup* OtherSortBy = nullptr;
};

class BidContentsPage : public QObject {
    Q_OBJECT
public:
    BidContentsPage(const BidContentsWidgets& widgets, BidsContext context);
    ~BidContentsPage() override;

    // Places the controls around the grids after the window has sized the panels and grids.
    void placeControls();

    // Binds the grids, navigators and dialogs to the data module.
    void attach(data::TEstimateData* data, data::ChangeTracking* changes);

    // Bids (bid_contents_page.cpp).
    bool BidNavigatorBeforeAction(widgets::NavigateButton button);
    void BidNavigatorClick(widgets::NavigateButton button);
    void DeleteBidClick();
    void AddEstimateToBidClick();
    void RemoveEstimateFromBidClick();
    void AddOtherToBidClick();
    void CallPrintPreviewBidSummaryClick();
    void RemoveOtherFromBidClick();
    void BidGridDblClick(int column);

    // Views (bid_contents_views.cpp).
    void RefreshBidView();
    int BuildBidEstimatesFilter(bool force, dataset::TableComponent& view);
    int FilterOtherItemsToBid(bool force, dataset::TableComponent& view);
    void EstimateSelectionClick();
    void RestrictToApprovedClick();
    void BidSortGroupClick();
    void ProjectSortBy2Click();
    void ShowBidCountStatus();
    void BidGridCellClick(int column);
    void BidGridTitleClick();
    void CustomerGrid2CellClick();
    void CustomerGrid2TitleClick();
    void ProjectGrid2CellClick();
    void ProjectGrid2TitleClick();
    const QString& CurrentBidName() const { return currentBidName_; }

    // Other items (other_items_panel.cpp).
    void LabelOtherItemColumns();
    bool OtherNavigatorBeforeAction(widgets::NavigateButton button);
    void OtherNavigatorClick(widgets::NavigateButton button);
    void DeleteOtherItemClick();
    void DupOtherItemClick();
    void OtherSortByClick();
    void SetTypeClick();
    void SetTaxDetailsClick();
    void SetMarkupTypeClick();
    void SetGeneralDetailsClick();
    void OtherGridCellClick(int column);
    void OtherGridTitleClick();
    void OtherQtyChange();

    BidContentsWidgets W;
    widgets::DBNavigator* BidNavigator = nullptr;
    QPushButton* DeleteBid = nullptr;
    QPushButton* AddEstimateToBid = nullptr;
    QPushButton* RemoveEstimateFromBid = nullptr;
    QPushButton* AddOtherToBid = nullptr;
    QPushButton* RemoveOtherFromBid = nullptr;
    QPushButton* CallPrintPreviewBidSummary = nullptr;
    widgets::RadioGroup* BidSortGroup = nullptr;
    QCheckBox* RestrictToApproved = nullptr;
    QLabel* BidStatusBar1 = nullptr; // other items in the bid
    QLabel* BidStatusBar2 = nullptr; // estimates in the bid

    widgets::DBNavigator* OtherNavigator = nullptr;
    QPushButton* DeleteOtherItem = nullptr;
    QPushButton* DupOtherItem = nullptr;
    widgets::RadioGroup* OtherType = nullptr;
    QPushButton* SetType = nullptr;
    QPushButton* SetTaxDetails = nullptr;
    QPushButton* SetMarkupType = nullptr;
    QPushButton* SetGeneralDetails = nullptr;

    QGroupBox* EstimatePanel2 = nullptr;
    widgets::DBGrid* CustomerGrid2 = nullptr;
    widgets::DBGrid* ProjectGrid2 = nullptr;
    widgets::RadioGroup* EstimateSelection = nullptr;
    widgets::RadioGroup* ProjectSortBy2 = nullptr;

    TEditBidNumber* EditBidNumber = nullptr;
    TEditBidDate* EditBidDate = nullptr;
    TSpecifyTaxDetails* SpecifyTaxDetails = nullptr;
    TSpecifyMarkupType* SpecifyMarkupType = nullptr;
    TSpecifyGeneralDetails* SpecifyGeneralDetails = nullptr;

private:
    void buildBidPanel();
    void buildOtherPanel();
    void buildEstimatePanel();
    void placeBidControls();
    void placeOtherControls();
    void placeEstimateControls();
    bool ready() const;
    bool restricted() const;
    RecordId currentBidId() const;
    // Stores the new bid "+" filled in, numbered under the options' lock; nothing stored throws.
    void storeNewBid();
    RecordId newId(dataset::TableComponent& table, const char* keyField);
    UpdateStamp stamp() const;
    void setCaptions();
    void noteBid();
    void noteOtherItem();

    BidsContext ctx_;
    // Holds BusyGuard from a navigator's "+" until its click handler has filled the new row, or the
    // insert failed.
    std::optional<QScopedValueRollback<bool>> insertBusy_;
    QString currentBidName_;
    // The other-item view holds the "Show all" filter.
    bool otherShowAll_ = false;
    // The estimate view holds a bid's estimates rather than the customer's.
    bool estimatesRestricted_ = false;
};

} // namespace costrel::bids
