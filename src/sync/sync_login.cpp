/*
 * Reads and writes the sync login and the device id in the options table, checks a typed login,
 * builds the CheckSync.php request and reads its answer. Each store writes only the named option
 * fields and then refreshes the table, so later reads see the new values.
 */
#include "sync/sync_login.h"

#include "data/free_text_find.h"
#include "data/program_options.h"
#include "platform/dataset/table_component.h"
#include "platform/dbf/codepage.h"
#include "platform/http/url_text.h"
#include "platform/os/secret_box.h"
#include "sync/sync_text.h"

namespace costrel::sync {

bool SyncLogin::complete() const
{
    return UserName.size() >= 4 && Password.size() >= 4;
}

SyncLogin ReadStoredLogin(dataset::TableComponent& params)
{
    const data::ProgramOptions options = data::ProgramOptions::read(params);
    SyncLogin login;
    login.UserName = options.USERNAME.trimmed();
    // The secret box turns the stored password back into plain text; only the user name is
    // trimmed.
    login.Password = os::SecretBox().reveal(options.PASSWORD).password;
    return login;
}

void StoreLogin(dataset::TableComponent& params, const SyncLogin& login)
{
    data::ProgramOptions options;
    options.USERNAME = login.UserName;
    options.PASSWORD = os::SecretBox().protect(login.Password, os::SecretBox::SyncPasswordWidth);
    options.write(params, {QStringLiteral("USERNAME"), QStringLiteral("PASSWORD")});
    params.refresh();
}

QString LoginRefusal(const SyncLogin& login)
{
    // Length is checked before characters, so a short login gets the length message even when it
    // also holds a space.
    if (login.UserName.size() < 4 || login.Password.size() < 4)
        return QStringLiteral("Sync user name and password must be at least 4 characters long");
    for (const QString& text : {login.UserName, login.Password})
        for (QChar c : text)
            if (c == QLatin1Char('\\') || c == QLatin1Char('&') || c == QLatin1Char(' ') ||
                c == QLatin1Char('"'))
                return QStringLiteral("Characters , &, \" or spaces not allowed in login");
    return {};
}

QString DeviceIdOf(const QUuid& uuid)
{
    return QStringLiteral("%1-%2-%3").arg(uuid.data1).arg(uuid.data2).arg(uuid.data3);
}

QString GetDeviceId(dataset::TableComponent& params)
{
    data::ProgramOptions options = data::ProgramOptions::read(params);
    const QString stored = options.UUID.trimmed();
    // A stored id of 4 or more characters after trimming is reused, so the id stays the same
    // across runs. Otherwise a new one is made from a fresh UUID and only the UUID field is
    // written back.
    if (stored.size() >= 4)
        return stored;
    options.UUID = DeviceIdOf(QUuid::createUuid());
    options.write(params, {QStringLiteral("UUID")});
    params.refresh();
    return options.UUID;
}

QByteArray LoginCompanyName(const QString& companyName)
{
    // The name is trimmed, converted to code page 1252 and escaped before the empty check. A name
    // of blanks only therefore travels as "My company name", whose spaces are then turned into
    // "X".
    QByteArray name = EscapeSyncText(dbf::toCp1252(companyName.trimmed()));
    if (name.isEmpty())
        name = "My company name";
    return SpacesToX(name);
}

QString LoginUrl(const LoginRequest& r)
{
    // Joins a literal query key such as "&un=" with its percent-encoded value. The organization id
    // goes as a decimal number and the date as yyyy-MM-dd.
    auto pair = [](const char* key, const QByteArray& value) {
        return QString::fromLatin1(key) + QString::fromLatin1(http::PercentEncode(value));
    };
    return http::WithTrailingSlash(r.serverAddress) + QStringLiteral("CheckSync.php") +
           pair("?orgid=", QByteArray::number(static_cast<qlonglong>(r.organizationId))) +
           pair("&name=", LoginCompanyName(r.companyName)) + pair("&un=", r.login.UserName.toUtf8()) +
           pair("&pw=", r.login.Password.toUtf8()) + pair("&udid=", r.deviceId.toUtf8()) +
           pair("&cd=", r.today.toString(QStringLiteral("yyyy-MM-dd")).toLatin1()) +
           pair("&action=", r.action.toUtf8());
}

LoginAnswer ReadLoginAnswer(const QByteArray& answer)
{
    const QString text = QString::fromUtf8(answer);
    // The answers are checked in this order and the first match wins. An answer holding both
    // DO_SYNC and INVALID_LOGIN therefore reads as DoSync.
    if (data::MatchesAllWords(text, QStringLiteral("DO_SYNC")))
        return LoginAnswer::DoSync;
    if (data::MatchesAllWords(text, QStringLiteral("INVALID_LOGIN")))
        return LoginAnswer::InvalidLogin;
    if (data::MatchesAllWords(text, QStringLiteral("INVALID_ORGID")))
        return LoginAnswer::InvalidOrganization;
    return LoginAnswer::Unknown;
}

} // namespace costrel::sync
