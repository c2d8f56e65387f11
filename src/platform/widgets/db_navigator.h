#pragma once

#include "platform/dataset/data_source.h"

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <map>
#include <set>

namespace costrel::dataset {
class TableComponent;
} // namespace costrel::dataset

namespace costrel::widgets {

class DBGrid;

enum class NavigateButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

// A row of buttons acting on a data source's table. `beforeAction` runs before a button acts and may
// refuse it by returning false; `onClick` runs after. Delete asks "Delete record?" first.
class DBNavigator : public QWidget {
    Q_OBJECT
public:
    explicit DBNavigator(QWidget* parent = nullptr);

    void setDataSource(dataset::DataSource* source);
    dataset::DataSource* dataSource() const { return source_; }
    void setVisibleButtons(const std::set<NavigateButton>& buttons);
    void setConfirmDelete(bool confirm) { confirmDelete_ = confirm; }
    // A navigator on a page of its own asks its table for its rows only when it is shown: hidden in a
    // shown window, its buttons are set when it is shown. Off by default.
    void setButtonsWhenShown(bool whenShown);

    void setBeforeAction(std::function<bool(NavigateButton)> handler) { beforeAction_ = std::move(handler); }
    void setOnClick(std::function<void(NavigateButton)> handler) { onClick_ = std::move(handler); }
    // Called in place of the click handler when the action failed (after its error box), so that what
    // the before-action handler began is undone.
    void setOnFailure(std::function<void(NavigateButton)> handler) { onFailure_ = std::move(handler); }

    // Acts as a click on the button does.
    void click(NavigateButton button);
    QToolButton* button(NavigateButton button) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateButtons();
    // The editable grid shown on the table; null when none is.
    DBGrid* shownGrid() const;
    // After a "+" that failed: the new row dropped, the cursor on `standing` again.
    void dropRefusedRow(dataset::TableComponent& table, int standing);

    QPointer<dataset::DataSource> source_;
    std::map<NavigateButton, QToolButton*> buttons_;
    std::function<bool(NavigateButton)> beforeAction_;
    std::function<void(NavigateButton)> onClick_;
    std::function<void(NavigateButton)> onFailure_;
    bool confirmDelete_ = true;
    bool buttonsWhenShown_ = false;
    bool buttonsStale_ = false;
    QList<QMetaObject::Connection> connections_;
};

} // namespace costrel::widgets
