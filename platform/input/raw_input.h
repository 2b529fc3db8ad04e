// Raw keys and mouse buttons for the few development keys the game reads. The app (or the driver)
// reports changes as they happen; they become this frame's "down" and "up" at the input phase.
#pragma once

#include <bitset>
#include <optional>
#include <string_view>

#include "platform/engine/math.h"

namespace engine {
class Engine;
}

namespace input {

enum class Key {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Space,
    Escape,
    Return,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    Up,
    Down,
    Left,
    Right,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    Count
};

std::optional<Key> keyFromName(std::string_view name); // "a", "F2", "space", "escape", "left" ...
std::string_view keyName(Key k);

class RawInput {
public:
    static RawInput& of(engine::Engine& e); // installed on first use, with its input-phase system

    // From the app: state changes since the last frame (several in one frame are kept in order of effect:
    // a press and release between two frames shows as both down and up in the next frame).
    void setKey(Key k, bool down);
    void setMouseButton(int button, bool down); // 0 left, 1 right, 2 middle
    void setMousePosition(engine::Vec2 screen); // pixels, bottom-left origin

    // For game code, this frame.
    bool getKey(Key k) const { return held_[idx(k)]; }
    bool getKeyDown(Key k) const { return down_[idx(k)]; }
    bool getKeyUp(Key k) const { return up_[idx(k)]; }
    bool getMouseButton(int b) const { return valid(b) && mouseHeld_[b]; }
    bool getMouseButtonDown(int b) const { return valid(b) && mouseDown_[b]; }
    bool getMouseButtonUp(int b) const { return valid(b) && mouseUp_[b]; }
    engine::Vec2 mousePosition() const { return mouse_; }

    void releaseAll(); // every held key and button comes up next frame
    void beginFrame(); // the input phase: pending changes become this frame's state

private:
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    static std::size_t idx(Key k) {
        return static_cast<std::size_t>(k) < kKeys ? static_cast<std::size_t>(k) : 0;
    }
    static bool valid(int b) { return b >= 0 && b < 3; }

    std::bitset<kKeys> held_, down_, up_;
    std::bitset<kKeys> pendingHeld_, pendingDown_, pendingUp_;
    bool mouseHeld_[3] = {}, mouseDown_[3] = {}, mouseUp_[3] = {};
    bool pendingMouseHeld_[3] = {}, pendingMouseDown_[3] = {}, pendingMouseUp_[3] = {};
    engine::Vec2 mouse_{0, 0};
};

} // namespace input
