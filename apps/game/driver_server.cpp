/*
 * Runs a line-based JSON request server on loopback TCP, driven by repeated calls to poll() on
 * nonblocking sockets. listen() must succeed first; after that each poll() takes in new
 * connections and reads only the one at the front of clients_. Bytes go from serve() into that
 * client's LineReader, whose callback onLine() demands a hello with the token before passing lines
 * to the driver and sending back its answers. Ending a connection has two stages: a handler sets
 * closed, and later the code that holds the descriptor closes it. A separate function turns a
 * requested screenshot name into a path below a given folder.
 */
#include "apps/game/driver_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <random>
#include <sys/socket.h>
#include <unistd.h>

#include "apps/driver/driver.h"
#include "apps/driver/line_reader.h"
#include "platform/engine/json.h"

namespace game {

namespace json = engine::json;

namespace {

// A client that has not said a valid hello by then is not a driver client.
constexpr double kGreetingSeconds = 10;

// A steady clock keeps the idle limits right when the system's wall time is changed.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Compares in time independent of where the first difference is.
bool sameToken(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    // Collects the differing bits of all positions, so one mismatch anywhere leaves it nonzero:
    // 'a' ^ 'b' is 3, and later equal bytes cannot clear it.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// A null id pointer leaves the field out; an id that is itself JSON null is still echoed.
std::string errorLine(const json::Value* id, std::string_view why) {
    json::Value answer = json::Value::object({});
    if (id) answer.set("id", *id);
    answer.set("ok", json::Value::boolean(false));
    answer.set("error", json::Value::string(std::string(why)));
    return json::write(answer);
}

} // namespace

bool screenshotPath(const std::filesystem::path& folder, std::string_view name, std::filesystem::path& out,
                    std::string& error) {
    namespace fs = std::filesystem;
    // Normalising folds inner steps first, so "a/../b.png" becomes "b.png" and passes, while
    // "../b.png" keeps its ".." and is refused below.
    const fs::path relative = fs::path(name).lexically_normal();
    bool escapes = name.empty() || relative.is_absolute() || relative.has_root_name() || relative.empty() ||
                   name.find('\0') != std::string_view::npos;
    for (const fs::path& part : relative)
        if (part == "..") escapes = true;
    if (escapes) {
        error = "\"" + std::string(name) + "\" is not a file name inside " + folder.string() +
                " (start the client with --screenshot-dir to write elsewhere)";
        return false;
    }
    std::error_code ec;
    fs::path path = folder;
    // Checks each step below the folder before any directory is created, so a link cannot lead the
    // write elsewhere. Parts that do not exist yet are not links and pass; the folder itself is
    // not checked.
    for (const fs::path& part : relative) {
        path /= part;
        if (fs::is_symlink(fs::symlink_status(path, ec))) {
            error = path.string() + " is a symbolic link";
            return false;
        }
    }
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    out = path;
    return true;
}

// One connection. Destroying it does not close fd, so whoever drops a Client must close the
// descriptor first.
struct DriverServer::Client {
    int fd = -1;
    bool closed = false;
    bool greeted = false;       // its first request line arrived
    bool authenticated = false; // it said hello with the token
    // Stays negative while the client waits in the queue, so waiting does not use up its time.
    double since = -1;          // when it was last heard from (or became the served one)
    std::unique_ptr<driver::LineReader> reader;
};

// An empty clock falls back to steadySeconds; any other must also count in seconds.
DriverServer::DriverServer(driver::Driver& driver, std::string token, double idleSeconds, Clock clock)
    : driver_(driver), token_(std::move(token)), idleSeconds_(idleSeconds),
      clock_(clock ? std::move(clock) : Clock(steadySeconds)) {}

DriverServer::~DriverServer() {
    for (auto& c : clients_)
        if (c->fd >= 0) ::close(c->fd);
    if (listenFd_ >= 0) ::close(listenFd_);
}

// Four words of eight hex digits give 32 characters, lowest digit first: 0x1234abcd is written as
// "dcba4321".
std::string DriverServer::randomToken() {
    std::random_device device; // the kernel's random source on Linux
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    for (int i = 0; i < 4; ++i) {
        unsigned word = device();
        for (int k = 0; k < 8; ++k, word >>= 4)
            token += kHex[word & 15];
    }
    return token;
}

bool DriverServer::listen(int port, std::string& error) {
    // An empty token would match an empty one in a hello, so the server refuses to start without
    // one.
    if (token_.empty()) {
        error = "no driver token";
        return false;
    }
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Lets a restarted server bind the port while old connections still linger in TIME_WAIT.
    int one = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK); // never reachable from another machine
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd_, 8) != 0) {
        // The message is built before close, which may overwrite errno.
        error = "127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // With port 0 the system picks a free port, so the real number is read back from the socket.
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    return true;
}

