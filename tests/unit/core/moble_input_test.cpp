// The on-screen input: sensitivity from the store, touch look, the stick and the buttons.
#include "game_fixture.h"

#include "core/pref_keys.h"
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"

using namespace gametest;
using engine::Vec2;
using touch::Phase;

namespace {

// Feeds made-up touches and stick positions to MobleInputController and checks what it writes into
// the kit's InputState. The fixture builds a canvas with a fire button and a joystick, and
// makeInput stores a sensitivity before it creates the controller. Touches reported through send
// take effect in the next engine.frame, so each step is a report followed by a frame. Timed
// effects are checked by counting frames on both sides of their limit.
class MobileInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        kit::registerTypes();
        registerGameTypes();
    }
    // The scene and touch references are taken from engine, which is declared before both and so
    // exists by then.
    MobileInput() : scene(engine.createScene("Gameplay")), touches(touch::TouchInput::of(engine)) {
        engine.log().setEcho(false);
        store = &engine.setService(prefs::Store::openInMemory());
        auto& canvas = scene.createObject("Canvas");
        canvas.addComponent<ui::Canvas>();
        // A button at the bottom right, 200×200 around (1700, 200).
        auto& fire = scene.createObject("Fire", &canvas);
        auto& r = fire.addComponent<ui::Rect>();
        r.setAnchor({1, 0});
        // Anchored to the right edge: on a screen 1920 wide the centre is 1920 - 220 = 1700, so
        // touches at 1700 and 1710 both lie on the button.
        r.anchoredPosition = {-220, 200};
        r.size = {200, 200};
        fire.addComponent<ui::Image>();
        fire.addComponent<ui::Button>();
        auto& stick = scene.createObject("Stick", &canvas);
        auto& sr = stick.addComponent<ui::Rect>();
        sr.setAnchor({0, 0});
        sr.anchoredPosition = {300, 300};
        sr.size = {300, 300};
        stick.addComponent<ui::Image>();
        joystick = &stick.addComponent<touch::Joystick>();
        auto& player = scene.createObject("Player");
        state = &player.addComponent<kit::InputState>();
    }
    void makeInput(float storedSensitivity) {
        store->setFloat(keys::Sensitivity, storedSensitivity);
        auto& o = scene.createObject("MobileInput");
        mobile = &o.addComponent<MobleInputController>();
        mobile->input = state;
        mobile->walker = joystick;
        // Must come after the store, input and walker are set, as the controller starts in this
        // frame.
        engine.frame(kFrame); // start reads the sensitivity
    }
    // By default a touch lasts exactly one frame, so its delta is used unscaled.
    void send(int finger, Phase phase, Vec2 pos, Vec2 delta = {0, 0}, float dt = float(kFrame)) {
        touches.report(touch::Touch{finger, phase, pos, delta, dt});
    }

    engine::Engine engine;
    engine::Scene& scene;
    touch::TouchInput& touches;
    prefs::Store* store = nullptr;
    touch::Joystick* joystick = nullptr;
    kit::InputState* state = nullptr;
    MobleInputController* mobile = nullptr;
};

} // namespace

TEST_F(MobileInput, StoredSensitivityIsClampedToItsRange) {
    // The range is 0.2 to 1.0, and both ends are kept as they are.
    const std::pair<float, float> table[] = {
        {0.05f, 0.2f}, {1.7f, 1.0f}, {0.5f, 0.5f}, {0.2f, 0.2f}, {1.0f, 1.0f}};
    for (auto [stored, used] : table) {
        SCOPED_TRACE(stored);
        store->setFloat(keys::Sensitivity, stored);
        auto& o = scene.createObject("Input");
        auto& m = o.addComponent<MobleInputController>();
        m.input = state;
        m.updateSensitivity();
        EXPECT_FLOAT_EQ(m.sensitivity, used);
    }
    // Every comparison with NaN is false, so a simple clamp could let it through; the result is
    // 0.5 instead.
    store->setFloat(keys::Sensitivity, std::numeric_limits<float>::quiet_NaN());
    auto& m = scene.createObject("Input").addComponent<MobleInputController>();
    m.updateSensitivity();
    EXPECT_FLOAT_EQ(m.sensitivity, 0.5f);
}

TEST_F(MobileInput, DragBelowTheDeadZoneDoesNotLook) {
    struct Case {
        Vec2 delta;
        float lookX, lookY;
    };
    makeInput(0.5f);
    const Case cases[] = {
        {{2.0f, 0.0f}, 0.08f, 0.0f}, {{0.05f, -3.0f}, 0.0f, -0.12f}, {{-0.1f, 0.1f}, 0.0f, 0.0f}};
    int finger = 0;
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.delta.x);
        // A new finger for each case keeps the previous touch from carrying over.
        ++finger;
        // This point lies outside both the button and the stick, so the finger is free to look.
        send(finger, Phase::Began, {1000, 600});
        engine.frame(kFrame);
        send(finger, Phase::Moved, {1000, 600}, tc.delta);
        engine.frame(kFrame);
        EXPECT_NEAR(state->lookX, tc.lookX, 1e-6f);
        EXPECT_NEAR(state->lookY, tc.lookY, 1e-6f);
        send(finger, Phase::Ended, {1000, 600});
        engine.frame(kFrame);
        EXPECT_EQ(state->lookX, 0.0f);
        EXPECT_EQ(state->lookY, 0.0f);
        engine.frame(kFrame);
    }
}

