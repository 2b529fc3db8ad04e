/*
 * Feeds scripted finger reports into a live engine and checks how buttons, the on-screen stick and
 * the touch list react. The fixture builds one canvas with a button and a stick, and the tests
 * share that layout and its coordinates. Reports are queued through send and take effect when
 * engine.frame runs, so a test sends first, steps a frame and only then reads state. Overrides on
 * the stick are the exception: they show without a frame.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace {

using engine::Vec2;
using touch::Phase;

constexpr double kDt = 1.0 / 60;

class TouchTest : public ::testing::Test {
protected:
    // The types are registered before the first addComponent. The button's centre comes out at
    // (1920 - 220, 200) = (1700, 200), so it covers x 1600 to 1800 and y 100 to 300.
    TouchTest() : scene(engine.createScene("Test")), input(touch::TouchInput::of(engine)) {
        ui::registerTypes();
        touch::registerTypes();
        canvas = &scene.createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        // Fire button at the bottom right, 200×200 around (1700, 200) on a 1920×1080 screen.
        auto& fire = scene.createObject("Fire", canvas);
        auto& r = fire.addComponent<ui::Rect>();
        r.setAnchor({1, 0});
        r.anchoredPosition = {-220, 200};
        r.size = {200, 200};
        fire.addComponent<ui::Image>();
        button = &fire.addComponent<ui::Button>();
        // Stick area 300×300 around (300, 300), full deflection at 150 px.
        auto& stick = scene.createObject("Stick", canvas);
        auto& sr = stick.addComponent<ui::Rect>();
        sr.setAnchor({0, 0});
        sr.anchoredPosition = {300, 300};
        sr.size = {300, 300};
        stick.addComponent<ui::Image>();
        joystick = &stick.addComponent<touch::Joystick>();
    }
    // The delta defaults to zero, so a Moved report sent without one changes the position alone.
    // The stick tests rely on this: their axes must come from where the finger is, not from summed
    // deltas.
    void send(int finger, Phase phase, Vec2 pos, Vec2 delta = {0, 0}) {
        input.report(touch::Touch{finger, phase, pos, delta, static_cast<float>(kDt)});
    }
    // The engine must stay declared ahead of scene and input. Members are initialised in
    // declaration order, and both references are obtained from it.
    engine::Engine engine;
    engine::Scene& scene;
    touch::TouchInput& input;
    engine::SceneObject* canvas = nullptr;
    ui::Button* button = nullptr;
    touch::Joystick* joystick = nullptr;
};

TEST_F(TouchTest, TwoFingersOneOnAButtonOneOnTheView) {
    int presses = 0;
    button->addPressListener([&] { ++presses; });
    send(0, Phase::Began, {1700, 200});
    // (1000, 600) lies outside both the button and the stick, so this finger stands for one on the
    // game view.
    send(1, Phase::Began, {1000, 600});
    engine.frame(kDt);
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_TRUE(input.isPointerOverUI(0));
    EXPECT_FALSE(input.isPointerOverUI(1));
    EXPECT_EQ(presses, 1);
    // The view finger drags; the button finger holds still.
    send(1, Phase::Moved, {1040, 610}, {40, 10});
    // Finger 0 sends nothing for this frame. It must turn from Began to Stationary by itself and
    // keep the button pressed.
    engine.frame(kDt);
    EXPECT_EQ(input.find(0)->phase, Phase::Stationary);
    EXPECT_EQ(input.find(1)->phase, Phase::Moved);
    EXPECT_EQ(input.find(1)->deltaPosition, Vec2(40, 10));
    EXPECT_FALSE(input.isPointerOverUI(1));
    EXPECT_TRUE(button->isPressed());
    send(0, Phase::Ended, {1700, 200});
    engine.frame(kDt);
    EXPECT_FALSE(button->isPressed());
    engine.frame(kDt);
    EXPECT_EQ(input.touchCount(), 1); // the ended finger is gone the frame after
    // Finger 1 has been silent since its drag, so its old delta of (40, 10) must be gone and not
    // be reported again.
    EXPECT_EQ(input.find(1)->phase, Phase::Stationary);
    EXPECT_EQ(input.find(1)->deltaPosition, Vec2(0, 0));
}

TEST_F(TouchTest, JoystickAxesFollowTheFingerThatStartedOnIt) {
    // Expected axes are the offset from the stick's centre divided by 150. For example (375, 300)
    // gives 75 / 150 = 0.5, and (900, 300) gives 600 / 150 = 4, which is cut to 1.
    struct Case {
        Vec2 at;
        Vec2 axes;
    } const moves[] = {
        {{300, 300}, {0, 0}},  {{375, 300}, {0.5f, 0}},
        {{300, 150}, {0, -1}}, {{450, 450}, {0.70710677f, 0.70710677f}}, // clamped to the unit circle
        {{900, 300}, {1, 0}}, // far outside the area: still this finger's
    };
    // The finger goes down exactly at the centre, so the stick is held while its axes are still
    // zero. Holding is therefore tested apart from deflection.
    send(4, Phase::Began, {300, 300});
    engine.frame(kDt);
    ASSERT_TRUE(joystick->isHeld());
    for (const auto& m : moves) {
        send(4, Phase::Moved, m.at);
        engine.frame(kDt);
        EXPECT_NEAR(joystick->axisX(), m.axes.x, 1e-5f) << m.at.x << "," << m.at.y;
        EXPECT_NEAR(joystick->axisY(), m.axes.y, 1e-5f) << m.at.x << "," << m.at.y;
    }
    // A second finger sliding onto the stick does not take it over.
    send(5, Phase::Began, {1000, 300});
    // Both reports arrive before the same frame. The finger's latest position is on the stick, but
    // it began at x = 1000, and the starting point decides who owns the stick.
    send(5, Phase::Moved, {310, 300});
    engine.frame(kDt);
    EXPECT_EQ(joystick->fingerId(), 4);
    send(4, Phase::Ended, {900, 300});
    engine.frame(kDt);
    EXPECT_EQ(joystick->axes(), Vec2(0, 0));
    EXPECT_FALSE(joystick->isHeld());
}

// The knob offset is measured in pixels from the stick's centre and limited by radius, while
// deadZone affects the axes only. With radius 150 and deadZone 0.2, axes read zero within 30 px,
// so the 15 px move is inside it.
TEST_F(TouchTest, KnobSitsUnderTheFingerUpToTheRimAndCentresWhenLetGo) {
    auto& knobObj = scene.createObject("Knob", &joystick->object());
    auto& knob = knobObj.addComponent<ui::Rect>();
    joystick->knob = &knob;
    joystick->radius = 150;
    joystick->deadZone = 0.2f;
    struct Case {
        Vec2 at, knob;
    } const moves[] = {
        {{315, 300}, {15, 0}},   // inside the dead zone: the axes read 0, the knob still moves
        {{300, 225}, {0, -75}},  {{900, 300}, {150, 0}}, // held at the rim
    };
    send(2, Phase::Began, {300, 300});
    engine.frame(kDt);
    for (const auto& m : moves) {
        send(2, Phase::Moved, m.at);
        engine.frame(kDt);
        EXPECT_NEAR(knob.anchoredPosition.x, m.knob.x, 1e-3f) << m.at.x << "," << m.at.y;
        EXPECT_NEAR(knob.anchoredPosition.y, m.knob.y, 1e-3f) << m.at.x << "," << m.at.y;
    }
    send(2, Phase::Ended, {900, 300});
    engine.frame(kDt);
    EXPECT_EQ(knob.anchoredPosition, Vec2(0, 0));
    joystick->setOverride({0, 1}); // keys or a pad move it too
    // No frame is stepped between setOverride and this check, so the knob has to follow at once: 1
    // × 150 px upwards.
    EXPECT_EQ(knob.anchoredPosition, Vec2(0, 150));
    joystick->clearOverride();
    EXPECT_EQ(knob.anchoredPosition, Vec2(0, 0));
}

TEST_F(TouchTest, FingerStartingOutsideNeverMovesTheStick) {
    send(0, Phase::Began, {700, 300});
    engine.frame(kDt);
    // The finger ends up 50 px from the stick's centre, well inside its area, so only the place
    // where it began can keep the stick idle.
    send(0, Phase::Moved, {300, 350});
    engine.frame(kDt);
    EXPECT_FALSE(joystick->isHeld());
    EXPECT_EQ(joystick->axes(), Vec2(0, 0));
}

TEST_F(TouchTest, CompatibilitySwitchDecidesWhetherUIInFrontBlocksTheStick) {
    // A panel over the stick's left half.
    auto& cover = scene.createObject("Cover", canvas);
    // The panel spans x 100 to 300 and y 150 to 450. The touch at (250, 300) is thus inside both
    // the panel and the stick.
    auto& r = cover.addComponent<ui::Rect>();
    r.setAnchor({0, 0});
    r.anchoredPosition = {200, 300};
    r.size = {200, 300};
    cover.addComponent<ui::Panel>();
    send(0, Phase::Began, {250, 300});
    engine.frame(kDt);
    EXPECT_FALSE(joystick->isHeld()); // on by default: the cover is in front
    // The finger is ended and a frame stepped before the switch changes, because the stick is
    // claimed on Began. The same id then starts a fresh touch.
    send(0, Phase::Ended, {250, 300});
    engine.frame(kDt);
    input.setUICompatibility(false);
    send(0, Phase::Began, {250, 300});
    engine.frame(kDt);
    EXPECT_TRUE(joystick->isHeld());
    // The finger is 50 px left of the centre: -50 / 150 = -1/3.
    EXPECT_NEAR(joystick->axisX(), -1.0f / 3, 1e-5f);
}

TEST_F(TouchTest, OverrideAxesWinUntilCleared) {
    joystick->setOverride({0.2f, 3.0f});
    // Each axis is clamped by itself, not to the unit circle as finger input is. The 3.0 becomes
    // 1.0 while 0.2 stays, although the result is slightly longer than 1.
    EXPECT_EQ(joystick->axes(), Vec2(0.2f, 1.0f));
    joystick->clearOverride();
    EXPECT_EQ(joystick->axes(), Vec2(0, 0));
}

TEST_F(TouchTest, ATapWithinOneFrameStillPressesAndReleases) {
    int clicks = 0;
    button->addClickListener([&] { ++clicks; });
    send(2, Phase::Began, {1700, 200});
    // Began and Ended wait together for one frame. Keeping only the last report would lose the
    // press, and with it the click.
    send(2, Phase::Ended, {1700, 200});
    engine.frame(kDt);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(input.find(2)->phase, Phase::Ended);
}

TEST_F(TouchTest, ReleaseAllEndsEveryFingerNextFrame) {
    send(0, Phase::Began, {300, 300});
    send(1, Phase::Began, {1700, 200});
    engine.frame(kDt);
    // Neither finger has sent Ended. The release shows up after the next frame as a normal Ended
    // phase, so the stick and the button let go as they do for a lifted finger.
    input.releaseAll();
    engine.frame(kDt);
    EXPECT_EQ(input.find(0)->phase, Phase::Ended);
    EXPECT_FALSE(joystick->isHeld());
    EXPECT_FALSE(button->isPressed());
}

} // namespace
