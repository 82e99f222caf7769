#pragma once
// A server on 127.0.0.1 that takes connections and never says a word: a TLS client waits
// in its handshake, a plain one for its answer. The kernel completes the connections from
// the listening socket's backlog; Accept() (on the caller's thread, no thread of its own)
// waits for the next one, TakeWaiting() takes those already there without waiting.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine::testing {

class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 128) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("silent server cannot listen");
        port = ntohs(a.sin_port);
    }
    ~SilentServer() {
        for (int c : accepted_) ::close(c);
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string Url(const std::string& path, bool tls = true) const {
        return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
    }
    // Waits for the next connection and keeps it open, unanswered.
    void Accept() {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) throw std::runtime_error("silent server cannot accept");
        accepted_.push_back(c);
    }
    // Takes every connection already made; returns how many.
    int TakeWaiting() {
        int n = 0;
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1) return n;
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) return n;
            accepted_.push_back(c);
            ++n;
        }
    }

    int port = 0;

private:
    int fd_ = -1;
    std::vector<int> accepted_;
};

}  // namespace engine::testing
