#include "platform/http/curl_transfer.h"

#include <sys/socket.h>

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

} // namespace

void initialiseCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
    curl_multi_add_handle(multi.get(), easy);
    int running = 1;
    while (running) {
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            outcome.code = CURLE_RECV_ERROR;
            break;
        }
        if (!running)
            break;
        curl_multi_poll(multi.get(), nullptr, 0, PollMilliseconds, nullptr);
        qint64 total = 0;
        const qint64 done = movedBytes(easy, total);
        if (progress && !progress(done, total)) {
            outcome.cancelled = true;
            outcome.code = CURLE_ABORTED_BY_CALLBACK;
            for (curl_socket_t socket : sockets)
                ::shutdown(socket, SHUT_RDWR);
            break;
        }
    }
    if (!outcome.cancelled) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                outcome.code = message->data.result;
        }
    }
    curl_multi_remove_handle(multi.get(), easy);
    return outcome;
}

} // namespace costrel::http
