#pragma once

// Starting a sync run (the Utilities tab's "Sync with cloud" and "Force sync"): the server address
// from the settings, the login, the refusal of a database on a network drive, the login check and,
// when the server agrees, the whole-database sync.

#include "sync/sync_conversions.h"
#include "sync/sync_engine.h"
#include "sync/sync_login.h"

#include <QString>

#include <functional>

namespace costrel::data {
struct MainState;
class TEstimateData;
} // namespace costrel::data

namespace costrel::sync {

// What a run needs of the window around it; empty hooks do nothing.
struct SyncRunHooks {
    // Shows the login dialog; false when it was cancelled. The dialog stores what it accepts.
    std::function<bool(SyncLogin& login)> AskForLogin;
    std::function<bool()> ConfirmForcedSync;
    std::function<void()> FlushChangeLists;
    std::function<void()> StampAllTables;
    std::function<void(bool busy)> BusyCursor;
    // Clears and, while tracing, shows the trace window.
    std::function<void(bool show)> PrepareTraceWindow;
    std::function<void(const QString& text)> CopyToClipboard;
    SetupCalls Setup;
};

// Where the sync server is: values of the settings file.
struct SyncServerSettings {
    QString ServerAddress;   // "https://host/path/"; empty: no server configured
    QString CertificateFile; // extra certificate authorities to trust; empty: the system's
    static SyncServerSettings read();
    void write() const;
};

class SyncRunner {
public:
    SyncRunner(data::MainState& state, data::TEstimateData& data);

    SyncEngine Engine;
    SyncRunHooks Hooks;
    SyncLogin Login; // SyncUserName and SyncPassword
    // Where requests go; read from the settings file at each start unless set.
    std::function<SyncServerSettings()> ServerSettings = &SyncServerSettings::read;

    void SyncToCloudClick();
    void ForceSyncClick();
    // The stored login, or the dialog's when there is none; false when the dialog was cancelled.
    bool EnsureSyncLogin();
    // Starts a run; false when it was refused or did not get through.
    bool RunSync(bool forced);
    // Sends the login request and acts on the answer; true when the whole-database sync ran through.
    bool CheckSyncLogin(const QString& action);

private:
    bool configure();
    void forceSync();
    void guarded(const std::function<void()>& work);
    void setSyncState(bool enabled);
    void status(int panel, const QString& text);
    void busy(bool on);

    data::MainState& state_;
    data::TEstimateData& data_;
};

} // namespace costrel::sync
