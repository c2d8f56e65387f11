/*
 * A group box whose radio buttons share one exclusive QButtonGroup. A user click (idClicked) and
 * setItemIndex both go through choose. choose updates itemIndex_, sets the checks to match, runs
 * the handler through runShowingFailure, and then emits clicked.
 */
#include "platform/widgets/radio_group.h"

#include "platform/widgets/failure_guard.h"

#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace costrel::widgets {

RadioGroup::RadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent)
{
    new QVBoxLayout(this);
    group_.setExclusive(true);
    // The button ids are the item indexes given in setItems.
    connect(&group_, &QButtonGroup::idClicked, this, [this](int id) { choose(id); });
}

void RadioGroup::setItems(const QStringList& items)
{
    for (QAbstractButton* button : group_.buttons()) {
        group_.removeButton(button);
        delete button;
    }
    items_ = items;
    // Loading new items clears the choice without running the handler.
    itemIndex_ = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        layout()->addWidget(button);
        group_.addButton(button, i);
    }
}

void RadioGroup::arrangeInColumns(int columns)
{
    const QList<QAbstractButton*> buttons = group_.buttons();
    // Deleting the layout leaves the buttons as children of the box, ready for the grid.
    delete layout();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 0, 6, 0); // tight: the title above and the frame below leave room enough
    grid->setVerticalSpacing(0);
    // This is the number of rows rounded up, and the buttons fill one column before the next. For
    // example, 5 items in 2 columns make 3 rows: items 0-2 go in column 0 and items 3-4 in column
    // 1.
    const int rows = (static_cast<int>(buttons.size()) + columns - 1) / std::max(1, columns);
    for (int i = 0; i < buttons.size(); ++i)
        grid->addWidget(buttons[i], i % rows, i / rows);
}

void RadioGroup::setItemIndex(int index)
{
    choose(index);
}

void RadioGroup::choose(int index)
{
    if (index < -1 || index >= items_.size() || index == itemIndex_) {
        // A click on the chosen button changes nothing; keep the buttons as they were.
        if (QAbstractButton* button = group_.button(itemIndex_))
            button->setChecked(true);
        return;
    }
    itemIndex_ = index;
    if (index < 0) {
        // An exclusive group keeps one button checked, so exclusivity is lifted while all the
        // buttons are unchecked.
        group_.setExclusive(false);
        for (QAbstractButton* button : group_.buttons())
            button->setChecked(false);
        group_.setExclusive(true);
    } else {
        group_.button(index)->setChecked(true);
    }
    if (onClick_)
        runShowingFailure(onClick_);
    emit clicked();
}

} // namespace costrel::widgets
