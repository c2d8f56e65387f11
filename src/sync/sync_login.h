#pragma once

// The sync login: the stored user name and protected password, the device id made once per
// installation, the login request and the reading of its answer.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QUuid>

#include <cstdint>

namespace costrel::dataset {
class TableComponent;
}

namespace costrel::sync {

struct SyncLogin {
    QString UserName;
    QString Password;
    // Both hold at least 4 characters.
    bool complete() const;
};

// USERNAME and PASSWORD of the options table; a password stored as typed reads as itself.
SyncLogin ReadStoredLogin(dataset::TableComponent& params);
// Stores the login, the password protected. Throws os::OsError when the password is too long to
// be stored protected.
void StoreLogin(dataset::TableComponent& params, const SyncLogin& login);

// The box text that refuses a login typed into the dialog, or the empty text when it is acceptable.
QString LoginRefusal(const SyncLogin& login);

// Three numbers joined by "-": the UUID's first 32 bits, the next 16 and the following 16, each as
// an unsigned decimal number.
QString DeviceIdOf(const QUuid& uuid);
// UUID of the options table, made and stored when it holds fewer than 4 characters.
QString GetDeviceId(dataset::TableComponent& params);

struct LoginRequest {
    QString serverAddress;
    std::int64_t organizationId = 0;
    QString companyName; // MYCOMPY of the own company
    SyncLogin login;
    QString deviceId;
    QDate today;
    QString action = QStringLiteral("TEST");
};
// The CheckSync.php URL with every query value percent-encoded.
QString LoginUrl(const LoginRequest& request);
// The company name as it travels: escaped, "My company name" when empty, spaces as "X".
QByteArray LoginCompanyName(const QString& companyName);

enum class LoginAnswer { DoSync, InvalidLogin, InvalidOrganization, Unknown };
LoginAnswer ReadLoginAnswer(const QByteArray& answer);

} // namespace costrel::sync
