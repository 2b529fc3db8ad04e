// The client's window, input and audio behind one small interface, so the game loop, the renderer and
// the input mapping never name SDL (a browser build is one more backend). Positions in events are
// drawable pixels from the bottom-left corner, y up, like every screen coordinate in the engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/input/raw_input.h"

namespace audio {
class Backend;
}

namespace game {

enum class EventType {
    Quit,
    Resized,       // the drawable size changed (size)
    KeyDown,       // key (repeat set for auto-repeat)
    KeyUp,         // key
    MouseDown,     // button 0 left, 1 right, 2 middle; position
    MouseUp,       // button; position
    MouseMove,     // position, delta
    FingerDown,    // finger (the backend's id); position
    FingerMove,    // finger; position, delta
    FingerUp,      // finger; position
    PadAxis,       // axis, value -1..1 (triggers 0..1)
    PadButtonDown, // padButton
    PadButtonUp,   // padButton
    TextInput,     // text: characters typed (UTF-8), only while text input is on
};

enum class PadAxis { LeftX, LeftY, RightX, RightY, TriggerLeft, TriggerRight, Count };
enum class PadButton {
    A, B, X, Y, Back, Start, LeftShoulder, RightShoulder, LeftStick, RightStick, DPadUp, DPadDown, DPadLeft, DPadRight,
    Count
};

struct Event {
    EventType type = EventType::Quit;
    input::Key key = input::Key::None;
    bool repeat = false;
    int button = 0;
    int64_t finger = 0;
    engine::Vec2 position{0, 0};
    engine::Vec2 delta{0, 0};
    PadAxis axis = PadAxis::LeftX;
    PadButton padButton = PadButton::A;
    float value = 0;
    int width = 0, height = 0; // Resized
    std::string text;          // TextInput
};

struct WindowConfig {
    int width = 1280; // window pixels (landscape phone aspect)
    int height = 720;
    std::string title = "Strikepoint";
};

struct Size {
    int width = 0;
    int height = 0;
};

class Backend {
public:
    virtual ~Backend() = default;
    // Opens the window with an OpenGL 3.3 core (or ES 3.0) context current; false with error set.
    virtual bool open(const WindowConfig& config, std::string& error) = 0;
    virtual void pollEvents(std::vector<Event>& out) = 0; // appends what happened since the last call
    virtual void swap() = 0;                              // presents the back buffer
    virtual Size drawableSize() const = 0;                // pixels the GL viewport covers
    virtual double seconds() const = 0;                   // monotonic clock
    virtual void sleep(double seconds) = 0;               // gives the time back to the system
    virtual bool glES() const = 0;                        // the context is OpenGL ES (shader prefix)
    virtual std::string describe() const = 0;             // video driver and GL renderer, for the log
    // The speakers, or a silent device when there is no sound card (silent set); nullptr only if
    // neither opens.
    virtual std::unique_ptr<audio::Backend> openAudio(std::string& error, bool& silent) = 0;
    // Hides the pointer and reports only its motion (mouse look), or gives it back.
    virtual void setPointerCaptured(bool on) { (void)on; }
    // The player's window options; a backend without a window of its own ignores them.
    virtual void setFullscreen(bool on) { (void)on; }
    virtual void setWindowSize(int width, int height) { (void)width, (void)height; }
    virtual void setVsync(bool on) { (void)on; }
    // The system's text input (keyboard layouts, compose keys, an on-screen keyboard) while a text field
    // has the focus: TextInput events arrive only while it is on.
    virtual void setTextInput(bool on) { (void)on; }
};

std::unique_ptr<Backend> makeSdlBackend();

} // namespace game
