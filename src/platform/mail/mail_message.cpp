/*
 * Checks a message before either channel sends it. refusalOf returns the first reason found, in
 * the order subject, company name, from address, recipients, attachment path, and an empty string
 * when none applies. isSafeAddress rejects control characters, angle brackets and a leading '-'.
 */
#include "platform/mail/mail_message.h"

namespace costrel::mail {

namespace {

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

bool isSafeAddress(const QString& address)
{
    // A leading '-' would be read as an option by the desktop mail program.
    if (address.startsWith(u'-'))
        return false;
    for (const QChar c : address) {
        // Below 0x20 covers CR, LF and tab, and 0x7f is DEL. An angle bracket would end the
        // "<...>" that composeMime and the SMTP envelope wrap around each address.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'<' || c == u'>')
            return false;
    }
    return true;
}

QString refusalOf(const MailMessage& message)
{
    if (hasLineBreak(message.subject))
        return QStringLiteral("The subject must be on one line");
    if (hasLineBreak(message.senderName))
        return QStringLiteral("The company name must be on one line");
    if (message.from.trimmed().isEmpty())
        return QStringLiteral("No from address is set in the e-mail settings");
    if (!isSafeAddress(message.from.trimmed()))
        return QStringLiteral("The from address is not a valid address: %1").arg(message.from.trimmed());
    if (message.to.isEmpty())
        return QStringLiteral("No mailing address");
    for (const QString& address : message.to) {
        // Addresses are checked trimmed, as they are later used. The quoted copy has CR and LF
        // turned into spaces so the refusal text stays on one line.
        if (address.trimmed().isEmpty() || !isSafeAddress(address.trimmed()))
            return QStringLiteral("Not a valid mailing address: \"%1\"")
                .arg(QString(address).replace(u'\r', u' ').replace(u'\n', u' '));
    }
    if (hasLineBreak(message.attachmentPath))
        return QStringLiteral("The attachment's file name must be on one line");
    return {};
}

} // namespace costrel::mail
