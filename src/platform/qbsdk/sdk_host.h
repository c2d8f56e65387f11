#pragma once

// The simulated accounting program that the session manager talks to: whether it runs, which
// company file it has open, its country and the qbXML versions it accepts, plus faults to inject
// and a log of the calls made. The program's own host reads all of this from the settings file
// (key SimulatorKey) at each new session manager; tests install a host of their own.

#include "platform/os/settings_store.h"

#include <QString>
#include <QStringList>

#include <map>

namespace costrel::qbsdk {

inline const QString SimulatorKey = os::VersionSettingsKey + QStringLiteral("\\QuickBooks simulator");

struct SimulatedInstallation {
    bool Running = true;
    bool AccessDenied = false;
    // The company file the accounting program has open; empty: none.
    QString OpenCompanyFile;
    QString Country = QStringLiteral("US");
    QString Edition = QStringLiteral("Pro 2004");
    QStringList AcceptedVersions{QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("2.0"),
                                 QStringLiteral("3.0")};

    // Values "Running", "Access denied", "Company file open", "Country", "Edition",
    // "Accepted versions" (comma-separated); a missing value keeps the default above.
    static SimulatedInstallation fromSettings(const os::SettingsStore& settings);
};

class SdkHost {
public:
    SimulatedInstallation Installation;

    // Faults by call: "OpenConnection" and "BeginSession" give the code as their result;
    // "QBXMLVersionsForSession", "CreateMsgSetRequest", "DoRequests", "ResponseList", "Response",
    // "EndSession" and "CloseConnection" fail (the value is their result where they return one);
    // a request's name ("CustomerQuery") makes its response carry the value as status code;
    // "SaveCompanyFile" makes every save of a changed file fail as a full disk would.
    std::map<QString, long> Faults;
    // Every call of a session manager in order, its release as "Release".
    QStringList CallLog;

    // Whether a fault is set for a call; its value in *code.
    bool fault(const QString& call, long* code = nullptr) const;
    // Faults in the settings form "Name=code, Name" (a name alone fails with code 1).
    void setFaults(const QString& text);

    // The host in use: the program's own unless a test installed another (not owned; nullptr
    // restores the program's own).
    static SdkHost& current();
    static void install(SdkHost* host);
    // Re-reads the program's own host from the settings file; does nothing for an installed one.
    static void refreshFromSettings();
};

} // namespace costrel::qbsdk
