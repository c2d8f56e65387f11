#pragma once

#include "core/main_screen.h"
#include "core/shutdown.h"
#include "core/startup_sequence.h"
#include "core/startup_services.h"
#include "core/window_settings.h"
#include "data/estimate_data.h"
#include "data/program_options.h"
#include "platform/dbf/table.h"
#include "platform/dbf/table_paths.h"

#include <functional>

namespace costrel::test {

// One run of the program in the test's home: the data module, the main window with its services,
// and a count of the requests to close the window.
struct ProgramRun {
    core::StartupServices services;
    data::TEstimateData data;
    core::TMainScreen screen;
    int closeRequests = 0;

    ProgramRun()
    {
        screen.Services = &services;
        core::ConnectMainWindowHooks(screen, services);
        screen.AttachData(&data);
        screen.State.CloseMainWindow = [this] { ++closeRequests; };
    }

    // What showing the window does: the window settings, then the whole start-up.
    void start()
    {
        core::LoadWindowSettings(screen);
        core::StartupSequence sequence(screen, services);
        sequence.runAll();
    }

    void shutDown() { core::RunFormDestroy(screen); }

    data::ProgramOptions options() { return data::ProgramOptions::read(data.ParamsTable); }
    void writeOptions(const data::ProgramOptions& options, const QStringList& fields)
    {
        options.write(data.ParamsTable, fields);
    }
};

// Appends parts 1..count to the data folder's parts.DBF through a table of its own: PARTID, CODE
// "P0001" on, and the description given. Returns the table's path.
inline QString AppendParts(ProgramRun& run, int count, const std::function<QString(int)>& description)
{
    const QString folder = run.screen.State.DataFolder;
    dbf::Table parts;
    parts.open(folder, "parts.DBF");
    for (int id = 1; id <= count; ++id) {
        parts.clearBuffer();
        parts.setInteger("PARTID", id);
        parts.setText("CODE", QStringLiteral("P%1").arg(id, 4, 10, QLatin1Char('0')));
        parts.setText("DESC", description(id));
        parts.setNumber("UPDATE", 1);
        parts.append();
    }
    return dbf::resolveTablePath(folder, "parts.DBF");
}

// Adds a customer to the run's customers table.
inline void AppendCustomer(ProgramRun& run, data::RecordId cid, const QString& name)
{
    dataset::TableComponent& customers = run.data.CompanyTable2;
    customers.append();
    customers.setInteger("CID", cid);
    customers.setText("NAME", name);
    customers.setBoolean("DELETEDX", false);
    customers.post();
}

} // namespace costrel::test
