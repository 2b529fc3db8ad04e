// The SDL backend's event translation, with SDL's offscreen video driver and a virtual game controller.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "apps/game/backend.h"
#include "tests/unit/game_client/gl_driver_leaks.h"

namespace game {
namespace {

// Opens a real backend on a 320x180 offscreen window for each test, and skips the test where no
// window can be made.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The offscreen window never has focus, and SDL drops pad input to unfocused windows.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        test::keepGlDriversLoaded();
        // The environment variable and the hint above come first because SDL reads them while it
        // starts up inside open.
        backend = makeSdlBackend();
        std::string error;
        if (!backend->open({320, 180, "test"}, error)) GTEST_SKIP() << "no window: " << error;
    }
    // Polls for a while, keeping what arrives.
    std::vector<Event> poll() {
        // Twenty polls with 2 ms between them give SDL at least 40 ms to deliver events that do
        // not arrive on the first poll.
        std::vector<Event> out;
        for (int i = 0; i < 20; ++i) {
            backend->pollEvents(out);
            SDL_Delay(2);
        }
        return out;
    }
    std::unique_ptr<Backend> backend;
};

TEST_F(SdlBackendTest, GamepadSticksAndButtonsArriveWithYUp) {
    // The virtual pad has SDL's full set of axes and buttons and no hats.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
    poll(); // the backend opens the controller when it is announced
    // The test needs its own handle to the pad to move its axes and buttons.
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr);
    // SDL's vertical axis is negative upwards, so the lowest raw value must come out as +1 after
    // the flip.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768); // pushed up
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_X, 1);
    const std::vector<Event> events = poll();
    // The list can hold other events as well, so the test looks for the two it wants and ignores
    // the rest.
    bool up = false, x = false;
    for (const Event& e : events) {
        if (e.type == EventType::PadAxis && e.axis == PadAxis::LeftY && e.value > 0.99f) up = true;
        if (e.type == EventType::PadButtonDown && e.padButton == PadButton::X) x = true;
    }
    EXPECT_TRUE(up) << "stick up reads +1";
    EXPECT_TRUE(x);
    // The handle is closed before the device behind it is detached.
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
}

// SDL gives finger positions as shares of the window. A quarter from the top is three quarters
// from the bottom, so on a 320x180 drawable this finger lands at (80, 135).
TEST_F(SdlBackendTest, PushedFingersArriveInPixelsFromTheBottomLeft) {
    SDL_Event e{};
    e.type = SDL_FINGERDOWN;
    e.tfinger.fingerId = 42;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.25f; // SDL's y runs down the window
    SDL_PushEvent(&e);
    const std::vector<Event> events = poll();
    ASSERT_FALSE(events.empty());
    const Size s = backend->drawableSize();
    // The last event is taken because others, such as window events from opening, may come before
    // the finger.
    const Event& f = events.back();
    EXPECT_EQ(f.type, EventType::FingerDown);
    EXPECT_EQ(f.finger, 42);
    EXPECT_FLOAT_EQ(f.position.x, 0.25f * static_cast<float>(s.width));
    EXPECT_FLOAT_EQ(f.position.y, 0.75f * static_cast<float>(s.height));
}

TEST_F(SdlBackendTest, TextInputIsOffUntilAskedForAndTypedTextArrivesWithTheEnterKeys) {
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no field has the focus when the window opens";
    backend->setTextInput(true);
    EXPECT_TRUE(SDL_IsTextInputActive());
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The two bytes after the letter a are one UTF-8 character, so this also checks that
    // multi-byte text arrives whole.
    SDL_strlcpy(e.text.text, "a\xC3\xA9", sizeof e.text.text);
    SDL_PushEvent(&e);
    // Main Return and keypad Enter must both arrive as the same key, hence the expected count of
    // two. Only the scancode is filled in, so the translation cannot rely on the keycode.
    for (SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        SDL_Event k{};
        k.type = SDL_KEYDOWN;
        k.key.keysym.scancode = enter;
        SDL_PushEvent(&k);
    }
    std::vector<std::string> texts;
    int enters = 0;
    for (const Event& ev : poll()) {
        if (ev.type == EventType::TextInput) texts.push_back(ev.text);
        if (ev.type == EventType::KeyDown && ev.key == input::Key::Return) ++enters;
    }
    EXPECT_EQ(texts, std::vector<std::string>{"a\xC3\xA9"});
    EXPECT_EQ(enters, 2);
    // Switching off is checked too, since the request has to reach SDL in both directions.
    backend->setTextInput(false);
    EXPECT_FALSE(SDL_IsTextInputActive());
}

} // namespace
} // namespace game
