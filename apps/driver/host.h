// What the driver needs from the app it runs in. The simulator steps the engine with its fixed frame;
// the desktop client will run one whole client frame (input, engine, drawing) per advanceFrame, so the
// protocol code stays the same in both.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace input {
enum class Key;
}

namespace engine {
class Engine;
struct AsyncOperation;
} // namespace engine

namespace driver {

class Host {
public:
    virtual ~Host() = default;

    virtual engine::Engine& engine() = 0;         // the one engine the driver works on
    virtual bool advanceFrame() = 0;              // runs one frame; false once the game asked to quit
    virtual double frameSeconds() const = 0;      // unscaled seconds one advanceFrame covers (> 0)
    virtual void quit() = 0;                      // the driver answered `quit`: end the run, status 0
    virtual std::string build() const;            // build description for `hello`
    virtual std::string_view appName() const = 0; // "strikepoint-sim", "strikepoint"

    // Starts a staged load of build index 0 (boot) or of a scene by name; nullptr with error set when
    // it cannot start. The driver advances frames until the operation is done. The defaults go through
    // the engine's scene manager.
    virtual engine::AsyncOperation* startBoot(std::string& error);
    virtual engine::AsyncOperation* startLoad(std::string_view scene, std::string& error);

    // Writes a picture of the screen; the simulator draws nothing and refuses.
    virtual bool screenshot(const std::filesystem::path& file, std::string& error);

    // A key from the driver, taken as the app takes a real key (the client's layouts and key map); false
    // when the app has no key map of its own and the driver sets the raw key itself.
    virtual bool key(input::Key k, bool down);

    // Text from the driver for the focused text field, taken as the app takes typed text (the client:
    // through its input with the next frame); the default types it at once. The driver has checked that
    // a field has the focus.
    virtual bool typeText(std::string_view text);

    // The autoplay bot takes the player's controls (on) or gives them back (off); an app without the bot
    // refuses with the reason.
    virtual bool setAutoplay(bool on, std::string& error);

    // The client that sent the running request has gone away: long requests (step, advance, wait_for,
    // loads) stop between frames instead of running on for nobody.
    virtual bool requestCancelled() { return false; }
};

} // namespace driver
