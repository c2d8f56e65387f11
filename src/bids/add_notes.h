#pragma once

// "Add project description text": appends the bid's estimate items to its project description as
// lines in aligned columns, every item at once ("Add all") or one by double click.
#include "bids/bid_line_list.h"
#include "bids/item_description_lines.h"
#include "costing/estimate_sums.h"

#include <QPoint>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;

namespace costrel::data {
class TEstimateData;
class ChangeTracking;
struct MainState;
} // namespace costrel::data

namespace costrel::widgets {
class DBGrid;
class DBNavigator;
} // namespace costrel::widgets

namespace costrel::bids {

struct AddNotesContext {
    data::MainState* State = nullptr;
    data::TEstimateData* Data = nullptr;
    data::ChangeTracking* Changes = nullptr;
    // The live rows of an estimate in the order to list them.
    std::function<std::vector<LineListItem>(std::int64_t pid)> EstimateItems;
    // The bid's markup fractions from its markup items.
    std::function<estimates::MarkupFractions(std::int64_t bidId)> ComputeMarkupRates;
    // The markup the bid prints on estimates costing material and labor (whole cents).
    std::function<SpreadMarkup(std::int64_t bidId, money::Cents material, money::Cents labor)> EstimateMarkup;
    // The template's description font ("F3") on the measuring label.
    std::function<void(QWidget& label)> LoadDescriptionFont;
    // The width of the template's description box on paper (0: no limit), for lines that fit it.
    std::function<int()> DescriptionBoxWidth;
    // Called after the description changed, so the tab shows it.
    std::function<void()> RefreshBidView;
};

class TAddNotes : public QWidget {
    Q_OBJECT
public:
    explicit TAddNotes(AddNotesContext context);
    ~TAddNotes() override;

    void ShowAddNotes(std::int64_t bidId);
    void FilterBidEstimates();
    void ProjectGrid2CellClick();
    void AddAllClick();
    void EstDescGridDblClick();
    QStringList BuildItemDescriptionLines(bool subtotals, bool units, std::int64_t itemId);

    widgets::DBGrid* ProjectGrid2 = nullptr;
    widgets::DBGrid* EstDescGrid = nullptr;
    widgets::DBNavigator* RzDBNavigator1 = nullptr;
    QCheckBox* IncludeSubtotals = nullptr;
    QCheckBox* IncludeUnitLengths = nullptr;
    QPushButton* AddAll = nullptr;
    QPushButton* Done = nullptr;
    QLabel* FontTest = nullptr;

    bool OpenFlag = false;
    bool ItemHeaderAdded = false;
    std::int64_t BidId = 0;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void addLines(std::int64_t itemId);
    void filterItems(std::int64_t pid);

    AddNotesContext ctx_;
    estimates::MarkupFractions markup_;
    // Where the window was put when it opened, and where the user left it after moving it: it
    // opens there again.
    QPoint placedAt_;
    std::optional<QPoint> movedTo_;
};

} // namespace costrel::bids
