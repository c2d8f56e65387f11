/*
 * Runs one HTTP request through libcurl for HttpClient. get and postForm both call perform, which
 * first refuses any URL that IsPermittedUrl rejects. It then sets fixed options and the client's
 * HttpOptions on an easy handle and runs it with runTransfer, which calls the receiver's progress
 * callback between waits. Reply bytes pass through collect, either to the receiver's sink or into
 * the result body. perform then fills HttpResult in order: cancellation, then a libcurl error,
 * then the HTTP status.
 */
#include "platform/http/http_client.h"

#include "platform/http/url_text.h"

#include <curl/curl.h>

#include <memory>

namespace costrel::http {

namespace {

// Handed to libcurl as write data; it points into perform's frame and into the caller's receiver,
// so it is only valid while the transfer runs.
struct Collector {
    QByteArray* body;
    const std::function<bool(const char*, qsizetype)>* sink;
};

// Receives size * count bytes per call; when a sink is set, those bytes reach only the sink and
// HttpResult::body stays empty.
size_t collect(char* data, size_t size, size_t count, void* target)
{
    const auto* collector = static_cast<Collector*>(target);
    const qsizetype length = static_cast<qsizetype>(size * count);
    if (*collector->sink) {
        // Anything but the full length makes libcurl end the transfer with a write error.
        return (*collector->sink)(data, length) ? size * count : 0;
    }
    // With no sink, the whole reply builds up in memory.
    collector->body->append(data, length);
    return size * count;
}

// These deleters let every early return in perform free the easy handle and the header list.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

HttpClient::HttpClient(HttpOptions options) : options_(std::move(options)) {}

HttpResult HttpClient::get(const QString& url, const HttpReceiver& receiver) const
{
    return perform(url, nullptr, receiver);
}

HttpResult HttpClient::postForm(const QString& url, const QByteArray& body,
                                const HttpReceiver& receiver) const
{
    return perform(url, &body, receiver);
}

// A null postBody makes the request a GET; any other value makes it a POST of those bytes.
HttpResult HttpClient::perform(const QString& url, const QByteArray* postBody,
                               const HttpReceiver& receiver) const
{
    HttpResult result;
    if (!IsPermittedUrl(url)) {
        result.error = QStringLiteral("Refused: the server address must use https");
        return result;
    }
    initialiseCurl();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        result.error = QStringLiteral("HTTP client could not be started");
        return result;
    }
    CURL* h = curl.get();
    const QByteArray target = url.toUtf8();
    // Zero-filled so that an empty first byte shows libcurl wrote no text; the error branch below
    // then falls back to curl_easy_strerror.
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, target.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // Together with FOLLOWLOCATION 0, a 3xx answer comes back as its status and is never followed.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // "*" turns off every proxy, so the request goes straight to the host in the URL.
    curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    applyLimits(h, options_.limits);
    curl_easy_setopt(h, CURLOPT_USERAGENT, options_.userAgent.constData());
    const QByteArray certificateFile = options_.certificateFile.toLocal8Bit();
    if (!certificateFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, certificateFile.constData());

    curl_slist* headers = nullptr;
    const QByteArray acceptHeader = "Accept: " + options_.accept;
    headers = curl_slist_append(headers, acceptHeader.constData());
    if (postBody)
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    // No "Expect: 100-continue" round trip before a large body.
    headers = curl_slist_append(headers, "Expect:");
    std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (postBody) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS, so the caller's body must outlive the transfer;
        // passing the size explicitly lets the body contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, postBody->constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
    Collector collector{&result.body, &receiver.sink};
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &collector);

    const TransferOutcome outcome = runTransfer(h, receiver.progress);
    const CURLcode code = outcome.code;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    // Cancellation is checked before the libcurl code, so a stopped transfer reads as "Cancelled"
    // and not as libcurl's error text.
    if (outcome.cancelled) {
        result.cancelled = true;
        result.error = QStringLiteral("Cancelled");
        return result;
    }
    // A sink that returns false also lands here, as libcurl's write error.
    if (code != CURLE_OK) {
        // libcurl's texts can name the host but never the query or the body.
        result.error = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(code));
        return result;
    }
    // For example, 204 counts as ok; 301 or 404 fail with "HTTP status 404" while body keeps
    // whatever arrived.
    result.ok = result.status >= 200 && result.status < 300;
    if (!result.ok)
        result.error = QStringLiteral("HTTP status %1").arg(result.status);
    return result;
}

} // namespace costrel::http
