/*
 * The main window's shut-down runs once, and only after a finished start-up. It notes the pending
 * changes, writes the program options into the params table, closes the tables, keeps the item
 * index for the next start, clears the change lists and saves the window settings, then makes the
 * automatic backup. Each step runs inside guarded, so a failure is reported once by its reason and
 * the later steps still run. The one-argument form supplies the window's services, or a static
 * default, and a fresh settings store.
 */
#include "core/shutdown.h"

#include "core/main_screen.h"
#include "core/main_window_controls.h"
#include "core/startup_services.h"
#include "core/window_settings.h"
#include "data/database_open.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "estimates/estimate_page.h"
#include "platform/os/exception_text.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/message_box.h"
#include "platform/widgets/told_once.h"

#include <QCheckBox>
#include <QTabWidget>

namespace costrel::core {

namespace {

// A closed or empty table gives 0, so no record is remembered for that list.
double keyOf(dataset::TableComponent& table, const char* field)
{
    if (!table.isOpen() || table.isEmpty())
        return 0;
    return static_cast<double>(table.integer(QString::fromLatin1(field)));
}

void writeOptions(TMainScreen& screen, const MainWindowControls& controls, int page)
{
    const data::MainState& state = screen.State;
    data::TEstimateData& data = *screen.Data;
    data::ProgramOptions o;
    o.SF2 = state.QuickBooksSettings.AutomaticAccessOff;
    o.PAGE = page;
    o.CID = keyOf(data.CompanyTable, "CID");
    o.PID = keyOf(data.ProjectsTable, "PID");
    o.COUNT2 = keyOf(data.BidTable, "BIDID");
    // With no "Restrict to active customers" box this is false, but the field is also dropped from
    // the write below.
    o.USEPOSTAL = controls.RestrictCustomer && controls.RestrictCustomer->isChecked();
    const data::WorkOrderChoices& w = state.WorkOrderOptions;
    o.RTS = w.RTS;
    o.SSN = w.SSN;
    o.RTL = w.RTL;
    o.SLN = w.SLN;
    o.SMT = w.SMT;
    o.SLT = w.SLT;
    o.PE = w.PE;
    o.SCA = w.SCA;
    o.SPPM = w.SPPM;
    o.SPPL = w.SPPL;
    o.WOTITLE = w.WOTITLE;
    o.SUBTITLE1 = w.SUBTITLE1;
    o.SUBTITLE2 = w.SUBTITLE2;
    // writeEach stores only the fields named here, so an option set above but not listed is never
    // saved.
    QStringList fields{"SF2",  "PAGE", "CID",     "PID",       "COUNT2",   "USEPOSTAL", "RTS",
                       "SSN",  "RTL",  "SLN",     "SMT",       "SLT",      "PE",        "SCA",
                       "SPPM", "SPPL", "WOTITLE", "SUBTITLE1", "SUBTITLE2"};
    // Without the box there is no choice to store: the one stored stays.
    if (!controls.RestrictCustomer)
        fields.removeOne(QStringLiteral("USEPOSTAL"));
    // One value that cannot be stored costs no other: the rest are written, it is named once.
    const QStringList notStored = o.writeEach(data.ParamsTable, fields);
    if (!notStored.isEmpty())
        widgets::showMessage(QStringLiteral("Closing Costrel Works: these program options could not be "
                                            "saved; every other one was.\n") +
                                 notStored.join(QLatin1Char('\n')),
                             QStringLiteral("Error"), widgets::MessageIcon::Error);
}

// A failing step is reported with what it was doing and the later ones still run: the tables must be
// closed and the settings and backup made whatever happened to the options.
template <typename Step> void guarded(const QString& doing, Step step)
{
    try {
        step();
    } catch (const std::exception& error) {
        const QString reason = os::exceptionText(error);
        // The same reason from several failing steps is shown only the first time.
        if (widgets::FirstTelling(reason))
            widgets::showMessage(QStringLiteral("Closing Costrel Works: %1 failed.\n%2").arg(doing, reason),
                                 QStringLiteral("Error"), widgets::MessageIcon::Error);
    }
}

} // namespace

void RunFormDestroy(TMainScreen& screen, StartupServices& services, os::SettingsStore& settings)
{
    data::MainState& state = screen.State;
    // The flag is cleared at once, so a second call returns here; a window closed during start-up
    // never reaches the writes.
    if (!state.StartupDone)
        return;
    state.StartupDone = false;
    state.CurrentIds[data::RecordKind::Customers] = 0;
    state.CurrentIds[data::RecordKind::EstimateItems] = 0;

    const int index = screen.TabControl->currentIndex();
    // Only tabs 0 to 7 are stored, the range step 12 of the start-up accepts; no current tab (-1)
    // or tab 8 stores 0.
    const int page = index >= 0 && index <= 7 ? index : 0;
    // This step is outside the database test, so it runs even when the database did not open.
    guarded(QStringLiteral("stamping the changed records"), [&] { services.FlushChangeLists(screen); });

    if (state.DatabaseOpen && screen.Data) {
        // The controls are read once and shared by the options write and the window-settings save.
        const MainWindowControls controls = controlsOf(screen);
        guarded(QStringLiteral("saving the program options"), [&] { writeOptions(screen, controls, page); });
        // Closing comes after the options write, which goes through ParamsTable.
        guarded(QStringLiteral("closing the tables"), [&] { services.CloseAllTables(screen); });
        // The item index for the next start, beside the backup.
        if (screen.EstimateTab)
            screen.EstimateTab->items().index().keepForNextStart(data::DataFolderOf(state, *screen.Data));
        for (int k = 0; k < data::RecordKindCount; ++k)
            state.ChangeLists[static_cast<data::RecordKind>(k)].clear();
        guarded(QStringLiteral("saving the window settings"),
                [&] { SaveWindowSettings(state, controls, settings); });
    }

    // The backup does not depend on DatabaseOpen; only AutoBackupOff skips it.
    if (!state.AutoBackupOff)
        guarded(QStringLiteral("the backup"), [&] { services.BackupDatabase(screen); });
}

void RunFormDestroy(TMainScreen& screen)
{
    // A static default serves a screen without its own services and lasts for the rest of the run.
    static StartupServices fallback;
    os::SettingsStore settings;
    RunFormDestroy(screen, screen.Services ? *screen.Services : fallback, settings);
}

} // namespace costrel::core
