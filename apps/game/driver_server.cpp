#include "apps/game/driver_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "apps/driver/driver.h"
#include "apps/driver/line_reader.h"

namespace game {

struct DriverServer::Client {
    int fd = -1;
    bool closed = false;
    std::unique_ptr<driver::LineReader> reader;
};

DriverServer::DriverServer(driver::Driver& driver) : driver_(driver) {}

DriverServer::~DriverServer() {
    for (auto& c : clients_)
        if (c->fd >= 0) ::close(c->fd);
    if (listenFd_ >= 0) ::close(listenFd_);
}

bool DriverServer::listen(int port, std::string& error) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never reachable from another machine
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 4) != 0) {
        error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    return true;
}

void DriverServer::send(Client& c, const std::string& line) {
    std::string out = line + "\n";
    std::size_t done = 0;
    while (done < out.size() && !c.closed) {
        const ssize_t n = ::send(c.fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A slow reader: wait for room rather than drop half an answer.
            pollfd p{c.fd, POLLOUT, 0};
            if (::poll(&p, 1, 1000) <= 0) c.closed = true;
        } else {
            c.closed = true;
        }
    }
}

void DriverServer::serve(Client& c) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            c.reader->feed(std::string_view(buffer, static_cast<std::size_t>(n)));
            if (c.closed) return;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        c.reader->finish(); // the peer closed: a last line without its newline still counts
        c.closed = true;
        return;
    }
}

void DriverServer::poll() {
    if (listenFd_ < 0) return;
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        if (static_cast<int>(clients_.size()) >= kMaxClients) {
            ::close(fd);
            continue;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto c = std::make_unique<Client>();
        c->fd = fd;
        Client* raw = c.get();
        c->reader = std::make_unique<driver::LineReader>(
            driver::kMaxLineBytes,
            [this, raw](std::string_view line) {
                if (raw->closed || line.find_first_not_of(" \t") == std::string_view::npos) return;
                send(*raw, driver_.handleLine(line));
            },
            [this, raw](std::size_t bytes) { send(*raw, driver::Driver::overlongAnswer(bytes)); });
        clients_.push_back(std::move(c));
    }
    for (std::size_t i = 0; i < clients_.size(); ++i)
        if (!clients_[i]->closed) serve(*clients_[i]);
    for (std::size_t i = 0; i < clients_.size();) {
        if (clients_[i]->closed) {
            ::close(clients_[i]->fd);
            clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

} // namespace game
