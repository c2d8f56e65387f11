#pragma once

// The conversions around each table's exchange: the tax and markup mirrors of the other items,
// the pre-sync passes that bring derived fields up to date before sending, and the merge of each
// reply with the passes that convert what arrived.

#include "sync/sync_reply.h"
#include "sync/sync_table_plan.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::sync {

class SyncEngine;

// Calls into the setup dialog after the estimate field names or the cost basis names arrived.
struct SetupCalls {
    std::function<void()> ApplyEstimateFields;
    std::function<void()> LoadCostBasisNames;
};

class SyncConversions {
public:
    SyncConversions(SyncEngine& engine, data::MainState& state, data::TEstimateData& data,
                    SetupCalls setup = {});

    // Copies changed tax and markup other items into their mirrors (before the first table).
    void FillMirrors();
    // Copies mirrors newer than their items back into the other items (after the last table).
    void ReadBackMirrors();
    // The pass that runs right before a table is sent.
    void RunPreSyncPass(PreSyncPass pass);
    // Merges one reply into the table of the server name and converts what it changed.
    bool ApplyReceivedTable(const SyncReply& reply, const QString& serverName);

    // Length of an estimate line or assembly part line as it travels: metres for a metric line,
    // otherwise feet (FEET + INCHES / 12) worked out exactly and rounded half away from zero to the
    // six decimals LENGTH holds.
    static double TravellingLength(bool metric, double feet, double inches, double meters);
    // A received length in feet as FEET and INCHES: the fraction toward zero goes to inches,
    // rounded to four decimals.
    static void SplitFeet(double length, double& feet, double& inches);

private:
    // The pre-send passes, one per table.
    void StampPartCostKinds();
    void CopyLaborRates();
    void StampAssemblyPartLengths();
    void StampBidDateNumbers();
    void CopyTermsToCompany();
    void StampEstimateItemKinds();

    SyncEngine& engine_;
    data::MainState& state_;
    data::TEstimateData& data_;
    SetupCalls setup_;
};

} // namespace costrel::sync
