#include "platform/widgets/db_navigator.h"

#include "platform/dataset/data_source.h"
#include "platform/dataset/table_component.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/painting_reads_aside.h"

#include <QHBoxLayout>

#include <optional>

namespace costrel::widgets {

namespace {

struct ButtonText {
    NavigateButton button;
    const char* text;
    const char* hint;
};

const ButtonText buttonTexts[] = {
    {NavigateButton::First, "|<", "First record"},  {NavigateButton::Prior, "<", "Prior record"},
    {NavigateButton::Next, ">", "Next record"},     {NavigateButton::Last, ">|", "Last record"},
    {NavigateButton::Insert, "+", "Insert record"}, {NavigateButton::Delete, "-", "Delete record"},
    {NavigateButton::Edit, "^", "Edit record"},     {NavigateButton::Post, "\u2713", "Post edit"},
    {NavigateButton::Cancel, "x", "Cancel edit"},   {NavigateButton::Refresh, "\u21bb", "Refresh data"},
};

} // namespace

DBNavigator::DBNavigator(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const ButtonText& b : buttonTexts) {
        auto* tool = new QToolButton(this);
        tool->setText(QString::fromUtf8(b.text));
        tool->setToolTip(QString::fromUtf8(b.hint));
        NavigateButton which = b.button;
        connect(tool, &QToolButton::clicked, this, [this, which] { click(which); });
        layout->addWidget(tool);
        buttons_[which] = tool;
    }
    updateButtons();
}

void DBNavigator::setDataSource(dataset::DataSource* source)
{
    for (const auto& connection : connections_)
        disconnect(connection);
    connections_.clear();
    source_ = source;
    if (source) {
        connections_ << connect(source, &dataset::DataSource::scrolled, this, &DBNavigator::updateButtons);
        connections_ << connect(source, &dataset::DataSource::stateChanged, this,
                                &DBNavigator::updateButtons);
        connections_ << connect(source, &dataset::DataSource::rowsReset, this, &DBNavigator::updateButtons);
        connections_ << connect(source, &dataset::DataSource::recordEdited, this,
                                &DBNavigator::updateButtons);
    }
    updateButtons();
}

void DBNavigator::setVisibleButtons(const std::set<NavigateButton>& visible)
{
    for (auto& [which, tool] : buttons_)
        tool->setVisible(visible.count(which) != 0);
}

QToolButton* DBNavigator::button(NavigateButton which) const
{
    return buttons_.at(which);
}

void DBNavigator::click(NavigateButton which)
{
    dataset::TableComponent* table = source_ ? source_->dataSet() : nullptr;
    if (!table || !table->isOpen())
        return;
    // The record a refused new row gives the cursor back to.
    const int standing = table->physicalRecord();
    // A "+" leaves a sorted or narrowed list for every record unsorted: a large file's live records
    // are read on another thread while the window paints.
    std::optional<PaintingReadsAside> readsAside;
    if (which == NavigateButton::Insert)
        readsAside.emplace();
    try {
        // The focus goes into the grid before the new row is made: what its page does when the focus
        // enters it (a filter applied again, a move to the first row) is done by then, and cannot
        // take the cursor from the new row that the typing is meant for.
        DBGrid* grid = which == NavigateButton::Insert ? shownGrid() : nullptr;
        if (grid && !grid->hasFocus()) {
            const int failures = failuresShown();
            grid->setFocus(Qt::OtherFocusReason);
            // What the focus entering the grid does failed and has told why: no new row is made.
            if (failuresShown() != failures) {
                updateButtons();
                return;
            }
        }
        if (beforeAction_ && !beforeAction_(which))
            return;
        switch (which) {
        case NavigateButton::First:
            table->first();
            break;
        case NavigateButton::Prior:
            table->prior();
            break;
        case NavigateButton::Next:
            table->next();
            break;
        case NavigateButton::Last:
            table->last();
            break;
        case NavigateButton::Insert:
            // The new row is shown after the last one, where an unsorted list puts it once stored;
            // it stays out of the file until something is stored into it.
            table->append();
            break;
        case NavigateButton::Delete:
            if (confirmDelete_ &&
                showMessage(QStringLiteral("Delete record?"), QStringLiteral("Confirm"),
                            MessageIcon::Question, MessageButtons::OkCancel) != MessageButton::Ok)
                return;
            table->deleteRecord();
            break;
        case NavigateButton::Edit:
            table->edit();
            break;
        case NavigateButton::Post:
            table->post();
            break;
        case NavigateButton::Cancel:
            table->cancel();
            break;
        case NavigateButton::Refresh:
            table->refresh();
            break;
        }
        if (onClick_)
            onClick_(which);
        if (grid)
            grid->focusFirstEditableCell();
    } catch (const std::exception& error) {
        const bool newRow = which == NavigateButton::Insert;
        showMessage(
            os::exceptionText(error) +
                (newRow
                     ? QStringLiteral("\n\nNo row was added to %1.").arg(table->engineStructure().fileName())
                     : QString()),
            QStringLiteral("Error"), MessageIcon::Error);
        if (newRow)
            dropRefusedRow(*table, standing);
        if (onFailure_)
            onFailure_(which);
    }
    updateButtons();
}

