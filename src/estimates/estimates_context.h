#pragma once

#include "data/main_state.h"

#include <QColor>
#include <QString>

#include <functional>

class QWidget;

namespace costrel::data {
class TEstimateData;
class ChangeTracking;
} // namespace costrel::data

namespace costrel::estimates {

using data::RecordId;

// What the Customers and Estimate tabs reach in the main window and in the subsystems built after
// them. The main window fills it in; an empty hook does nothing.
struct EstimatesContext {
    data::MainState* State = nullptr;
    data::TEstimateData* Data = nullptr;
    data::ChangeTracking* Changes = nullptr;
    std::function<data::MainPage()> ActivePage;
    // The bid page's "Display" group put on "Show all" and applied: the estimate list then holds
    // exactly the current customer's live estimates.
    std::function<void()> ShowAllEstimatesOfCustomer;
    // "Appvd only" on the bid page.
    std::function<bool()> ApprovedBidsOnly;
    std::function<void()> UpdateSelectionCaption;
    // A double-click in the Estimate tab's customer grid: the Customers tab is made the active one.
    std::function<void()> ShowCustomersTab;
    // The estimate grid's own routines.
    std::function<void()> ShowEstimateCounts, AdjustLengthColumns, QuickTotalClick;
    std::function<void()> FillSectionPickList, FillLocationPickList, FillEstimatorPickList;
    // The estimate item grid of the main window: its panel (captioned with the estimate), the item
    // of "Sort estimate items by", a column's title, a repaint.
    QWidget* ItemsPanel = nullptr;
    std::function<int()> EstimateSortItem;
    std::function<QString(int)> ItemColumnTitle;
    std::function<void()> RepaintItemGrid;
    // The colour of editable controls (the setup's choice).
    std::function<QColor()> EditColor;
    // Dialogs of other subsystems: the clone window, the estimate report and the work order (with
    // the titles of the item grid's section and location columns).
    std::function<void()> ShowCloneProject, ShowPrintEstimate;
    std::function<void(const QString&, const QString&)> ShowPrintWorkOrder;

    void status(int panel, const QString& text) const
    {
        if (State)
            State->ShowStatusText(panel, text);
    }
    template <typename Hook, typename... Args> static void call(const Hook& hook, Args&&... args)
    {
        if (hook)
            hook(std::forward<Args>(args)...);
    }
};

} // namespace costrel::estimates
