/*
 * Listens on a loopback TCP port that the system picks and never accepts a connection. Clients
 * still connect through the listen queue, but nothing ever reads from them or replies.
 */
#include "support/silent_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace costrel::test {

SilentServer::SilentServer()
{
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // sin_port is zero, so bind takes any free port, which getsockname then reads back. Any
    // failing step throws.
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("no silent test server");
    port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer()
{
    // A failed ::socket leaves -1, which must not be closed.
    if (socket_ >= 0)
        ::close(socket_);
}

} // namespace costrel::test
