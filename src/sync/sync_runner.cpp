/*
 * Starts a sync run from the two Utilities commands and carries it through the login check. Each
 * click checks that a database is open and reads the server settings, then runs the rest inside
 * guarded(). guarded() turns a thrown exception into a status line and an error box, and always
 * drops the busy cursor. RunSync() refuses a database on a network path, resets the engine and its
 * trace, then sends a "TEST" login request. The server's answer decides whether the whole-database
 * sync runs and whether the sync-enabled option is switched on or off.
 */
#include "sync/sync_runner.h"

#include "data/estimate_data.h"
#include "data/main_state.h"
#include "data/path_checks.h"
#include "data/program_options.h"
#include "platform/dataset/table_component.h"
#include "platform/os/clock.h"
#include "platform/os/exception_text.h"
#include "platform/os/os_error.h"
#include "platform/os/settings_store.h"
#include "platform/widgets/message_box.h"
#include "setup/organization_id.h"
#include "sync/sync_database.h"

#include <QDate>

namespace costrel::sync {

namespace {

// Sync values live under the version's settings key, in its "Sync" subkey.
const QString SyncSettingsKey = os::VersionSettingsKey + QStringLiteral("\\Sync");

} // namespace

SyncServerSettings SyncServerSettings::read()
{
    // Both values are trimmed, so an address of only spaces reads as empty and configure() refuses
    // it.
    const os::SettingsStore store;
    SyncServerSettings s;
    s.ServerAddress = store.readString(SyncSettingsKey, QStringLiteral("Server address")).trimmed();
    s.CertificateFile = store.readString(SyncSettingsKey, QStringLiteral("Certificate file")).trimmed();
    return s;
}

void SyncServerSettings::write() const
{
    os::SettingsStore store;
    store.writeString(SyncSettingsKey, QStringLiteral("Server address"), ServerAddress);
    store.writeString(SyncSettingsKey, QStringLiteral("Certificate file"), CertificateFile);
}

SyncRunner::SyncRunner(data::MainState& state, data::TEstimateData& data) : state_(state), data_(data)
{
    // The engine's status messages go to the same status panels as the runner's own.
    Engine.Hooks.Status = [this](int panel, const QString& text) { state_.ShowStatusText(panel, text); };
}

void SyncRunner::status(int panel, const QString& text)
{
    state_.ShowStatusText(panel, text);
}

void SyncRunner::busy(bool on)
{
    // With no hook set, the cursor is left as it is.
    if (Hooks.BusyCursor)
        Hooks.BusyCursor(on);
}

bool SyncRunner::configure()
{
    // Settings are read at every start through the replaceable ServerSettings, so a changed
    // settings file takes effect without a restart.
    const SyncServerSettings settings = ServerSettings();
    if (settings.ServerAddress.isEmpty()) {
        widgets::showError(
            QStringLiteral("No sync server is configured: set \"Server address\" under the Sync key of the "
                           "settings file."),
            QStringLiteral("Sync advisory"));
        return false;
    }
    Engine.ServerAddress = settings.ServerAddress;
    http::HttpOptions options;
    options.certificateFile = settings.CertificateFile;
    // A fresh HTTP client is built for each run, so a changed certificate file is picked up too.
    Engine.Http = http::HttpClient(options);
    return true;
}

bool SyncRunner::EnsureSyncLogin()
{
    // Each run reloads the stored login, replacing whatever Login held before. The dialog is asked
    // only when that login is incomplete, and with no dialog hook the result is false.
    Login = ReadStoredLogin(data_.ParamsTable);
    if (Login.complete())
        return true;
    return Hooks.AskForLogin && Hooks.AskForLogin(Login);
}

void SyncRunner::guarded(const std::function<void()>& work)
{
    // Only std::exception is caught. Anything else passes up to the caller.
    try {
        work();
    } catch (const std::exception& e) {
        // A table that cannot be written (locked by another workstation, a full disk) ends the run;
        // what was merged before stays merged.
        busy(false);
        status(1, QStringLiteral("Sync stopped: ") + os::exceptionText(e));
        widgets::showError(os::exceptionText(e), QStringLiteral("Sync error"));
    }
    // This runs on both paths. After an exception it repeats the earlier call, which does no harm.
    busy(false);
}

void SyncRunner::SyncToCloudClick()
{
    // A closed database or a missing server address ends the click before any login or hook runs.
    if (!state_.DatabaseOpen || !configure())
        return;
    guarded([this] {
        if (!EnsureSyncLogin())
            return;
        busy(true);
        // Pending change lists are flushed before the run begins, and only in the ordinary sync,
        // not the forced one.
        if (Hooks.FlushChangeLists)
            Hooks.FlushChangeLists();
        RunSync(false);
    });
}

void SyncRunner::ForceSyncClick()
{
    if (!state_.DatabaseOpen || !configure())
        return;
    guarded([this] { forceSync(); });
}

void SyncRunner::forceSync()
{
    if (!EnsureSyncLogin())
        return;
    // A ConfirmForcedSync hook replaces the built-in question. The question's default button is
    // No, so pressing Enter does not force the sync.
    const bool confirmed =
        Hooks.ConfirmForcedSync
            ? Hooks.ConfirmForcedSync()
            : widgets::showMessage(
                  {QStringLiteral("This will force this database into the cloud. Please confirm."),
                   QStringLiteral("Sync advisory"), widgets::MessageIcon::Question,
                   widgets::MessageButtons::YesNo, widgets::MessageButton::No}) ==
                  widgets::MessageButton::Yes;
    if (!confirmed)
        return;
    status(0, QStringLiteral("Start sync"));
    status(1, QString());
    busy(true);
    RunSync(true);
}

bool SyncRunner::RunSync(bool forced)
{
    Engine.TraceEnabled = state_.SyncTrace;
    Engine.OrganizationId = state_.OrganizationId;
    // The network-path refusal comes before any table is touched or stamped.
    if (data::IsNetworkPath(state_.DataFolder)) {
        widgets::showError(QStringLiteral("Sync to cloud does not work with a remote database"),
                           QStringLiteral("Advisory"));
        busy(false);
        return false;
    }
    if (!data_.CostFieldsTable2.isOpen())
        data_.CostFieldsTable2.open();
    status(1, QString());
    Engine.resetRun();
    // The first call clears the trace window. The second call shows it, and only while tracing is
    // on.
    if (Hooks.PrepareTraceWindow)
        Hooks.PrepareTraceWindow(false);
    if (forced) {
        // Only a forced run stamps every table before the exchange.
        if (Hooks.StampAllTables)
            Hooks.StampAllTables();
        Engine.trace(QStringLiteral("Start force sync: Initiate connection"));
    } else {
        Engine.trace(QStringLiteral("Start sync: Initiate connection"));
    }
    Engine.Lists.clear();
    if (Engine.TraceEnabled && Hooks.PrepareTraceWindow)
        Hooks.PrepareTraceWindow(true);
    // "TEST" is the action sent with this first login request.
    return CheckSyncLogin(QStringLiteral("TEST"));
}

void SyncRunner::setSyncState(bool enabled)
{
    data::ProgramOptions options;
    options.ESYNC = enabled;
    // Only the ESYNC field is written, so the other program options in the parameters table stay
    // as they are.
    options.write(data_.ParamsTable, {QStringLiteral("ESYNC")});
    data_.ParamsTable.refresh();
    // Pack and re-index asks this before purging: from the first accepted login on, soft-deleted
    // records wait for the sync to send them.
    state_.SyncEnabled = enabled;
}

bool SyncRunner::CheckSyncLogin(const QString& action)
{
    LoginRequest request;
    request.serverAddress = Engine.ServerAddress;
    request.organizationId = state_.OrganizationId;
    if (data_.MyCompanyTable.isOpen() && !data_.MyCompanyTable.isEmpty())
        request.companyName = data_.MyCompanyTable.text(QStringLiteral("MYCOMPY"));
    request.login = Login;
    request.deviceId = GetDeviceId(data_.ParamsTable);
    // A valid date set in the state overrides the clock's date.
    request.today = state_.Today.isValid() ? state_.Today : os::currentDateTime().date();
    request.action = action;
    if (Engine.Hooks.Progress)
        Engine.Hooks.Progress(0);
    // The request carries the password: neither it nor its URL goes to the trace.
    const http::HttpResult result = Engine.Transport(LoginUrl(request), nullptr);
    if (!result.ok) {
        busy(false);
        // A cancelled request ends through the engine's cancel handling and writes no error to the
        // status panels.
        if (result.cancelled)
            return Engine.showCancelled();
        // The reason is libcurl's or the status; it never holds the URL, so never the password.
        Engine.trace(QStringLiteral("Sync error: login request failed (") + result.error + QLatin1Char(')'));
        status(0, result.error);
        status(1, QStringLiteral("HTTP request failure"));
        return false;
    }
    bool synced = false;
    switch (ReadLoginAnswer(result.body)) {
    case LoginAnswer::DoSync:
        busy(true);
        // Sync is enabled before the exchange starts, so it stays enabled even if the exchange
        // later throws.
        setSyncState(true);
        status(1, QStringLiteral("Start sync"));
        {
            // The conversions live only inside this block, so they are destroyed before
            // busy(false) runs.
            SyncConversions conversions(Engine, state_, data_, Hooks.Setup);
            synced = SyncDatabase(Engine, conversions, data_, Hooks.CopyToClipboard);
        }
        break;
    case LoginAnswer::InvalidLogin:
        Engine.trace(QStringLiteral("Sync: Login is invalid"));
        // Both the stored login and the in-memory copy are cleared. The next run then reloads an
        // empty login and asks for a new one.
        setup::ClearSyncLogin(data_.ParamsTable);
        Login = {};
        setSyncState(false);
        status(1, QStringLiteral("Cannot sync: User name and/or password do not match"));
        break;
    case LoginAnswer::InvalidOrganization:
        Engine.trace(QStringLiteral("Sync: Organization id is invalid"));
        setSyncState(false);
        status(1, QStringLiteral("Cannot sync: Organization id not accepted by the server"));
        break;
    case LoginAnswer::Unknown:
        // An unknown answer leaves the sync-enabled option as it was.
        Engine.trace(QStringLiteral("Cannot sync: Unknown server error"));
        status(1, QStringLiteral("Cannot sync: Unknown server error"));
        break;
    }
    busy(false);
    return synced;
}

} // namespace costrel::sync
