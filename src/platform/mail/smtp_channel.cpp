#include "platform/mail/smtp_channel.h"

#include "platform/http/curl_transfer.h"
#include "platform/http/url_text.h"
#include "platform/os/found_file.h"

#include <QFile>
#include <QFileInfo>

#include <curl/curl.h>

#include <memory>

namespace costrel::mail {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The server's replies, kept to report its own words when it refuses something or stops answering.
// The client's lines (which carry the login) are never kept.
struct Transcript {
    QString lastRefusal;
    QString lastReply;
};

int keepServerReplies(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    if (type != CURLINFO_HEADER_IN)
        return 0;
    auto* transcript = static_cast<Transcript*>(user);
    const QString line = QString::fromUtf8(data, qsizetype(size)).trimmed();
    if (line.size() >= 3 && line[0].isDigit() && line[1].isDigit() && line[2].isDigit())
        transcript->lastReply = line;
    if (line.size() >= 3 && (line[0] == u'4' || line[0] == u'5') && line[1].isDigit() && line[2].isDigit())
        transcript->lastRefusal = line;
    return 0;
}

// A connection that ended without the answer libcurl waited for: the server closed it.
bool connectionClosed(CURLcode code)
{
    return code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING || code == CURLE_SEND_ERROR;
}

struct Upload {
    const QByteArray* bytes = nullptr;
    qsizetype at = 0;
};

size_t readPayload(char* buffer, size_t size, size_t count, void* user)
{
    auto* upload = static_cast<Upload*>(user);
    const qsizetype left = upload->bytes->size() - upload->at;
    const qsizetype n = std::min<qsizetype>(left, qsizetype(size * count));
    std::memcpy(buffer, upload->bytes->constData() + upload->at, size_t(n));
    upload->at += n;
    return size_t(n);
}

bool isSafeHost(const QString& host)
{
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || QStringLiteral("/?#@\\").contains(c))
            return false;
    }
    return true;
}

} // namespace

SmtpChannel::SmtpChannel(SmtpSettings settings) : settings_(std::move(settings)), stampMaker_(freshStamp) {}

SmtpChannel::Outcome SmtpChannel::transfer(const MailMessage* message, const QByteArray& payload)
{
    const QString host = settings_.host.trimmed();
    if (!isSafeHost(host))
        return {false, host.isEmpty() ? QStringLiteral("No SMTP server name is set in the e-mail settings")
                                      : QStringLiteral("The SMTP server name is not valid")};
    if (settings_.port < 1 || settings_.port > 65535)
        return {false, QStringLiteral("The SMTP port %1 is not valid").arg(settings_.port)};
    http::initialiseCurl();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return {false, QStringLiteral("The mail library cannot start")};
    CURL* h = curl.get();

    const QString hostPart = host.contains(u':') ? u'[' + host + u']' : host;
    const QByteArray url =
        QStringLiteral("%1://%2:%3")
            .arg(settings_.port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"), hostPart)
            .arg(settings_.port)
            .toUtf8();
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transcript transcript;
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A login goes only over TLS (port 465, or STARTTLS on any other port); a server on this machine
    // and a server without login may speak in the clear.
    const bool loopback = http::IsLoopbackUrl(QString::fromUtf8(url));
    const bool tlsRequired = settings_.useAuthentication && settings_.port != 465 && !loopback;
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = QFile::encodeName(settings_.caFile);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    http::TransferLimits limits;
    limits.stallSeconds = settings_.timeoutSeconds;
    http::applyLimits(h, limits);
    // Verbose output goes only to the reply keeper, never to the terminal.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, keepServerReplies);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transcript);

    const QByteArray user = settings_.user.trimmed().toUtf8();
    QByteArray password = settings_.password.trimmed().toUtf8();
    if (settings_.useAuthentication) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    std::unique_ptr<curl_slist, ListDeleter> recipients;
    QByteArray from;
    Upload upload{&payload, 0};
    if (message) {
        from = "<" + message->from.trimmed().toUtf8() + ">";
        curl_easy_setopt(h, CURLOPT_MAIL_FROM, from.constData());
        curl_slist* list = nullptr;
        for (const QString& address : message->to)
            list = curl_slist_append(list, ("<" + address.trimmed().toUtf8() + ">").constData());
        recipients.reset(list);
        curl_easy_setopt(h, CURLOPT_MAIL_RCPT, recipients.get());
        curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(h, CURLOPT_READFUNCTION, readPayload);
        curl_easy_setopt(h, CURLOPT_READDATA, &upload);
        curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(payload.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
    }

    // libcurl waits blocking for the answer to the message and to QUIT: aside, so the window paints
    // and Cancel ends the wait.
    const http::TransferOutcome outcome = http::runTransferAside(h, progress_);
    const CURLcode code = outcome.code;
    curl.reset();
    password.fill('\0');
    if (code == CURLE_OK)
        return {true, {}};
    // All of the message went out and only the server's answer is missing: it may be delivered.
    const bool unconfirmed = message && upload.at == payload.size();
    if (outcome.cancelled)
        return {false, QStringLiteral("Cancelled"), unconfirmed};
    if (code == CURLE_USE_SSL_FAILED)
        return {
            false,
            QStringLiteral("The mail server offers no encrypted connection, so the password is not sent."),
            false};

    QString why = transcript.lastRefusal;
    if (why.isEmpty() && connectionClosed(code))
        why = transcript.lastReply.isEmpty()
                  ? QStringLiteral("the server closed the connection")
                  : QStringLiteral("the server closed the connection after its reply \"%1\"")
                        .arg(transcript.lastReply);
    if (code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
        code == CURLE_OPERATION_TIMEDOUT || code == CURLE_PEER_FAILED_VERIFICATION ||
        code == CURLE_SSL_CONNECT_ERROR || why.isEmpty())
        why = errorBuffer[0] ? QString::fromUtf8(errorBuffer) : QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE)
        why = QStringLiteral("The server's certificate is not trusted (%1)").arg(why);
    if (!settings_.password.isEmpty())
        why.replace(settings_.password.trimmed(), QStringLiteral("****"));
    return {false, why, unconfirmed};
}

MailStatus SmtpChannel::prepare()
{
    const Outcome outcome = transfer(nullptr, {});
    if (!outcome.ok)
        return {false, QStringLiteral("Connect failed "), outcome.error};
    return {true, QStringLiteral("Connected to "), settings_.host};
}

MailStatus SmtpChannel::send(const MailMessage& message)
{
    const QString refusal = refusalOf(message);
    if (!refusal.isEmpty())
        return {false, QStringLiteral("Send mail failed "), refusal};
    QByteArray attachment;
    QString attachmentName;
    if (!message.attachmentPath.isEmpty()) {
        // Read from its folder as found there: a pipe put under its name is refused, not waited on.
        QString reason;
        if (!os::ReadFoundFile(message.attachmentPath, attachment, &reason))
            return {false, QStringLiteral("Send mail failed "), QStringLiteral("Cannot read %1").arg(reason)};
        attachmentName = QFileInfo(message.attachmentPath).fileName();
    }
    const QByteArray payload =
        composeMime(message, attachmentName, attachment, stampMaker_(message.from.trimmed()));
    const Outcome outcome = transfer(&message, payload);
    if (!outcome.ok)
        return {false, QStringLiteral("Send mail failed "), outcome.error, outcome.unconfirmed};
    return {true, QString(), QStringLiteral("Mail sent")};
}

} // namespace costrel::mail
