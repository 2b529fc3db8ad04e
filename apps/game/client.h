// The desktop client: one engine, the backend's window, the renderer and the input mapping, run at the
// measured frame time (clamped) under a frame cap of its own. Also the driver's host, so the driver on a
// port runs whole client frames (at a fixed step, so its timings stay reproducible).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/driver/host.h"
#include "apps/game/audio_mix.h"
#include "apps/game/backend.h"
#include "apps/game/font.h"
#include "apps/game/input_map.h"
#include "apps/game/options.h"
#include "platform/engine/ref.h"
#include "ui/player_options.h"
#include "apps/game/renderer.h"
#include "apps/game/screen_blur.h"
#include "apps/game/ui_batch.h"

namespace engine {
class Engine;
}
namespace driver {
class Driver;
}
namespace bot {
class Bot;
}

namespace kit {
class WeaponHolder;
}

namespace game {

class DriverServer;

inline constexpr double kMaxFrameSeconds = 0.1;   // longer frames (a stall, a debugger) count as this
inline constexpr double kLayoutNoticeSeconds = 2.5; // how long F2's notice names the new layout
inline constexpr double kCaptionSeconds = 2.5;      // how long a sound's caption stays
inline constexpr double kMinFrameSeconds = 0.0005;
inline constexpr double kDriverFrameSeconds = 1.0 / 60; // what one driver step advances

// Writes bytes to file with every step checked: a full disk shows at fwrite, fflush or only at fclose.
bool writeWholeFile(const std::filesystem::path& file, const std::vector<unsigned char>& bytes, std::string& error);

// The advert card's close button, in screen pixels.
ui::Box advertCloseBox(Size screen);

class Client final : public driver::Host {
public:
    Client(Backend& backend, engine::Engine& engine, const Options& options, ButtonMap buttons);
    ~Client() override;

    // Font and renderer; false with error set when GL cannot draw.
    bool init(const std::filesystem::path& font, std::string& error);
    // Opens --scene or the boot scene, serves the driver if asked, and loops until quit. Exit status.
    int run();

    // driver::Host
    engine::Engine& engine() override { return engine_; }
    bool advanceFrame() override;
    double frameSeconds() const override { return kDriverFrameSeconds; }
    void quit() override { quit_ = true; }
    std::string_view appName() const override { return "strikepoint"; }
    bool screenshot(const std::filesystem::path& file, std::string& error) override;
    bool setAutoplay(bool on, std::string& error) override; // the same bot as the simulator's
    bool requestCancelled() override;                        // the driver client hung up
    bool key(input::Key k, bool down) override;             // through the layouts like a real key
    bool typeText(std::string_view text) override;          // through the input like the window's text
    // The mix in front of the speakers, so the player's volumes and captions reach it.
    void setAudioMix(std::shared_ptr<AudioMix> mix, MixingBackend* mixer) {
        mix_ = std::move(mix);
        mixer_ = mixer;
    }
    const PlayerOptions& playerOptions() const { return player_; }

private:
    void frame(double dt);
    void draw(Size size);
    bool advertShown() const;
    void addAdvert(Size size);
    bool advertTakes(const Event& e, Size size); // a press while a card is up: the card's, not the game's
    bool writePng(const std::filesystem::path& file, Size size, std::string& error);
    void addFrameOverlay(Size size);
    void addLayoutNotice(Size size);
    void applyOptions();            // the player's options again when the store holds new ones
    void addCaptions(Size size);    // the lines of meaningful sounds, while the option is on
    void addFocusFrame(engine::SceneObject& focus, Size size); // the gamepad's focus
    void dropTouchOnly(std::vector<ui::DrawItem>& list) const; // desktop: the buttons keys replace
    void recordFrame(double seconds);

    Backend& backend_;
    engine::Engine& engine_;
    Options options_;
    InputMapper input_;
    FontAtlas font_;
    Renderer renderer_;
    ScreenBlur blur_; // the capture behind a blurred menu
    UiBatch batch_;
    std::unique_ptr<driver::Driver> driver_;
    DriverServer* server_ = nullptr; // while run() serves the port
    std::unique_ptr<bot::Bot> bot_; // made on first use; goes before the engine
    std::vector<Event> events_;
    std::vector<ui::DrawItem> drawList_;
    std::vector<uint8_t> pixels_;
    bool quit_ = false;
    bool overlay_ = false;
    bool captured_ = false;          // what the backend was last told about the pointer
    bool textInput_ = false;         // what the backend was last told about text input
    PlayerOptions player_;           // the player's options as last applied
    int optionsRevision_ = -1;       // their revision in the store (-1: not read yet)
    double fpsCap_ = 60;             // frames per second the loop keeps to, 0 = uncapped
    std::shared_ptr<AudioMix> mix_;  // null without speakers
    MixingBackend* mixer_ = nullptr; // owned by the audio service
    engine::Ref<kit::WeaponHolder> fovHolder_; // the holder whose view the field-of-view option last set
    double layoutNoticeUntil_ = 0;   // backend seconds: the F2 notice shows until then
    bool advertWasShown_ = false;
    int status_ = 0;
    long long frames_ = 0;
    // Frame times: the last 120 for the overlay, and every one of the run (capped) for the exit report.
    std::array<float, 120> recent_{};
    std::vector<float> history_;
    double workSeconds_ = 0; // this frame's input, engine and drawing, without the cap's sleep
};

} // namespace game
