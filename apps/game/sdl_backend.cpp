// The SDL2 backend: window and GL context, events turned into the client's own, gamepads through the
// game controller API, audio through the platform's SDL mixer.
#include <epoxy/gl.h> // before SDL_opengl.h

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "apps/game/backend.h"
#include "platform/audio/sdl_backend.h"

namespace game {
namespace {

using input::Key;

// Maps by physical key position, not by the layout's letter. The three range branches use offsets,
// so they need Key's letters, digits 1 to 9 and F1 to F12 to be consecutive, as SDL's scancodes
// are: SDL_SCANCODE_C is A + 2 and becomes Key::A + 2.
Key keyFromScancode(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z)
        return static_cast<Key>(static_cast<int>(Key::A) + (s - SDL_SCANCODE_A));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Digit1) + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (s - SDL_SCANCODE_F1));
    switch (s) {
    // SDL places 0 after 9 in its scancodes, so it falls outside the 1 to 9 range above.
    case SDL_SCANCODE_0: return Key::Digit0;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Return;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_LSHIFT: return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT: return Key::RightShift;
    case SDL_SCANCODE_LCTRL: return Key::LeftControl;
    case SDL_SCANCODE_RCTRL: return Key::RightControl;
    case SDL_SCANCODE_LALT: return Key::LeftAlt;
    case SDL_SCANCODE_RALT: return Key::RightAlt;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    default: return Key::None;
    }
}

// Right is 1 and middle is 2 here, while SDL numbers middle before right, so subtracting one from
// SDL's value would swap them. Other buttons give -1, which pollEvents drops.
int mouseButton(Uint8 b) {
    switch (b) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    default: return -1;
    }
}

// Returns false and leaves out untouched for an unknown axis, so that the caller emits no event.
bool padAxis(Uint8 a, PadAxis& out) {
    switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX: out = PadAxis::LeftX; return true;
    case SDL_CONTROLLER_AXIS_LEFTY: out = PadAxis::LeftY; return true;
    case SDL_CONTROLLER_AXIS_RIGHTX: out = PadAxis::RightX; return true;
    case SDL_CONTROLLER_AXIS_RIGHTY: out = PadAxis::RightY; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT: out = PadAxis::TriggerLeft; return true;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: out = PadAxis::TriggerRight; return true;
    default: return false;
    }
}

bool padButton(Uint8 b, PadButton& out) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A: out = PadButton::A; return true;
    case SDL_CONTROLLER_BUTTON_B: out = PadButton::B; return true;
    case SDL_CONTROLLER_BUTTON_X: out = PadButton::X; return true;
    case SDL_CONTROLLER_BUTTON_Y: out = PadButton::Y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: out = PadButton::Back; return true;
    case SDL_CONTROLLER_BUTTON_START: out = PadButton::Start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: out = PadButton::LeftShoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: out = PadButton::RightShoulder; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK: out = PadButton::LeftStick; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK: out = PadButton::RightStick; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: out = PadButton::DPadUp; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: out = PadButton::DPadDown; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: out = PadButton::DPadLeft; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: out = PadButton::DPadRight; return true;
    default: return false;
    }
}

// Owns the window, the GL context and the opened controllers. open must succeed before the window,
// drawing and event methods are used; it leaves the context current on the calling thread. All
// positions and movements it hands out are in drawable pixels with y up, whereas SDL reports them
// with y down.
class SdlBackend final : public Backend {
public:
    ~SdlBackend() override {
        // Teardown runs from dependents to their owner: controllers and context go before the
        // window, and SDL_Quit comes last because the other calls need SDL running. Each test lets
        // a partly completed open be cleaned up too.
        for (SDL_GameController* c : pads_)
            if (c) SDL_GameControllerClose(c);
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        if (initialized_) SDL_Quit();
    }

