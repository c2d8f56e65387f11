#pragma once

// The whole-database sync's plan: the 22 synchronised tables in their order of exchange, with their
// server names, components, keys, progress positions, status texts, pre-sync passes and field lists.

#include "sync/sync_field_lists.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace costrel::sync {

enum class PreSyncPass {
    None,
    PartCostKinds,
    LaborRateCopy,
    AssemblyPartLengths,
    BidDateNumber,
    TermsCopy,
    EstimateItemKinds
};

struct SyncTableStep {
    int progress = 0;
    QString statusText;
    QString serverName;
    QString component; // the data module's component, by name
    QString keyField;
    PreSyncPass pass = PreSyncPass::None;
    QStringList noSend;
    QStringList noReceive;
    QList<QPair<QString, QString>> renames; // local field, server key
    QStringList integers;
    QStringList inverted;

    // Loads the step's entries into the engine's lists (emptied first).
    void fillLists(SyncFieldLists& lists) const;
};

// The 22 steps, in order.
const std::vector<SyncTableStep>& SyncTablePlan();

} // namespace costrel::sync
