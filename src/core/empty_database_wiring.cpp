/*
 * Makes the screen's TEmptyDB dialog on first need and reuses it afterwards, handing it three
 * hooks that call back into the main screen and StartupServices. ConnectEmptyDatabase installs a
 * ShowEmptyDatabase hook that fetches or makes that dialog and shows it.
 */
#include "core/empty_database_wiring.h"

#include "core/main_screen.h"
#include "core/startup_services.h"
#include "exchange/empty_db_dialog.h"

#include <QCheckBox>

namespace costrel::core {

exchange::TEmptyDB* EmptyDatabaseDialog(TMainScreen& screen, StartupServices& services)
{
    // The existing dialog is found by object name among the screen's direct children, so every
    // later call returns the same one.
    if (auto* dialog =
            screen.findChild<exchange::TEmptyDB*>(QStringLiteral("TEmptyDB"), Qt::FindDirectChildrenOnly))
        return dialog;
    // Without a data module no dialog is made, and the hook then shows nothing.
    if (!screen.Data)
        return nullptr;
    // The hooks capture raw pointers, so the screen and the services must outlive the dialog; the
    // dialog itself is parented to the screen.
    TMainScreen* s = &screen;
    StartupServices* v = &services;
    exchange::EmptyDbHooks hooks;
    hooks.UntickRestrictCustomer = [s] {
        // The check box is looked up when the hook runs; if none is found, nothing happens.
        if (auto* restrict = s->findChild<QCheckBox*>(QStringLiteral("RestrictCustomer")))
            restrict->setChecked(false);
    };
    hooks.PackAndReindexAll = [s, v] { v->PackAndReindexAll(*s); };
    hooks.ApplyCustomerFilters = [s, v] { v->ApplyCustomerFilters(*s); };
    return new exchange::TEmptyDB(screen.State, *screen.Data, hooks, &screen);
}

void ConnectEmptyDatabase(TMainScreen& screen, StartupServices& services)
{
    TMainScreen* s = &screen;
    StartupServices* v = &services;
    // Made at the first opening, once the data module is there; it keeps the choices for the run.
    screen.Hooks.ShowEmptyDatabase = [s, v] {
        if (exchange::TEmptyDB* dialog = EmptyDatabaseDialog(*s, *v))
            dialog->ShowDialog();
    };
}

} // namespace costrel::core