    bool open(const WindowConfig& config, std::string& error) override {
        // Real clicks also arrive as mouse events; the touch layout turns the mouse into a finger itself.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            error = std::string("SDL_Init: ") + SDL_GetError();
            return false;
        }
        initialized_ = true;
        // Tries desktop GL 3.3 core first, then ES 3.0. When both fail the message carries both
        // reasons, since the second call overwrites error.
        if (!createWindow(config, false, error)) {
            std::string first = error;
            if (!createWindow(config, true, error)) {
                error = first + "; OpenGL ES 3.0: " + error;
                return false;
            }
        }
        SDL_GL_SetSwapInterval(1); // may fail (Xvfb); the loop caps frames itself
        SDL_StopTextInput(); // on by default; only a focused text field turns it on
        return true;
    }

    void pollEvents(std::vector<Event>& out) override {
        SDL_Event e;
        // Drains the whole queue, appending to out in SDL's order without clearing what it already
        // holds. A fresh ev each round keeps fields from leaking between events.
        while (SDL_PollEvent(&e)) {
            Event ev;
            switch (e.type) {
            case SDL_QUIT: ev.type = EventType::Quit; out.push_back(ev); break;
            case SDL_WINDOWEVENT:
                // SDL follows SIZE_CHANGED with RESIZED when the user or system resizes the
                // window, so one change can yield two Resized events. The size is read from the
                // drawable because the event itself carries window units, which differ on high-DPI
                // screens.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    ev.type = EventType::Resized;
                    const Size s = drawableSize();
                    ev.width = s.width;
                    ev.height = s.height;
                    out.push_back(ev);
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                ev.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
                ev.key = keyFromScancode(e.key.keysym.scancode);
                // Auto-repeats are passed on as KeyDown with this flag set; the receiver must tell
                // them from a first press.
                ev.repeat = e.key.repeat != 0;
                if (ev.key != Key::None) out.push_back(ev);
                break;
            case SDL_TEXTINPUT:
                ev.type = EventType::TextInput;
                ev.text = e.text.text;
                out.push_back(ev);
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break; // already seen as a finger
                ev.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
                ev.button = mouseButton(e.button.button);
                ev.position = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                if (ev.button >= 0) out.push_back(ev);
                break;
            case SDL_MOUSEMOTION: {
                // Same filter as for the buttons, so that a finger does not also move the mouse.
                if (e.motion.which == SDL_TOUCH_MOUSEID) break;
                ev.type = EventType::MouseMove;
                ev.position = toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                const float k = pixelScale();
                // A movement needs only scaling and a sign flip, not the height offset toScreen
                // applies to positions. It comes from the relative fields because these keep
                // reporting motion while the pointer is captured.
                ev.delta = {static_cast<float>(e.motion.xrel) * k, -static_cast<float>(e.motion.yrel) * k};
                out.push_back(ev);
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                ev.type = e.type == SDL_FINGERDOWN   ? EventType::FingerDown
                          : e.type == SDL_FINGERUP   ? EventType::FingerUp
                                                     : EventType::FingerMove;
                // Tells simultaneous touches apart; SDL keeps the id the same from finger down to
                // finger up.
                ev.finger = static_cast<int64_t>(e.tfinger.fingerId);
                const Size s = drawableSize();
                // Finger positions are 0..1 of the window.
                ev.position = {e.tfinger.x * static_cast<float>(s.width),
                               (1.0f - e.tfinger.y) * static_cast<float>(s.height)};
                ev.delta = {e.tfinger.dx * static_cast<float>(s.width), -e.tfinger.dy * static_cast<float>(s.height)};
                out.push_back(ev);
                break;
            }
            case SDL_CONTROLLERDEVICEADDED:
                // On an added event, which is a device index, as SDL_GameControllerOpen expects.
                // SDL also sends this event for controllers already plugged in at startup, so no
                // separate scan is needed.
                if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(c);
                break;
            case SDL_CONTROLLERDEVICEREMOVED:
                for (SDL_GameController*& c : pads_) {
                    // On a removed event, which is an instance id instead, hence the lookup
                    // through the joystick.
                    if (c && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == e.cdevice.which) {
                        SDL_GameControllerClose(c);
                        // The slot stays in the vector as null, so later searches and the
                        // destructor skip the closed handle.
                        c = nullptr;
                    }
                }
                break;
            case SDL_CONTROLLERAXISMOTION:
                if (padAxis(e.caxis.axis, ev.axis)) {
                    ev.type = EventType::PadAxis;
                    // SDL's range is -32768 to 32767, so the lowest value would give about
                    // -1.00003; the clamp below brings it to -1. Triggers run from 0 to 1.
                    ev.value = static_cast<float>(e.caxis.value) / 32767.0f;
                    if (ev.value < -1) ev.value = -1;
                    // Stick up reads negative in SDL; the engine's y is up.
                    if (ev.axis == PadAxis::LeftY || ev.axis == PadAxis::RightY) ev.value = -ev.value;
                    out.push_back(ev);
                }
                break;
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
                if (padButton(e.cbutton.button, ev.padButton)) {
                    ev.type = e.type == SDL_CONTROLLERBUTTONDOWN ? EventType::PadButtonDown : EventType::PadButtonUp;
                    out.push_back(ev);
                }
                break;
            default: break;
            }
        }
    }

    void swap() override { SDL_GL_SwapWindow(window_); }
    // Relative mode hides the cursor and keeps motion coming when the pointer would otherwise stop
    // at a screen edge.
    void setPointerCaptured(bool on) override { SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE); }
    void setFullscreen(bool on) override {
        // The desktop variant keeps the monitor's video mode and covers the screen with a
        // borderless window.
        if (window_) SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    void setWindowSize(int width, int height) override {
        // A request made while fullscreen is dropped, not remembered for the return to a window.
        if (!window_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP)) return;
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        // Sizes here are window units, not drawable pixels. An unchanged size is skipped to avoid
        // a needless resize.
        if (w != width || h != height) SDL_SetWindowSize(window_, width, height);
    }
    void setVsync(bool on) override { SDL_GL_SetSwapInterval(on ? 1 : 0); }
    void setTextInput(bool on) override { on ? SDL_StartTextInput() : SDL_StopTextInput(); }

    // Pixels of the GL framebuffer, the unit for viewports; on a high-DPI screen this is larger
    // than the window size.
    Size drawableSize() const override {
        Size s;
        SDL_GL_GetDrawableSize(window_, &s.width, &s.height);
        return s;
    }

    // Counts from an arbitrary starting point, so only differences between two calls mean
    // anything.
    double seconds() const override {
        return static_cast<double>(SDL_GetPerformanceCounter()) / static_cast<double>(SDL_GetPerformanceFrequency());
    }

    void sleep(double s) override {
        if (s <= 0) return;
        // Coarse sleep, then spin the last millisecond: SDL_Delay overshoots by up to a tick.
        const double until = seconds() + s;
        // Waking 1.5 ms early leaves room for overshoot. For s = 0.010 this delays 8 ms, as the
        // 8.5 is truncated, and the loop spins through the remaining 2 ms or so. Waits of 2 ms or
        // less are spun entirely, keeping a core busy.
        if (s > 0.002) SDL_Delay(static_cast<Uint32>((s - 0.0015) * 1000.0));
        while (seconds() < until) {
        }
    }

    bool glES() const override { return es_; }

    // glGetString needs the context current and gives null without one; each missing part is shown
    // as a question mark.
    std::string describe() const override {
        const char* driver = SDL_GetCurrentVideoDriver();
        const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        return std::string("video ") + (driver ? driver : "?") + ", GL " + (version ? version : "?") + " on " +
               (renderer ? renderer : "?");
    }

    std::unique_ptr<audio::Backend> openAudio(std::string& error, bool& silent) override {
        return audio::makeSdlBackend(&error, &silent);
    }

