// Inside the driver: the session every command works on, argument readers that turn bad input into
// error answers, and the command tables of the three command files.
//
//   commands_world.cpp     status hello boot load_scene step advance wait_for find get set call text
//   commands_input.cpp     tap pointer touch key joystick reset_input (and the input-phase pump)
//   commands_services.cpp  prefs globals log events audio ads urls location autoplay screenshot quit
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "apps/driver/host.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace driver {

namespace json = engine::json;

inline constexpr long long kMaxFramesPerRequest = 1'000'000; // one request never runs longer
inline constexpr double kMaxSecondsPerRequest = 3600;        // of game time
inline constexpr long long kMaxLoadFrames = 100'000;         // a staged load that takes longer failed

// Thrown by commands and argument readers; becomes {"ok": false, "error": what}. Any other answer
// members already set (frames of a timed-out wait) are kept.
class Fail : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads one request's arguments; every reader fails with a message naming the command and argument.
class Args {
public:
    Args(const json::Value& request, std::string_view cmd) : request_(request), cmd_(cmd) {}

    std::string_view cmd() const { return cmd_; }
    const json::Value& request() const { return request_; }
    const json::Value* find(std::string_view key) const;    // nullptr when absent (null counts as absent)
    const json::Value& require(std::string_view key) const; // fails when absent
    bool present(std::string_view key) const { return request_.find(key) != nullptr; } // null included

    std::string string(std::string_view key) const; // a string, required
    std::optional<std::string> optString(std::string_view key) const;
    long long integer(std::string_view key, long long min, long long max) const; // whole number in range
    std::optional<long long> optInteger(std::string_view key, long long min, long long max) const;
    double number(std::string_view key, double min, double max) const; // finite number in range
    std::optional<double> optNumber(std::string_view key, double min, double max) const;
    bool boolean(std::string_view key) const;
    std::optional<bool> optBool(std::string_view key) const;
    // One of the given words.
    std::string choice(std::string_view key, std::initializer_list<std::string_view> words) const;

    [[noreturn]] void fail(std::string_view key, std::string_view what) const; // "<cmd>: \"key\" what"

private:
    const json::Value& request_;
    std::string_view cmd_;
};

// Pointer presses and the stick as the driver holds them; applied at the start of each frame (the
// input phase), so a tap presses in the next frame and releases in the one after.
class InputPump final : public engine::Engine::System {
public:
    struct Action {
        engine::Ref<engine::SceneObject> target;
        int pointer = 0;
        bool down = true;
        uint64_t frame = 0; // the frame (frameCount) it happens in
    };
    struct Held {
        engine::Ref<engine::SceneObject> target;
        int pointer = 0;
    };

    std::vector<Action> actions;       // due order
    std::vector<Held> held;            // pointers the driver holds down (after their press ran)
    std::optional<engine::Vec2> stick; // the joystick override, until changed
    std::vector<engine::Ref<engine::Component>> sticks; // joysticks given the override, to clear on reset
    int freePointer() const; // the lowest driver pointer id neither held nor waiting in actions

    void run(engine::Engine& engine, engine::Engine::Phase phase) override; // commands_input.cpp
};

struct Session {
    Session(Host& h);
    ~Session();

    Host& host;
    engine::Engine& engine;
    InputPump input;
    bool quitAnswered = false;

    // Advances frames until `done` holds (checked before the first frame too) or `limit` frames ran;
    // the frames run. Stops early when the game quits (quitRequested set) or the host says the
    // request's sender is gone.
    long long runUntil(long long limit, const std::function<bool()>& done, bool* quitRequested = nullptr);
    long long framesCovering(double seconds) const; // whole frames whose time reaches `seconds`
    // Runs a staged load to its activation; fills `answer` with scene, frames and content errors.
    void finishLoad(engine::AsyncOperation* op, json::Value& answer);
};

using Handler = void (*)(Session& s, const Args& args, json::Value& answer);
struct Command {
    std::string_view name;
    std::vector<std::string_view> args; // accepted argument names besides "id" and "cmd"
    Handler run;
};

void addWorldCommands(std::vector<Command>& out);
void addInputCommands(std::vector<Command>& out);
void addServiceCommands(std::vector<Command>& out);

// Small answer builders.
json::Value vec3(engine::Vec3 v);
json::Value floatValue(float f);          // the shortest decimal that reads back as the same float
std::string quoted(const json::Value& v); // compact JSON, for messages

} // namespace driver
