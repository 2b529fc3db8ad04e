/*
 * Buffers key and mouse button changes and publishes them once per frame, so readers see the same
 * button state for the whole frame. Setters write to the pending set; a system registered for the
 * input phase copies that set into the visible one and clears the pending edges. It also
 * translates between keys and their lower-case names through one table.
 */
#include "platform/input/raw_input.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/engine/engine.h"

namespace input {

namespace {

// Indexed by the numeric value of Key, so the order must match the enum exactly; a new key needs
// its name at the same place.
constexpr std::array<std::string_view, static_cast<std::size_t>(Key::Count)> kNames = {
    "none", "a",         "b",          "c",           "d",         "e",          "f",        "g",
    "h",    "i",         "j",          "k",           "l",         "m",          "n",        "o",
    "p",    "q",         "r",          "s",           "t",         "u",          "v",        "w",
    "x",    "y",         "z",          "0",           "1",         "2",          "3",        "4",
    "5",    "6",         "7",          "8",           "9",         "space",      "escape",   "return",
    "tab",  "backspace", "left shift", "right shift", "left ctrl", "right ctrl", "left alt", "right alt",
    "up",   "down",      "left",       "right",       "f1",        "f2",         "f3",       "f4",
    "f5",   "f6",        "f7",         "f8",          "f9",        "f10",        "f11",      "f12"};

class InputSystem final : public engine::Engine::System {
public:
    explicit InputSystem(RawInput& in) : in_(in) {}
    void run(engine::Engine&, engine::Engine::Phase) override { in_.beginFrame(); }

private:
    RawInput& in_;
};

// The input owns its system; both live as engine services.
struct RawInputService {
    // Must stay declared before system, whose initialiser binds a reference to it.
    RawInput input;
    InputSystem system{input};
};

} // namespace

std::optional<Key> keyFromName(std::string_view name) {
    std::string lower(name);
    // The cast to unsigned char matters: std::tolower is undefined for negative char values other
    // than EOF.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "enter") lower = "return";
    if (lower == "esc") lower = "escape";
    // Starts at 1, so the text "none" yields no key, just like an unknown name.
    for (std::size_t i = 1; i < kNames.size(); ++i)
        if (kNames[i] == lower) return static_cast<Key>(i);
    return std::nullopt;
}

std::string_view keyName(Key k) {
    const auto i = static_cast<std::size_t>(k);
    return i < kNames.size() ? kNames[i] : kNames[0];
}

RawInput& RawInput::of(engine::Engine& e) {
    if (auto* s = e.service<RawInputService>()) return s->input;
    auto& s = e.setService(std::make_unique<RawInputService>());
    // Reached only when the service was just created, so the system is registered once per engine.
    e.addSystem(engine::Engine::Phase::Input, &s.system, -10);
    return s.input;
}

void RawInput::setKey(Key k, bool down) {
    const std::size_t i = idx(k);
    // Index 0 stands for None and for out-of-range keys. A repeated report of the same state is
    // dropped, so a key held down gives a single down edge.
    if (i == 0 || pendingHeld_[i] == down) return;
    pendingHeld_[i] = down;
    (down ? pendingDown_ : pendingUp_)[i] = true;
}

void RawInput::setMouseButton(int b, bool down) {
    if (!valid(b) || pendingMouseHeld_[b] == down) return;
    pendingMouseHeld_[b] = down;
    (down ? pendingMouseDown_ : pendingMouseUp_)[b] = true;
}

void RawInput::setMousePosition(engine::Vec2 screen) {
    // Not buffered like the buttons: a new position is visible to readers at once.
    mouse_ = screen;
}

void RawInput::releaseAll() {
    // Going through the setters gives an up edge to what is held and leaves the rest untouched.
    for (std::size_t i = 1; i < kKeys; ++i)
        setKey(static_cast<Key>(i), false);
    for (int b = 0; b < 3; ++b)
        setMouseButton(b, false);
}

void RawInput::beginFrame() {
    // Held state carries over, while the edges are cleared below so they last one frame. A press
    // and release between two frames gives held false with down and up both true.
    held_ = pendingHeld_;
    down_ = pendingDown_;
    up_ = pendingUp_;
    pendingDown_.reset();
    pendingUp_.reset();
    for (int b = 0; b < 3; ++b) {
        mouseHeld_[b] = pendingMouseHeld_[b];
        mouseDown_[b] = pendingMouseDown_[b];
        mouseUp_[b] = pendingMouseUp_[b];
        pendingMouseDown_[b] = pendingMouseUp_[b] = false;
    }
}

} // namespace input
