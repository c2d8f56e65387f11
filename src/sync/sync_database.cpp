#include "sync/sync_database.h"

#include "data/estimate_data.h"
#include "platform/dataset/table_component.h"
#include "sync/sync_conversions.h"
#include "sync/sync_engine.h"
#include "sync/sync_table_plan.h"

namespace costrel::sync {

namespace {

void progress(SyncEngine& engine, int position)
{
    if (engine.Hooks.Progress)
        engine.Hooks.Progress(position);
}

} // namespace

bool SyncDatabase(SyncEngine& engine, SyncConversions& conversions, data::TEstimateData& data,
                  const std::function<void(const QString& trace)>& copyTrace)
{
    engine.InsertedCount = engine.UpdatedCount = engine.DeletedCount = 0;
    progress(engine, 0);
    engine.status(0, QString());
    engine.status(1, QStringLiteral("Pre-processing Other items"));
    conversions.FillMirrors();

    engine.ApplyReceivedTable = [&conversions](const SyncReply& reply, const QString& name) {
        return conversions.ApplyReceivedTable(reply, name);
    };
    for (const SyncTableStep& step : SyncTablePlan()) {
        // A Cancel takes effect between tables: each table is either exchanged whole or not begun.
        if (engine.Cancelled)
            return engine.showCancelled();
        progress(engine, step.progress);
        engine.status(1, step.statusText);
        dataset::TableComponent* table = data.table(step.component);
        if (!table || !table->isOpen()) {
            engine.status(0, QStringLiteral("Failed on Sync ") + step.serverName + QStringLiteral(" table"));
            engine.status(1, step.serverName.toUpper() + QStringLiteral(" sync failure"));
            return false;
        }
        conversions.RunPreSyncPass(step.pass);
        // The pass ran whole; a Cancel asked for meanwhile stops the run before the exchange.
        if (engine.Cancelled)
            return engine.showCancelled();
        step.fillLists(engine.Lists);
        if (!engine.SyncOneTable(step.serverName, *table))
            return false;
    }

    progress(engine, 95);
    engine.status(1, QStringLiteral("Completing sync"));
    conversions.ReadBackMirrors();
    // A click on Cancel that came during the last table or the read-back is not lost: it is
    // answered, though too late to stop anything.
    engine.breathe();
    progress(engine, 100);
    if (engine.Cancelled)
        engine.status(0, QStringLiteral("The sync had completed before the cancel could act"));
    const QString counts = QString::number(engine.InsertedCount) + QStringLiteral(" records inserted, ") +
                           QString::number(engine.UpdatedCount) + QStringLiteral(" updated, ") +
                           QString::number(engine.DeletedCount) + QStringLiteral(" deleted");
    engine.status(1, QStringLiteral("Completed database sync: ") + counts);
    if (engine.TraceEnabled) {
        engine.trace(QStringLiteral("Complete database sync: ") + counts);
        if (copyTrace)
            copyTrace(engine.Memo.join(QLatin1Char('\n')));
    }
    return true;
}

} // namespace costrel::sync
