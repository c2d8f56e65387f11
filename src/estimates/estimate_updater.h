#pragma once

// "Update" on the Estimate tab and the first run's refresh of every estimate: the catalog's current
// values copied into the estimates' rows again. One refresher for the run keeps the catalog's keys
// between clicks while the catalog files stay unchanged.
#include "estimates/catalog_refresh.h"
#include "estimates/estimates_context.h"
#include "platform/widgets/long_work.h"

#include <QObject>
#include <QString>

#include <memory>

class QPushButton;
class QWidget;

namespace costrel::estimates {

class EstimateItemsView;

class EstimateUpdater : public QObject {
    Q_OBJECT
public:
    // The button goes on the item panel (the parent of the item grid), beside "Duplicate".
    EstimateUpdater(EstimatesContext& context, EstimateItemsView& items, QWidget* itemPanel);
    ~EstimateUpdater() override;

    void UpdateEstimateClick();
    // Refreshes the estimate the item grid shows; returns the rows rewritten (also in the status bar).
    int UpdateEstimateFromCatalog(bool refreshAll);
    // Every live estimate of every live customer, in refresh-all mode, with progress in the status
    // bar and to `progress` (which cannot stop it). Returns the rows rewritten.
    int UpdateAllEstimates(const widgets::WorkProgress& progress = {});

    QPushButton* UpdateEstimate = nullptr;

private:
    CatalogRefresher* refresher();
    // The estimate rows and their pick lists shown again after rows were rewritten.
    void showRewrittenRows();
    bool ready() const;

    EstimatesContext& ctx_;
    EstimateItemsView& items_;
    SectionFillMode sections_;
    std::unique_ptr<CatalogRefresher> refresher_;
    QString refresherFolder_; // the database the refresher's files belong to
};

} // namespace costrel::estimates
