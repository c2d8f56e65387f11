#pragma once

// The program's HTTP client (libcurl): one GET of a URL or one POST of a form body, blocking.
//
// Only URLs that IsPermittedUrl allows are requested; certificates and host names are verified;
// redirects are not followed (a 3xx answer is a failure like any status outside 200-299), so a
// request never travels anywhere but where it was sent.

#include <QByteArray>
#include <QString>

namespace costrel::http {

struct HttpOptions {
    // Extra certificate authorities to trust (a PEM file); empty: the system's.
    QString certificateFile;
    long connectTimeoutSeconds = 20;
    long timeoutSeconds = 120;
    QByteArray userAgent = "Costrel%20Works";
    QByteArray accept = "text/html, */*";
};

struct HttpResult {
    bool ok = false; // transfer complete and status 200-299
    long status = 0; // 0 when no answer came
    QByteArray body; // what came back, also on a failure status
    QString error;   // why it failed; never holds the URL
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});

    HttpResult get(const QString& url) const;
    // Content type application/x-www-form-urlencoded; the body goes as given.
    HttpResult postForm(const QString& url, const QByteArray& body) const;

    const HttpOptions& options() const { return options_; }

private:
    HttpResult perform(const QString& url, const QByteArray* postBody) const;

    HttpOptions options_;
};

} // namespace costrel::http
