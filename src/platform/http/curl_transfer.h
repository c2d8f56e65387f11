#pragma once

// One libcurl transfer run on a multi handle, so the caller gets control back every few
// milliseconds: the window stays live and the user can stop the transfer.

#include <QStringList>
#include <QtGlobal>

#include <curl/curl.h>

#include <functional>

namespace costrel::http {

// Bytes moved so far and the expected total (0 when unknown); false stops the transfer.
using TransferProgress = std::function<bool(qint64 done, qint64 total)>;

// The waits every transfer keeps: seconds to connect (the TLS handshake included), seconds without
// a byte moving, and seconds for the whole transfer, 0 for none. A large reply on a slow line takes
// as long as it takes while its bytes keep arriving: only a stall ends it.
struct TransferLimits {
    long connectSeconds = 15;
    long stallSeconds = 30;
    long totalSeconds = 0;
};

struct TransferOutcome {
    CURLcode code = CURLE_OK;
    bool cancelled = false; // the progress callback asked to stop
};

// Applies the limits to an easy handle.
void applyLimits(CURL* easy, const TransferLimits& limits);

// Runs the easy handle to its end, calling `progress` between waits of at most 20 ms.
TransferOutcome runTransfer(CURL* easy, const TransferProgress& progress);

// As runTransfer, with libcurl on a thread of its own for the whole transfer: some of libcurl's
// protocols wait blocking for the server's answer (SMTP's answer to the message and to QUIT), which
// must not hold the caller's thread. Only libcurl and the easy handle's callbacks run on that thread;
// `progress` runs on the caller's. A failed or stopped transfer closes its connection without
// waiting for the server.
TransferOutcome runTransferAside(CURL* easy, const TransferProgress& progress);

// Host names a test resolves itself, each as libcurl's "host:port:address": a server on this machine then
// stands for a server elsewhere. Empty: names resolve as usual. Set while no transfer runs.
void setResolvedNamesForTests(const QStringList& entries);
// Puts the names a test resolves on a transfer; nothing outside such a test.
void applyResolvedNamesForTests(CURL* easy);

// Starts libcurl once per process.
void initialiseCurl();

} // namespace costrel::http