void DBNavigator::dropRefusedRow(dataset::TableComponent& table, int standing)
{
    // A new row whose filling or writing failed is dropped: no blank row is left behind, and the
    // cursor goes back to the record it stood on.
    try {
        if (table.isOpen() && table.state() == dataset::TableComponent::State::Insert)
            table.cancel();
        if (table.isOpen() && standing != 0 && table.physicalRecord() != standing)
            table.moveToRecord(standing);
    } catch (const std::exception&) {
        // The new row was never written; its drop cannot fail in the file.
    }
    // What is typed next was meant for the new row: on the "+" it changes no record.
    buttons_[NavigateButton::Insert]->setFocus(Qt::OtherFocusReason);
}

DBGrid* DBNavigator::shownGrid() const
{
    // What the user types after "+" lands in the new row of the grid that shows this table.
    for (DBGrid* grid : window()->findChildren<DBGrid*>())
        if (grid->dataSource() == source_ && grid->editable() && grid->isVisible())
            return grid;
    return nullptr;
}

void DBNavigator::setButtonsWhenShown(bool whenShown)
{
    buttonsWhenShown_ = whenShown;
    if (!whenShown && buttonsStale_)
        updateButtons();
}

void DBNavigator::showEvent(QShowEvent* event)
{
    if (buttonsStale_)
        updateButtons();
    QWidget::showEvent(event);
}

void DBNavigator::updateButtons()
{
    buttonsStale_ = buttonsWhenShown_ && !isVisible() && window()->isVisible();
    if (buttonsStale_)
        return;
    dataset::TableComponent* table = source_ ? source_->dataSet() : nullptr;
    bool open = table && table->isOpen();
    bool editing = open && table->isEditing();
    bool browsing = open && !editing;
    bool hasRows = open && !table->isEmpty();
    bool atStart = !open || table->currentRow() <= 0;
    bool atEnd = !open || table->currentRow() >= table->rowCount() - 1;
    // A move posts the record being edited first, as a move of the table always does.
    buttons_[NavigateButton::First]->setEnabled(open && !atStart);
    buttons_[NavigateButton::Prior]->setEnabled(open && !atStart);
    buttons_[NavigateButton::Next]->setEnabled(open && !atEnd);
    buttons_[NavigateButton::Last]->setEnabled(open && !atEnd);
    buttons_[NavigateButton::Insert]->setEnabled(open);
    buttons_[NavigateButton::Delete]->setEnabled(browsing && hasRows);
    buttons_[NavigateButton::Edit]->setEnabled(browsing && hasRows);
    buttons_[NavigateButton::Post]->setEnabled(editing);
    buttons_[NavigateButton::Cancel]->setEnabled(editing);
    buttons_[NavigateButton::Refresh]->setEnabled(open);
}

} // namespace costrel::widgets