TEST_F(MobileInput, SecondFingerLooksWhileTheFirstHoldsAButton) {
    makeInput(1.0f);
    // The first finger lands on the fire button and is held there, so the look must follow the
    // second.
    send(0, Phase::Began, {1700, 200});
    send(1, Phase::Began, {1000, 600});
    engine.frame(kFrame);
    send(1, Phase::Moved, {1040, 600}, {40, 0});
    engine.frame(kFrame);
    EXPECT_NEAR(state->lookX, 40 * 0.08f, 1e-5f);
    // The button finger moving alone does not look.
    send(1, Phase::Ended, {1040, 600});
    // Lets the lifted finger disappear, leaving only the one on the button.
    engine.frame(kFrame);
    engine.frame(kFrame);
    send(0, Phase::Moved, {1710, 200}, {10, 0});
    engine.frame(kFrame);
    EXPECT_EQ(state->lookX, 0.0f);
}

TEST_F(MobileInput, TouchDeltaIsScaledToTheFrameAndZeroDeltaTimeUsesTheRawDelta) {
    makeInput(1.0f);
    const struct {
        float touchDt;
        float expected;
    } cases[] = {{float(kFrame) / 2, 20.0f}, {0.0f, 10.0f}, {float(kFrame), 10.0f}};
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.touchDt);
        engine.frame(kFrame);
        touch::Touch t{3, Phase::Moved, {0, 0}, {10, 0}, tc.touchDt};
        EXPECT_NEAR(mobile->fixedTouchDelta(t).x, tc.expected, 1e-4f);
    }
}

TEST_F(MobileInput, CancelledFingerStopsTheLook) {
    makeInput(1.0f);
    send(4, Phase::Began, {1000, 600});
    engine.frame(kFrame);
    send(4, Phase::Moved, {1010, 600}, {10, 0});
    engine.frame(kFrame);
    // Without a look in progress, the zero at the end would prove nothing.
    ASSERT_NE(state->lookX, 0.0f);
    // A cancelled touch gets no Ended report, so it has to stop the look by itself.
    send(4, Phase::Canceled, {1010, 600});
    engine.frame(kFrame);
    EXPECT_EQ(state->lookX, 0.0f);
}

TEST_F(MobileInput, StickFarForwardOrBackRuns) {
    makeInput(0.5f);
    // Running needs more than 0.75 in either direction; exactly 0.75 still walks.
    const std::pair<float, bool> table[] = {{0.76f, true}, {0.75f, false}, {-0.8f, true}, {0.0f, false}};
    for (auto [y, runs] : table) {
        SCOPED_TRACE(y);
        joystick->setOverride({0.3f, y});
        engine.frame(kFrame);
        EXPECT_EQ(state->sprintHold, runs);
        EXPECT_FLOAT_EQ(state->moveY, y);
        EXPECT_FLOAT_EQ(state->moveX, 0.3f);
    }
}

TEST_F(MobileInput, RunReleaseEasesTheForwardAxisToZero) {
    store->setFloat(keys::Sensitivity, 0.5f);
    // No walker is set, so no stick value overwrites moveY while it eases out.
    auto& m = scene.createObject("NoStick").addComponent<MobleInputController>();
    m.input = state;
    engine.frame(kFrame);
    m.runBtnPressed(true);
    EXPECT_TRUE(state->sprintHold);
    EXPECT_EQ(state->moveY, 1.0f);
    EXPECT_TRUE(engine.log().contains("Run : True", engine::LogLevel::Info));
    m.runBtnUnPressed();
    EXPECT_FALSE(state->sprintHold);
    // At 5 per second each frame takes off about 0.083. After 11 frames about 0.083 is left; the
    // 12th reaches zero and the 13th allows for rounding.
    for (int i = 0; i < 11; ++i)
        engine.frame(kFrame);
    EXPECT_GT(state->moveY, 0.0f);
    for (int i = 0; i < 2; ++i)
        engine.frame(kFrame);
    EXPECT_EQ(state->moveY, 0.0f); // 1.0 at 5 per second: 0.2 s
}

TEST_F(MobileInput, NextGrenadePressLastsATenthOfASecond) {
    makeInput(0.5f);
    mobile->selectNextGrenade();
    EXPECT_TRUE(state->selectGrenadePress);
    // A tenth of a second is six frames: the press still holds after five and is gone after seven.
    for (int i = 0; i < 5; ++i)
        engine.frame(kFrame);
    EXPECT_TRUE(state->selectGrenadePress);
    for (int i = 0; i < 2; ++i)
        engine.frame(kFrame);
    EXPECT_FALSE(state->selectGrenadePress);
}
