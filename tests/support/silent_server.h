#pragma once

namespace costrel::test {

// A TCP port on 127.0.0.1 that takes connections and never says a word: the system completes the
// handshake from the listen queue, nothing ever reads or answers. A server that has stalled.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    int port() const { return port_; }

private:
    int socket_ = -1;
    int port_ = 0;
};

} // namespace costrel::test
