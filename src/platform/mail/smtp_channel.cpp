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

// Why the settings cannot reach a server; empty when they can.
QString settingsRefusal(const SmtpSettings& settings, const QString& host)
{
    if (!isSafeHost(host))
        return host.isEmpty() ? QStringLiteral("No SMTP server name is set in the e-mail settings")
                              : QStringLiteral("The SMTP server name is not valid");
    if (settings.port < 1 || settings.port > 65535)
        return QStringLiteral("The SMTP port %1 is not valid").arg(settings.port);
    return {};
}

QByteArray serverUrl(const SmtpSettings& settings, const QString& host)
{
    const QString hostPart = host.contains(u':') ? u'[' + host + u']' : host;
    return QStringLiteral("%1://%2:%3")
        .arg(settings.port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"), hostPart)
        .arg(settings.port)
        .toUtf8();
}

// The connection: server, encryption, limits, and the reply keeper.
void setConnection(CURL* h, const SmtpSettings& settings, const QByteArray& url, const QByteArray& caFile,
                   char* errorBuffer, Transcript& transcript)
{
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A login goes only over TLS (port 465, or STARTTLS on any other port); a server on this machine
    // and a server without login may speak in the clear.
    const bool loopback = http::IsLoopbackUrl(QString::fromUtf8(url));
    const bool tlsRequired = settings.useAuthentication && settings.port != 465 && !loopback;
    curl_easy_setopt(h, CURLOPT_USE_SSL, long(tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, caFile.constData());
    http::TransferLimits limits;
    limits.stallSeconds = settings.timeoutSeconds;
    http::applyLimits(h, limits);
    http::applyResolvedNamesForTests(h);
    // Verbose output goes only to the reply keeper, never to the terminal.
    curl_easy_setopt(h, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(h, CURLOPT_DEBUGFUNCTION, keepServerReplies);
    curl_easy_setopt(h, CURLOPT_DEBUGDATA, &transcript);
}

// Sender, recipients and body of a message; kept alive until the transfer ends.
struct Envelope {
    QByteArray from;
    std::unique_ptr<curl_slist, ListDeleter> recipients;
};

// Without a message the transfer only connects (and logs in).
void setEnvelope(CURL* h, const MailMessage* message, Envelope& envelope, Upload& upload)
{
    if (!message) {
        curl_easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
        return;
    }
    envelope.from = "<" + message->from.trimmed().toUtf8() + ">";
    curl_easy_setopt(h, CURLOPT_MAIL_FROM, envelope.from.constData());
    curl_slist* list = nullptr;
    for (const QString& address : message->to)
        list = curl_slist_append(list, ("<" + address.trimmed().toUtf8() + ">").constData());
    envelope.recipients.reset(list);
    curl_easy_setopt(h, CURLOPT_MAIL_RCPT, envelope.recipients.get());
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(h, CURLOPT_READDATA, &upload);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.bytes->size()));
}

// The reason a transfer failed: the server's own refusal where it gave one, never the password.
QString failureReason(CURLcode code, const Transcript& transcript, const char* errorBuffer,
                      const QString& password)
{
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
    if (!password.isEmpty())
        why.replace(password.trimmed(), QStringLiteral("****"));
    return why;
}

} // namespace

SmtpChannel::SmtpChannel(SmtpSettings settings) : settings_(std::move(settings)), stampMaker_(freshStamp) {}

SmtpChannel::Outcome SmtpChannel::transfer(const MailMessage* message, const QByteArray& payload)
{
    const QString host = settings_.host.trimmed();
    const QString refusal = settingsRefusal(settings_, host);
    if (!refusal.isEmpty())
        return {false, refusal};
    http::initialiseCurl();
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return {false, QStringLiteral("The mail library cannot start")};
    CURL* h = curl.get();

    const QByteArray url = serverUrl(settings_, host);
    const QByteArray caFile = QFile::encodeName(settings_.caFile);
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transcript transcript;
    setConnection(h, settings_, url, caFile, errorBuffer, transcript);

    const QByteArray user = settings_.user.trimmed().toUtf8();
    QByteArray password = settings_.password.trimmed().toUtf8();
    if (settings_.useAuthentication) {
        curl_easy_setopt(h, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(h, CURLOPT_PASSWORD, password.constData());
    }

    Envelope envelope;
    Upload upload{&payload, 0};
    setEnvelope(h, message, envelope, upload);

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
    return {false, failureReason(code, transcript, errorBuffer, settings_.password), unconfirmed};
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
