#pragma once

// The program's HTTP client (libcurl): one GET of a URL or one POST of a form body. The caller gets
// control back every few milliseconds through a progress callback, which may stop the request.
//
// Only URLs that IsPermittedUrl allows are requested; certificates and host names are verified;
// redirects are not followed (a 3xx answer is a failure like any status outside 200-299), so a
// request never travels anywhere but where it was sent.

#include "platform/http/curl_transfer.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace costrel::http {

struct HttpOptions {
    // Extra certificate authorities to trust (a PEM file); empty: the system's.
    QString certificateFile;
    TransferLimits limits;
    QByteArray userAgent = "Costrel%20Works";
    QByteArray accept = "text/html, */*";
};

struct HttpResult {
    bool ok = false; // transfer complete and status 200-299
    long status = 0; // 0 when no answer came
    QByteArray body; // what came back, also on a failure status
    QString error;   // why it failed; never holds the URL
    bool cancelled = false;
};

// Where a request's answer goes as it arrives, instead of HttpResult::body; false stops the
// transfer (a full disk). `progress` hears the bytes moved and may stop it too.
struct HttpReceiver {
    std::function<bool(const char* data, qsizetype size)> sink;
    TransferProgress progress;
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});

    HttpResult get(const QString& url, const HttpReceiver& receiver = {}) const;
    // Content type application/x-www-form-urlencoded; the body goes as given.
    HttpResult postForm(const QString& url, const QByteArray& body, const HttpReceiver& receiver = {}) const;

    const HttpOptions& options() const { return options_; }

private:
    HttpResult perform(const QString& url, const QByteArray* postBody, const HttpReceiver& receiver) const;

    HttpOptions options_;
};

} // namespace costrel::http
