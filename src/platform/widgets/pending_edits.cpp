/*
 * Stores what was typed in a window's data-aware controls. First every grid's open editor is
 * committed, then each distinct table behind the grids, DataLinks and navigators is posted. A
 * write the table's file refused is reported and dropped, and the remaining tables are still
 * posted. Any other failure is shown and stops everything with false. The gate is one
 * application-wide event filter. It calls postPendingEdits before a button or tab acts, and
 * swallows the event when that returns false.
 */
#include "platform/widgets/pending_edits.h"

#include "platform/dataset/table_component.h"
#include "platform/os/exception_text.h"
#include "platform/widgets/data_link.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/db_navigator.h"
#include "platform/widgets/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

#include <algorithm>
#include <vector>

namespace costrel::widgets {

namespace {

void addTable(std::vector<dataset::TableComponent*>& tables, dataset::DataSource* source)
{
    dataset::TableComponent* table = source ? source->dataSet() : nullptr;
    // A table behind several controls is posted only once.
    if (table && std::find(tables.begin(), tables.end(), table) == tables.end())
        tables.push_back(table);
}

// Runs postPendingEdits before a button or a tab of a window acts.
class PendingEditsGate : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool press = event->type() == QEvent::MouseButtonPress &&
                           static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        const bool key = event->type() == QEvent::KeyPress && isActivationKey(static_cast<QKeyEvent*>(event));
        // Only left presses and Space, Return or Enter keys are considered, and only on widgets.
        if ((!press && !key) || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // A disabled button would not act, so nothing is posted for it. A tab bar is gated only on
        // a mouse press, not on keys.
        const bool command = (qobject_cast<QAbstractButton*>(widget) && widget->isEnabled()) ||
                             (press && qobject_cast<QTabBar*>(widget));
        if (!command)
            return false;
        // A refused value keeps its editor; the command does not run.
        return !postPendingEdits(widget->window());
    }

private:
    static bool isActivationKey(const QKeyEvent* event)
    {
        return event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
               event->key() == Qt::Key_Enter;
    }
};

} // namespace

bool postPendingEdits(QWidget* window, const QString& refusalNote)
{
    if (!window)
        return true;
    const QList<DBGrid*> grids = window->findChildren<DBGrid*>();
    // The first grid whose commit is refused ends the call, and later grids are left as they are.
    for (DBGrid* grid : grids)
        if (!grid->commitEdit(refusalNote))
            return false;
    std::vector<dataset::TableComponent*> tables;
    for (DBGrid* grid : grids)
        addTable(tables, grid->dataSource());
    for (DataLink* link : window->findChildren<DataLink*>())
        addTable(tables, link->dataSource());
    for (DBNavigator* navigator : window->findChildren<DBNavigator*>())
        addTable(tables, navigator->dataSource());
    // This runs after the commits, so each cell's value is already in its record when the table is
    // posted.
    for (dataset::TableComponent* table : tables) {
        try {
            if (table->isOpen())
                table->postChanges();
        } catch (const std::exception& error) {
            // A refused write is dropped rather than stopping the command. The loop goes on, and
            // the call can still return true.
            if (table->writeRefused()) {
                dropUnwritableChange(*table, error);
                continue;
            }
            const QString text = os::exceptionText(error);
            // The note follows the error text after a blank line.
            showMessage(refusalNote.isEmpty() ? text : text + QStringLiteral("\n\n") + refusalNote,
                        QStringLiteral("Error"), MessageIcon::Error);
            return false;
        }
    }
    return true;
}

void dropUnwritableChange(dataset::TableComponent& table, const std::exception& error)
{
    // A new row the file refused is dropped whole: the cursor goes back to the row it was on.
    const QString file = table.engineStructure().fileName();
    const QString outcome = table.state() == dataset::TableComponent::State::Insert
                                ? QStringLiteral("\n\nNo row was added to %1.").arg(file)
                                : QStringLiteral("\n\nThe change to %1 was not saved.").arg(file);
    showMessage(os::exceptionText(error) + outcome, QStringLiteral("Error"), MessageIcon::Error);
    try {
        table.cancel();
    } catch (const std::exception&) {
        // Dropping a change held in memory touches no file.
    }
    // The rows are reread even when cancel threw.
    settleAfterTableFailure(table);
}

void settleAfterTableFailure(dataset::TableComponent& table)
{
    try {
        if (table.isOpen())
            table.refresh();
    } catch (const std::exception&) {
        // The same failure, told already.
    }
}

void installPendingEditsGate()
{
    // The static pointer keeps the filter installed once. qApp owns it as its parent.
    static PendingEditsGate* gate = nullptr;
    // With no application yet, nothing is installed, and a later call can still install it.
    if (gate || !qApp)
        return;
    gate = new PendingEditsGate(qApp);
    qApp->installEventFilter(gate);
}

} // namespace costrel::widgets
