/*
 * Holds the simulated accounting program that session managers talk to. A function-local static
 * host serves the program unless a test has installed its own with install, and current chooses
 * between the two. refreshFromSettings reloads the program's own host from the settings file and
 * empties its call log, but leaves an installed host untouched. setFaults turns the settings text
 * into the Faults map that fault looks up by call name.
 */
#include "platform/qbsdk/sdk_host.h"

#include "platform/os/settings_store.h"

namespace costrel::qbsdk {

namespace {

// The test's host, not owned here; nullptr makes current() fall back to ownHost().
SdkHost* installed = nullptr;

// Built on first use and rewritten in place by refreshFromSettings, so a reference a session
// manager already holds stays valid.
SdkHost& ownHost()
{
    static SdkHost host;
    return host;
}

} // namespace

SimulatedInstallation SimulatedInstallation::fromSettings(const os::SettingsStore& settings)
{
    SimulatedInstallation s;
    const QString& key = SimulatorKey;
    s.Running = settings.readBool(key, QStringLiteral("Running"), s.Running);
    s.AccessDenied = settings.readBool(key, QStringLiteral("Access denied"), s.AccessDenied);
    s.OpenCompanyFile = settings.readString(key, QStringLiteral("Company file open"), s.OpenCompanyFile);
    s.Country = settings.readString(key, QStringLiteral("Country"), s.Country);
    s.Edition = settings.readString(key, QStringLiteral("Edition"), s.Edition);
    // Only a present value replaces the default list; "2.0, ,3.0" gives [2.0, 3.0], because blank
    // entries are dropped after trimming.
    if (settings.valueExists(key, QStringLiteral("Accepted versions"))) {
        s.AcceptedVersions.clear();
        for (const QString& v :
             settings.readString(key, QStringLiteral("Accepted versions")).split(QLatin1Char(',')))
            if (!v.trimmed().isEmpty())
                s.AcceptedVersions.append(v.trimmed());
    }
    return s;
}

bool SdkHost::fault(const QString& call, long* code) const
{
    const auto it = Faults.find(call);
    if (it == Faults.end())
        return false;
    if (code)
        *code = it->second;
    return true;
}

void SdkHost::setFaults(const QString& text)
{
    Faults.clear();
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0) {
            if (!entry.isEmpty())
                Faults[entry] = 1;
            continue;
        }
        QString value = entry.mid(eq + 1).trimmed();
        bool ok = false;
        // A 0x value is read as unsigned hex and then cast to long, which lets codes be written in
        // the same form as the Error constants; an unreadable value falls back to 1, as a bare
        // name does.
        const long code = value.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                              ? static_cast<long>(value.mid(2).toULong(&ok, 16))
                              : value.toLong(&ok);
        Faults[entry.left(eq).trimmed()] = ok ? code : 1;
    }
}

SdkHost& SdkHost::current()
{
    return installed ? *installed : ownHost();
}

void SdkHost::install(SdkHost* host)
{
    installed = host;
}

void SdkHost::refreshFromSettings()
{
    if (installed)
        return;
    os::SettingsStore settings;
    SdkHost& host = ownHost();
    host.Installation = SimulatedInstallation::fromSettings(settings);
    host.setFaults(settings.readString(SimulatorKey, QStringLiteral("Faults")));
    // The program's own host keeps no log beyond one session manager's calls.
    host.CallLog.clear();
}

} // namespace costrel::qbsdk