void DriverServer::send(Client& c, const std::string& line) {
    std::string out = line + "\n";
    std::size_t done = 0;
    while (done < out.size() && !c.closed) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
        // whole process.
        const ssize_t n = ::send(c.fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A slow reader: wait for room rather than drop half an answer.
            pollfd p{c.fd, POLLOUT, 0};
            // The second applies to each wait, not to the whole answer; a timeout or a failed poll
            // gives the client up.
            if (::poll(&p, 1, 1000) <= 0) c.closed = true;
        } else {
            c.closed = true;
        }
    }
}

// Answers with the reason and marks the client closed, leaving the descriptor to the caller. When
// line is given, its id is copied out, since the parsed value is gone before the answer is
// written.
void DriverServer::refuse(Client& c, std::string_view why, const std::string* line) {
    json::Value id = json::Value::null();
    const json::Value* idp = nullptr;
    if (line) {
        if (auto parsed = json::parse(*line); parsed.value && parsed.value->isObject())
            if (const json::Value* v = parsed.value->find("id")) {
                id = *v;
                idp = &id;
            }
    }
    send(c, errorLine(idp, std::string(why) + "; closing the connection"));
    c.closed = true;
}

void DriverServer::onLine(Client& c, std::string_view line) {
    // One feed can deliver several lines, so those after a refusal are dropped here. Blank lines
    // do not count as activity.
    if (c.closed || line.find_first_not_of(" \t") == std::string_view::npos) return;
    c.since = clock_();
    if (!c.authenticated) {
        const std::string text(line);
        const json::ParseResult parsed = json::parse(text);
        const json::Value* request = parsed.value && parsed.value->isObject() ? &*parsed.value : nullptr;
        const json::Value* cmd = request ? request->find("cmd") : nullptr;
        if (!c.greeted && !(cmd && cmd->isString())) {
            refuse(c, "not a driver request");
            return;
        }
        c.greeted = true;
        if (!cmd || !cmd->isString() || cmd->asString() != "hello") {
            refuse(c, "send hello with the driver token first", &text);
            return;
        }
        const json::Value* token = request->find("token");
        if (!token || !token->isString() || !sameToken(token->asString(), token_)) {
            refuse(c, "hello: wrong or missing \"token\" (printed at start, or --driver-token)", &text);
            return;
        }
        c.authenticated = true;
    }
    // Set only while the driver handles a line, so servedClientGone() can tell during a long
    // request whether its sender hung up. The accepted hello is passed on to the driver too.
    serving_ = &c;
    const std::string answer = driver_.handleLine(line);
    serving_ = nullptr;
    c.since = clock_(); // a long request is not idle time
    send(c, answer);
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
        // Set after finish(), because onLine() and send() do nothing for a closed client and the
        // last line would go unanswered.
        c.closed = true;
        return;
    }
}

bool DriverServer::servedClientGone() const {
    // No request in progress gives false; one whose client is already marked closed gives true.
    if (!serving_ || serving_->closed) return serving_ != nullptr;
    // POLLRDHUP also reports a peer that only shut down its sending side, so a client must keep
    // that side open until its answer arrives. The zero timeout makes this a check without
    // waiting.
    pollfd p{serving_->fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

void DriverServer::accept() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) break;
        auto c = std::make_unique<Client>();
        c->fd = fd;
        // The limit counts the served client as well as the waiting ones.
        if (static_cast<int>(clients_.size()) >= kMaxClients) {
            refuse(*c, "driver busy: one client is served and " + std::to_string(kMaxClients - 1) +
                           " are waiting; try again later");
            ::close(fd);
            continue;
        }
        // Sends short answers at once instead of letting TCP hold them back to fill a packet.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The callbacks keep this pointer; it stays valid when clients_ grows or shifts, because
        // only the unique_ptr moves.
        Client* raw = c.get();
        c->reader = std::make_unique<driver::LineReader>(
            driver::kMaxLineBytes, [this, raw](std::string_view line) { onLine(*raw, line); },
            [this, raw](std::size_t bytes) {
                if (!raw->authenticated) refuse(*raw, "not a driver request");
                else send(*raw, driver::Driver::overlongAnswer(bytes));
            });
        clients_.push_back(std::move(c));
    }
}

void DriverServer::poll() {
    if (listenFd_ < 0) return;
    accept();
    // Only the front client is read; the others' requests wait in their sockets until it leaves.
    while (!clients_.empty()) {
        Client& c = *clients_.front();
        const double now = clock_();
        // The idle time starts when the client reaches the front.
        if (c.since < 0) c.since = now;
        if (!c.closed) serve(c);
        if (!c.closed) {
            // Before hello the shorter limit wins: an idle limit of 300 s gives 10 s, one of 5 s
            // stays 5 s.
            const double limit = c.authenticated ? idleSeconds_ : std::min(idleSeconds_, kGreetingSeconds);
            if (clock_() - c.since > limit) {
                char why[96];
                std::snprintf(why, sizeof why, "no request for %.0f s", limit);
                refuse(c, why);
            }
        }
        // A live client keeps the front place until the next call; a closed one is removed and the
        // next is served in this same call.
        if (!c.closed) break;
        ::close(c.fd);
        clients_.erase(clients_.begin());
    }
}

} // namespace game
