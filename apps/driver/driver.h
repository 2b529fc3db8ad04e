// The automation driver: JSON requests in, JSON answers out, one per line, on an Engine and a Host.
// The simulator feeds it standard input; the desktop client will feed it a loopback socket.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "apps/driver/host.h"
#include "platform/engine/json.h"

namespace driver {

inline constexpr int kProtocol = 1;                   // `hello` reports it; bumped on breaking changes
inline constexpr std::size_t kMaxLineBytes = 1 << 20; // longer request lines are refused

struct Session;

class Driver {
public:
    // Installs its input-phase system on host.engine(); destroy the driver before that engine.
    explicit Driver(Host& host);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // One request line to its answer line (no newline). Never throws; bad input gets an error answer.
    std::string handleLine(std::string_view line);
    // The same for a parsed request.
    engine::json::Value handle(const engine::json::Value& request);
    // The answer to a line the reader had to drop for being longer than kMaxLineBytes.
    static std::string overlongAnswer(std::size_t bytes);

    bool quitAnswered() const; // `quit` was answered; the host has been told

    // Runs frames until a staged load (boot or a scene by name, "" = boot) is active; false with error
    // when it cannot start, fails or takes too long. The simulator's --scene goes through here.
    bool openScene(std::string_view scene, std::string& error, long long* frames = nullptr);

private:
    std::unique_ptr<Session> session_;
};

} // namespace driver
