// The automation driver on a loopback TCP port: one JSON request per line in, one answer per line out,
// polled once per client frame without blocking. Binds 127.0.0.1 only. Requests are handled between
// frames, so a `step` runs whole client frames (input, engine, drawing) through the host.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace driver {
class Driver;
class LineReader;
} // namespace driver

namespace game {

class DriverServer {
public:
    static constexpr int kMaxClients = 4;

    explicit DriverServer(driver::Driver& driver);
    ~DriverServer();
    DriverServer(const DriverServer&) = delete;
    DriverServer& operator=(const DriverServer&) = delete;

    bool listen(int port, std::string& error); // 127.0.0.1:port
    int port() const { return port_; }         // the bound port (useful after listen(0))
    // Accepts, reads and answers whatever is waiting; never blocks for input.
    void poll();

private:
    struct Client;
    void serve(Client& c);
    void send(Client& c, const std::string& line);

    driver::Driver& driver_;
    int listenFd_ = -1;
    int port_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
};

} // namespace game
