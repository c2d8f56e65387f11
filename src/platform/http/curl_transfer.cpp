#include "platform/http/curl_transfer.h"

#include "platform/os/work_aside.h"

#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace costrel::http {

namespace {

struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};

constexpr int PollMilliseconds = 20;

qint64 movedBytes(CURL* easy, qint64& total)
{
    curl_off_t down = 0, up = 0, expectedDown = -1, expectedUp = -1;
    curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
    curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expectedDown);
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &expectedUp);
    total = qMax<qint64>(expectedDown, 0) + qMax<qint64>(expectedUp, 0);
    return down + up;
}

// The sockets a transfer opened: a cancelled transfer shuts them, so that closing the connection
// cannot wait on a server that no longer answers (an SMTP QUIT).
int noteSocket(void* sockets, curl_socket_t socket, curlsocktype)
{
    static_cast<std::vector<curl_socket_t>*>(sockets)->push_back(socket);
    return CURL_SOCKOPT_OK;
}

// What the caller's thread and libcurl's thread share during runTransferAside.
struct AsideTransfer {
    std::mutex mutex;
    std::vector<curl_socket_t> sockets; // under mutex
    std::atomic<bool> stop{false};
    std::atomic<qint64> done{0};
    std::atomic<qint64> total{0};
    CURLcode code = CURLE_OK; // read after the thread ended

    // Shuts every socket, so that a wait of libcurl's on them ends at once.
    void shutSockets()
    {
        const std::lock_guard lock(mutex);
        for (curl_socket_t socket : sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
};

int noteAsideSocket(void* shared, curl_socket_t socket, curlsocktype)
{
    auto* transfer = static_cast<AsideTransfer*>(shared);
    const std::lock_guard lock(transfer->mutex);
    transfer->sockets.push_back(socket);
    return CURL_SOCKOPT_OK;
}

// Runs the easy handle on the multi handle to its end or until `between`, called between waits,
// returns false (then *stopped is set). The transfer's result, CURLE_ABORTED_BY_CALLBACK when stopped.
CURLcode performOnMulti(CURLM* multi, CURL* easy, const TransferProgress& between, bool* stopped)
{
    curl_multi_add_handle(multi, easy);
    CURLcode code = CURLE_OK;
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_RECV_ERROR;
            break;
        }
        if (!running)
            break;
        curl_multi_poll(multi, nullptr, 0, PollMilliseconds, nullptr);
        qint64 total = 0;
        const qint64 done = movedBytes(easy, total);
        if (between && !between(done, total)) {
            *stopped = true;
            code = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    if (!*stopped) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                code = message->data.result;
        }
    }
    return code;
}

void runOnMulti(CURL* easy, AsideTransfer& shared)
{
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) {
        shared.code = CURLE_OUT_OF_MEMORY;
        return;
    }
    bool stopped = false;
    shared.code = performOnMulti(
        multi.get(), easy,
        [&shared](qint64 done, qint64 total) {
            shared.done = done;
            shared.total = total;
            return !shared.stop;
        },
        &stopped);
    // After a failure the server is not asked to say goodbye: it may be the one that stopped answering.
    if (stopped || shared.code != CURLE_OK)
        shared.shutSockets();
    curl_multi_remove_handle(multi.get(), easy);
}

} // namespace

TransferOutcome runTransferAside(CURL* easy, const TransferProgress& progress)
{
    AsideTransfer shared;
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, noteAsideSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &shared);
    TransferOutcome outcome;
    os::AsideTask libcurl;
    libcurl.start([easy, &shared] { runOnMulti(easy, shared); });
    libcurl.await([&] {
        if (outcome.cancelled || !progress)
            return;
        bool goOn = false;
        try {
            goOn = progress(shared.done, shared.total);
        } catch (...) {
            // The transfer stops before what the caller threw goes on to the caller.
            shared.stop = true;
            shared.shutSockets();
            throw;
        }
        if (!goOn) {
            outcome.cancelled = true;
            shared.stop = true;
            shared.shutSockets();
        }
    });
    outcome.code = outcome.cancelled ? CURLE_ABORTED_BY_CALLBACK : shared.code;
    return outcome;
}

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

struct NamesDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::unique_ptr<curl_slist, NamesDeleter>& resolvedNames()
{
    static std::unique_ptr<curl_slist, NamesDeleter> names;
    return names;
}

} // namespace

void setResolvedNamesForTests(const QStringList& entries)
{
    curl_slist* list = nullptr;
    for (const QString& entry : entries)
        list = curl_slist_append(list, entry.toUtf8().constData());
    resolvedNames().reset(list);
}

void applyResolvedNamesForTests(CURL* easy)
{
    if (resolvedNames())
        curl_easy_setopt(easy, CURLOPT_RESOLVE, resolvedNames().get());
}

void applyLimits(CURL* easy, const TransferLimits& limits)
{
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, limits.totalSeconds);
    // Less than one byte a second over the stall time ends the transfer with libcurl's reason.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.stallSeconds);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.stallSeconds);
}

TransferOutcome runTransfer(CURL* easy, const TransferProgress& progress)
{
    TransferOutcome outcome;
    std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!multi) {
        outcome.code = CURLE_OUT_OF_MEMORY;
        return outcome;
    }
    std::vector<curl_socket_t> sockets;
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, noteSocket);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, &sockets);
    outcome.code = performOnMulti(multi.get(), easy, progress, &outcome.cancelled);
    if (outcome.cancelled)
        for (curl_socket_t socket : sockets)
            ::shutdown(socket, SHUT_RDWR);
    curl_multi_remove_handle(multi.get(), easy);
    return outcome;
}

} // namespace costrel::http
