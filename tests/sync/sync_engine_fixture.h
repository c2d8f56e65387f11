#pragma once

// A sync engine on a fresh database, talking to the test server, with its status texts, progress
// positions and message boxes recorded.

#include "sync/sync_conversions.h"
#include "sync/sync_engine.h"
#include "sync/sync_server_process.h"
#include "sync/sync_store_fixture.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace costrel::sync::test {

class SyncFixture : public ::testing::Test {
protected:
    SyncFixture() { configure(engine, store); }

    void configure(SyncEngine& e, SyncStore& s)
    {
        e.ServerAddress = server.baseUrl();
        e.OrganizationId = s.state.OrganizationId;
        e.TraceEnabled = true;
        e.Hooks.Status = [this](int panel, const QString& text) {
            statuses.append(QString::number(panel) + ":" + text);
        };
        e.Hooks.Progress = [this](int position) { progress.append(position); };
        // The waits before a request is tried again are noted, not spent.
        e.WaitBeforeRetry = [this](int milliseconds) {
            retryWaits.append(milliseconds);
            return true;
        };
    }

    // Estimators are the simplest synchronised table: PID, NAME and the stamps.
    void addEstimators(int count, int firstId = 1, double update = 1000.0)
    {
        for (int i = 0; i < count; ++i)
            SyncStore::add(store.data.EstimatorTable2, [&](dataset::TableComponent& t) {
                t.setNumber("PID", firstId + i);
                t.setText("NAME", QString("Estimator %1").arg(firstId + i));
                t.setNumber("UPDATE", update);
                t.setNumber("ORGID", 77);
            });
    }

    int unsentCount(dataset::TableComponent& table)
    {
        table.refresh();
        int unsent = 0;
        for (table.first(); !table.eof(); table.next())
            if (table.number("CREATION") < table.number("UPDATE"))
                ++unsent;
        return unsent;
    }

    SyncServerProcess server;
    SyncStore store;
    SyncEngine engine;
    SyncConversions conversions{engine, store.state, store.data};
    costrel::test::MessageRecorder boxes;
    QStringList statuses;
    QList<int> progress;
    QList<int> retryWaits;
};

} // namespace costrel::sync::test
