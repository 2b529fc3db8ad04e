// A Backend on SDL's offscreen video driver for tests of whole client frames.
#pragma once

#include <epoxy/gl.h>

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/game/backend.h"
#include "tests/unit/game_client/gl_driver_leaks.h"
#include "platform/audio/backend.h"

namespace game {

// An offscreen window; its events are what the test queues, plus a right-button drag that never ends
// when asked for.
class OffscreenBackend final : public Backend {
public:
    // The driver hint has to be set before the video subsystem starts, since SDL picks its driver
    // at that point.
    bool open(const WindowConfig& c, std::string& error) override {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        test::keepGlDriversLoaded();
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return false;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow("alloc", 0, 0, c.width, c.height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // A failed window leaves the context null too, so the single check below covers both
        // failures and SDL's message tells which one it was.
        context_ = window_ ? SDL_GL_CreateContext(window_) : nullptr;
        if (!context_) error = SDL_GetError();
        return context_ != nullptr;
    }
    // The context goes before its window, and the window before the video subsystem. The null
    // checks cover an open that stopped halfway.
    ~OffscreenBackend() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    // Hands over the queued events once and, while drag is set, adds one mouse event per call.
    void pollEvents(std::vector<Event>& out) override {
        out.insert(out.end(), queued.begin(), queued.end());
        queued.clear();
        if (!drag) return;
        Event e;
        // The first call presses the button and later ones move. The counter has already advanced
        // when it is read below, so x swings between 903 and 900 and the deltas alternate between
        // -3 and +3 to match.
        if (frame_++ == 0) {
            e.type = EventType::MouseDown;
            e.button = 1;
        } else {
            e.type = EventType::MouseMove;
            e.delta = {frame_ % 2 ? 3.0f : -3.0f, 1};
        }
        e.position = {900.0f + static_cast<float>(frame_ % 2) * 3, 500};
        out.push_back(e);
    }
    void swap() override { SDL_GL_SwapWindow(window_); }
    // Fixed, whatever size open was given.
    Size drawableSize() const override { return {320, 180}; }
    // The clock stands still and sleep returns at once, so frames run without real waiting.
    double seconds() const override { return 0; }
    void sleep(double) override {}
    bool glES() const override { return false; }
    std::string describe() const override { return "offscreen"; }
    std::unique_ptr<audio::Backend> openAudio(std::string&, bool&) override { return std::make_unique<audio::NullBackend>(); }

    // Only records the request, and counts it even when the state stays the same, so a test can
    // notice repeated calls.
    void setTextInput(bool on) override {
        textInput = on;
        ++textInputChanges;
    }

    bool drag = false;
    std::vector<Event> queued;
    bool textInput = false; // what the client last asked for
    int textInputChanges = 0;

private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    long frame_ = 0;
};

} // namespace game
