#include "core/keyboard_hook.h"

#include "core/main_screen.h"
#include "platform/widgets/db_grid.h"
#include "platform/widgets/failure_guard.h"
#include "platform/widgets/radio_group.h"

#include <QApplication>
#include <QKeyEvent>

namespace costrel::core {

KeyboardHook::KeyboardHook(TMainScreen& screen) : QObject(&screen), screen_(screen) {}

void KeyboardHook::install()
{
    if (!installed_)
        qApp->installEventFilter(this);
    installed_ = true;
}

void KeyboardHook::remove()
{
    qApp->removeEventFilter(this);
    installed_ = false;
}

bool KeyboardHook::eventFilter(QObject* watched, QEvent* event)
{
    // A key travels up to the parents of its first receiver: only the first delivery counts.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    QWidget* focus = QApplication::focusWidget();
    if (focus && watched != focus)
        return false;
    if (!screen_.isAncestorOf(static_cast<QWidget*>(watched)) && watched != &screen_)
        return false;
    // A key whose command failed was the program's: the reason is shown and the key goes no further.
    bool taken = true;
    widgets::runShowingFailure([&] { taken = keyDown(static_cast<QKeyEvent*>(event)->key(), watched); });
    return taken;
}

bool KeyboardHook::inCellEditor(QObject* receiver)
{
    for (QObject* o = receiver; o; o = o->parent())
        if (auto* grid = qobject_cast<widgets::DBGrid*>(o))
            return grid != receiver && grid->isCellEditorOpen();
    return false;
}

bool KeyboardHook::keyDown(int key, QObject* receiver)
{
    data::MainState& state = screen_.State;
    const data::MainPage page = screen_.activePage();
    switch (key) {
    case Qt::Key_Insert:
        // The adding holds BusyGuard while it inserts and fills the row.
        if (page == data::MainPage::Materials && receiver == screen_.PartsGrid) {
            state.NewRowExpected[data::RecordKind::Parts] = true;
            if (screen_.Hooks.AddPartItem)
                screen_.Hooks.AddPartItem(false);
        } else if (page == data::MainPage::LaborRates && receiver == screen_.LaborItemGrid) {
            state.NewRowExpected[data::RecordKind::LaborItems] = true;
            if (screen_.Hooks.AddLaborItem)
                screen_.Hooks.AddLaborItem(false);
        }
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Inside a cell editor Tab stores the value and moves to the next cell.
        if (inCellEditor(receiver))
            return false;
        return !(state.CustomersTabActive || state.MyCompanyTabActive || state.BidDocumentTabActive ||
                 state.EstimateGridFocused || state.PartsGridFocused || state.LaborGridFocused ||
                 state.AssemblyGridFocused || state.OtherGridFocused);
    case Qt::Key_F2: {
        auto* parts = screen_.findChild<widgets::RadioGroup*>(QStringLiteral("PartsSelection"));
        if (page == data::MainPage::Estimate && state.EstimateGridFocused && parts &&
            parts->itemIndex() == 1 && screen_.Hooks.AddEstimateItemToAssembly)
            screen_.Hooks.AddEstimateItemToAssembly();
        return false;
    }
    default:
        return false;
    }
}

} // namespace costrel::core
