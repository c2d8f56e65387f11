/*
 * Hands a message to a desktop mail program through ProgramStarter. With no program path, prepare
 * simply reports success and send runs xdg-email with the subject, body, attachment and addresses
 * as separate arguments. With a path, prepare looks for the program's file name in the process
 * table and starts the program if it is absent, and send passes it a single mailto address. send
 * hands on no message that refusalOf rejects, and a started program that ends with an error counts
 * as a failure.
 */
#include "platform/mail/desktop_mail_channel.h"

#include <QFileInfo>
#include <QUrl>

namespace costrel::mail {

namespace {

const QString xdgEmail = QStringLiteral("xdg-email");

QString percentEncoded(const QString& text)
{
    // The result is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

DesktopMailChannel::DesktopMailChannel(QString programPath, ProcessTable& processes, ProgramStarter& starter)
    : programPath_(programPath.trimmed()), processes_(processes), starter_(starter)
{
}

bool DesktopMailChannel::isRunning() const
{
    const QString name = QFileInfo(programPath_).fileName();
    // Only the file name is compared, not the full path; a path ending in a separator has an empty
    // name and never counts as running.
    return !name.isEmpty() && processes_.programNames().contains(name);
}

MailStatus DesktopMailChannel::prepare()
{
    if (programPath_.isEmpty())
        return {true, QString(), QStringLiteral("The desktop's mail program will show the message")};
    if (isRunning())
        return {true, QString(), QStringLiteral("Outlook is running")};
    // Checked again after starting: a start the starter reports as done still fails when the
    // program's name is not yet in the process table.
    if (!starter_.start(programPath_, {}) || !isRunning())
        return {false, QString(), QStringLiteral("Outlook failed to start")};
    return {true, QString(), QStringLiteral("Outlook started up")};
}

QString DesktopMailChannel::mailtoAddress(const MailMessage& message)
{
    QStringList to;
    for (const QString& address : message.to)
        to << percentEncoded(address.trimmed()).replace(QStringLiteral("%40"), QStringLiteral("@"));
    QString body = message.body;
    // CRLF is first reduced to LF so that the second replacement cannot double a CR, so
    // "a\r\nb\nc" becomes "a\r\nb\r\nc".
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    QString address = QStringLiteral("mailto:") + to.join(u',') + QStringLiteral("?subject=") +
                      percentEncoded(message.subject) + QStringLiteral("&body=") + percentEncoded(body);
    if (!message.attachmentPath.isEmpty())
        address += QStringLiteral("&attach=") +
                   percentEncoded(QUrl::fromLocalFile(message.attachmentPath).toString());
    return address;
}

MailStatus DesktopMailChannel::send(const MailMessage& message)
{
    const QString refusal = refusalOf(message);
    if (!refusal.isEmpty())
        return {false, QStringLiteral("Send mail failed "), refusal};
    QString program = programPath_;
    QStringList arguments;
    if (program.isEmpty()) {
        program = xdgEmail;
        // xdg-email gets the raw text as separate arguments, so nothing here is percent-encoded.
        arguments << QStringLiteral("--utf8") << QStringLiteral("--subject") << message.subject
                  << QStringLiteral("--body") << message.body;
        if (!message.attachmentPath.isEmpty())
            arguments << QStringLiteral("--attach") << message.attachmentPath;
        for (const QString& address : message.to)
            arguments << address.trimmed();
    } else {
        arguments << mailtoAddress(message);
    }
    // Watched for a while, xdg-email and a chosen program alike: one that ends with an error (no mail
    // program found, a profile it cannot open) has not taken the message.
    const ProgramOutcome outcome = starter_.startWatched(program, arguments);
    if (!outcome.started)
        return {false, QStringLiteral("Send mail failed "),
                QStringLiteral("The mail program %1 could not be started").arg(program)};
    if (outcome.failed)
        return {false, QStringLiteral("Send mail failed "), outcome.errorOutput};
    return {true, QString(), QStringLiteral("Mail handed to the mail program")};
}

} // namespace costrel::mail
