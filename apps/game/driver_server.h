// The automation driver on a loopback TCP port: one JSON request per line in, one answer per line out,
// polled once per client frame without blocking. Binds 127.0.0.1 only. Requests are handled between
// frames, so a `step` runs whole client frames (input, engine, drawing) through the host.
//
// Any program on the machine can reach a loopback port, a browser page included, so a connection must
// prove it is a driver client: its first line must be a JSON request, and nothing but `hello` with the
// run's token is answered until that hello arrived; anything else closes the connection. One client is
// served at a time; the next ones wait their turn (up to kMaxClients in all) and later ones are refused
// with an answer saying so. A served client that sends nothing for the idle time is closed.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace driver {
class Driver;
class LineReader;
} // namespace driver

namespace game {

// Where the driver's `screenshot` may write `name`: a relative path that stays inside `folder` (no
// "..", not absolute, not through a symbolic link). False with the reason otherwise.
bool screenshotPath(const std::filesystem::path& folder, std::string_view name, std::filesystem::path& out,
                    std::string& error);

class DriverServer {
public:
    static constexpr int kMaxClients = 4;              // the one served and those waiting
    static constexpr double kDefaultIdleSeconds = 300; // a served client silent this long is closed
    using Clock = std::function<double()>;              // seconds, for the idle time-out only

    // An empty token is refused by listen(); clock defaults to the steady clock.
    DriverServer(driver::Driver& driver, std::string token, double idleSeconds = kDefaultIdleSeconds,
                 Clock clock = {});
    ~DriverServer();
    DriverServer(const DriverServer&) = delete;
    DriverServer& operator=(const DriverServer&) = delete;

    bool listen(int port, std::string& error); // 127.0.0.1:port
    int port() const { return port_; }         // the bound port (useful after listen(0))
    // Accepts, reads and answers whatever is waiting; never blocks for input.
    void poll();
    // The served client hung up (or shut down its sending side) while its request runs: a long `step`
    // asks this between frames and stops.
    bool servedClientGone() const;

    static std::string randomToken(); // 32 hex digits from the system's random source

private:
    struct Client;
    void accept();
    void serve(Client& c);
    void onLine(Client& c, std::string_view line);
    void send(Client& c, const std::string& line);
    // One error answer (with the id of `line` when it has one), then the connection is closed.
    void refuse(Client& c, std::string_view why, const std::string* line = nullptr);

    driver::Driver& driver_;
    std::string token_;
    double idleSeconds_;
    Clock clock_;
    int listenFd_ = -1;
    int port_ = 0;
    Client* serving_ = nullptr; // the client whose request is running, during onLine
    std::vector<std::unique_ptr<Client>> clients_; // front is served, the rest wait in arrival order
};

} // namespace game