private:
    // Called again with es set after a failed first try. Attributes are set before the window is
    // created because SDL uses them to choose its pixel format.
    bool createWindow(const WindowConfig& config, bool es, std::string& error) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        // The window survives a failed context, so the ES attempt reuses it and only the context
        // is created anew.
        if (!window_) {
            window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       config.width, config.height,
                                       SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!window_) {
                error = std::string("SDL_CreateWindow: ") + SDL_GetError();
                return false;
            }
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
            return false;
        }
        // Recorded only once a context exists, so glES reports the kind that was really obtained.
        es_ = es;
        return true;
    }

    // Window coordinates (top-left, y down) to drawable pixels (bottom-left, y up).
    float pixelScale() const {
        int w = 0, h = 0;
        SDL_GetWindowSize(window_, &w, &h);
        const Size d = drawableSize();
        // A zero window width would divide by zero, so the scale falls back to 1.
        return w > 0 ? static_cast<float>(d.width) / static_cast<float>(w) : 1.0f;
    }
    // With a 1280x720 window on a 2560x1440 drawable the scale is 2, so a click at (100, 100)
    // becomes (200, 1240). The horizontal scale serves both axes.
    engine::Vec2 toScreen(float x, float y) const {
        const float k = pixelScale();
        const Size d = drawableSize();
        return {x * k, static_cast<float>(d.height) - y * k};
    }

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    // Set only after SDL_Init succeeds, so the destructor does not quit a library that never
    // started.
    bool initialized_ = false;
    bool es_ = false;
    // Holds null entries where controllers were unplugged.
    std::vector<SDL_GameController*> pads_;
};

} // namespace

// Nothing is opened yet: the window and context stay null until the caller runs open.
std::unique_ptr<Backend> makeSdlBackend() {
    return std::make_unique<SdlBackend>();
}

} // namespace game
