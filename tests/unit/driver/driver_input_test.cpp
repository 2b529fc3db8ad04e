// Input through the player's paths: presses through the UI event system at the next frames, keys,
// raw touches and the stick.
#include "tests/unit/driver/driver_fixture.h"

#if SP_HAVE_PLATFORM_UI
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"
#endif
#if SP_HAVE_TOUCH
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#endif
#if SP_HAVE_INPUT
#include "platform/input/raw_input.h"
#endif

namespace drivertest {
namespace {

#if SP_HAVE_PLATFORM_UI
// Builds a canvas with one button that works and three objects that refuse a press, each for a
// different reason. The listeners write every button event to the journal, so a test can check
// which events came, in what order and in which frame.
class DriverInputTest : public DriverTest {
protected:
    DriverInputTest() {
        engine::Scene& scene = engine.createScene("Ui");
        canvas = &scene.createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        fire = &addButton("FireBtn");
        addButton("Locked").interactable = false;
        addButton("Pause").object().setActive(false);
        scene.createObject("Plain", canvas).addComponent<ui::Rect>();
    }
    // The object goes into the active scene, so the constructor has to create the scene first. The
    // listeners keep references to the fixture and to the object, and read its name when the event
    // fires.
    ui::Button& addButton(std::string name) {
        engine::SceneObject& o = engine.activeScene()->createObject(std::move(name), canvas);
        o.addComponent<ui::Rect>();
        auto& b = o.addComponent<ui::Button>();
        b.addPressListener([this, &o] { journal.push_back("press " + o.name()); });
        b.addReleaseListener([this, &o] { journal.push_back("release " + o.name()); });
        b.addClickListener([this, &o] { journal.push_back("click " + o.name()); });
        return b;
    }
    // Runs one frame and hands over the journal. The swap empties it, so the result holds what was
    // recorded since the last call, including events from frames stepped in some other way.
    std::vector<std::string> afterStep() {
        ok(R"({"cmd": "step", "frames": 1})");
        std::vector<std::string> out;
        out.swap(journal);
        return out;
    }

    engine::SceneObject* canvas = nullptr;
    ui::Button* fire = nullptr;
    std::vector<std::string> journal;
};

using Calls = std::vector<std::string>;

TEST_F(DriverInputTest, TapPressesInTheNextFrameAndReleasesInTheOneAfter) {
    ok(R"({"cmd": "tap", "target": {"path": "Canvas/FireBtn"}})");
    EXPECT_EQ(engine.time().frameCount, 0u) << "tap itself runs no frame";
    EXPECT_TRUE(journal.empty());
    // The tap is spread over frames: the press comes in the first, the release and then the click
    // in the second, and nothing is left for the third.
    EXPECT_EQ(afterStep(), Calls{"press FireBtn"});
    EXPECT_TRUE(fire->isPressed());
    EXPECT_EQ(afterStep(), (Calls{"release FireBtn", "click FireBtn"}));
    EXPECT_FALSE(fire->isPressed());
    EXPECT_EQ(afterStep(), Calls{});
}

TEST_F(DriverInputTest, TapSaysWhyAButtonCannotBePressed) {
    // The whole message is compared. The first three name the object's path; the last repeats the
    // target as JSON, since there is no object to name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"path": "Canvas/Locked"})", "tap: not interactable: Canvas/Locked"},
        {R"({"path": "Canvas/Pause"})", "tap: hidden: Canvas/Pause is not active"},
        {R"({"path": "Canvas/Plain"})", "tap: nothing on Canvas/Plain takes a press"},
        {R"({"path": "Canvas/Gone"})", R"(tap: no object matches {"path":"Canvas/Gone"})"},
    };
    for (const auto& [target, message] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(error(R"({"cmd": "tap", "target": )" + target + "}"), message);
    }
    EXPECT_EQ(afterStep(), Calls{}) << "a refused tap queues nothing";
}

TEST_F(DriverInputTest, APressRefusedWhenItsFrameComesIsLogged) {
    ok(R"({"cmd": "tap", "target": {"path": "Canvas/FireBtn"}})");
    // The button was fine when the tap was accepted, so the refusal must come from a second check
    // made when the press is delivered. With no request left to answer, it goes to the log.
    fire->interactable = false;
    EXPECT_EQ(afterStep(), Calls{});
    EXPECT_TRUE(engine.log().contains("the press on Canvas/FireBtn was refused: not interactable",
                                      engine::LogLevel::Error));
    // The release that would have followed must not arrive either, since the press never happened.
    EXPECT_EQ(afterStep(), Calls{});
}

TEST_F(DriverInputTest, PointerHoldsAButtonUntilReleased) {
    ok(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "down"})");
    // No frame has run since the first down, so the pointer counts as held from the request on and
    // not from the press event.
    EXPECT_NE(error(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "down"})")
                  .find("already held"),
              std::string::npos);
    EXPECT_EQ(afterStep(), Calls{"press FireBtn"});
    ok(R"({"cmd": "step", "frames": 10})");
    EXPECT_TRUE(fire->isPressed()) << "held across frames";
    ok(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "up"})");
    // Events from the ten frames above would still be in the journal, so this exact list also
    // shows that holding the button fired nothing more.
    EXPECT_EQ(afterStep(), (Calls{"release FireBtn", "click FireBtn"}));

    // The release has ended the hold, so a second up has nothing to let go.
    EXPECT_NE(error(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "up"})")
                  .find("not held down"),
              std::string::npos);
    EXPECT_NE(error(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "sideways"})")
                  .find("down, up"),
              std::string::npos);
}

TEST_F(DriverInputTest, AHeldButtonHiddenMeanwhileCanStillBeReleased) {
    ok(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "down"})");
    // Delivers the press before the button is hidden; the returned events are not needed here.
    afterStep();
    fire->object().setActive(false);
    // An up is accepted on an inactive object, while the down further below is refused for it.
    // Without this difference a button hidden during a press would stay pressed.
    ok(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "up"})");
    afterStep();
    EXPECT_FALSE(fire->isPressed());
    EXPECT_EQ(error(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "down"})"),
              "pointer: hidden: Canvas/FireBtn is not active");
}

TEST_F(DriverInputTest, ResetInputReleasesEveryHeldPointer) {
    ok(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "down"})");
    afterStep();
    ok(R"({"cmd": "reset_input"})");
    // The reset acts like an up for each held pointer: the release comes with the next frame, and
    // the click follows it.
    EXPECT_EQ(afterStep(), (Calls{"release FireBtn", "click FireBtn"}));
    EXPECT_FALSE(fire->isPressed());
    // The driver has forgotten the hold too, so an up after the reset is refused.
    EXPECT_NE(error(R"({"cmd": "pointer", "target": {"path": "Canvas/FireBtn"}, "state": "up"})")
                  .find("not held down"),
              std::string::npos);
}
#endif

#if SP_HAVE_INPUT
TEST_F(DriverTest, KeysLandInTheNextFrame) {
    auto& raw = input::RawInput::of(engine);
    ok(R"({"cmd": "key", "key": "space", "state": "down"})");
    // The request only queues the key; raw input does not see it until a frame runs.
    EXPECT_FALSE(raw.getKey(input::Key::Space));
    ok(R"({"cmd": "step", "frames": 1})");
    EXPECT_TRUE(raw.getKeyDown(input::Key::Space));
    ok(R"({"cmd": "step", "frames": 1})");
    EXPECT_TRUE(raw.getKey(input::Key::Space));
    // getKeyDown holds for the one frame in which the key went down, while getKey stays true as
    // long as it is held.
    EXPECT_FALSE(raw.getKeyDown(input::Key::Space));
    ok(R"({"cmd": "reset_input"})");
    ok(R"({"cmd": "step", "frames": 1})");
    // The reset does not just drop the key: the next frame reports it as going up, so code waiting
    // for the release still sees it.
    EXPECT_TRUE(raw.getKeyUp(input::Key::Space));
    EXPECT_NE(error(R"({"cmd": "key", "key": "hyper", "state": "down"})").find("unknown key \"hyper\""),
              std::string::npos);
}
#endif

#if SP_HAVE_TOUCH
TEST_F(DriverTest, RawTouchesGoToTheTouchList) {
    auto& touches = touch::TouchInput::of(engine);
    ok(R"({"cmd": "touch", "finger": 2, "phase": "began", "x": 100, "y": 200})");
    // Like a key, the touch is only queued and joins the list with the next frame.
    EXPECT_EQ(touches.touchCount(), 0);
    ok(R"({"cmd": "step", "frames": 1})");
    ASSERT_NE(touches.find(2), nullptr);
    EXPECT_EQ(touches.find(2)->phase, touch::Phase::Began);
    // The movement is sent along with the position: x goes from 100 to 130, so dx is 30, the delta
    // checked below.
    ok(R"({"cmd": "touch", "finger": 2, "phase": "moved", "x": 130, "y": 200, "dx": 30, "dy": 0})");
    ok(R"({"cmd": "step", "frames": 1})");
    EXPECT_EQ(touches.find(2)->phase, touch::Phase::Moved);
    EXPECT_EQ(touches.find(2)->deltaPosition.x, 30.0f);
    ok(R"({"cmd": "reset_input"})");
    ok(R"({"cmd": "step", "frames": 1})");
    // The reset ends the touch instead of removing it, so finger 2 is still in the list for this
    // frame, in its last phase.
    EXPECT_EQ(touches.find(2)->phase, touch::Phase::Ended);

    EXPECT_NE(error(R"({"cmd": "touch", "finger": 0, "phase": "hover", "x": 1, "y": 1})").find("\"phase\""),
              std::string::npos);
    // A touch needs both coordinates; the missing one is named and no default is used.
    EXPECT_NE(error(R"({"cmd": "touch", "finger": 0, "phase": "began", "x": 1})").find("\"y\" is missing"),
              std::string::npos);
}

TEST_F(DriverTest, TheStickHoldsEveryJoystickUntilReset) {
    engine::Scene& scene = engine.createScene("Pad");
    auto& first = scene.createObject("Stick").addComponent<touch::Joystick>();
    ok(R"({"cmd": "joystick", "x": 0.5, "y": -1})");
    ok(R"({"cmd": "step", "frames": 1})");
    // 0.5 and -1 have exact float values, so comparing without a tolerance works.
    EXPECT_EQ(first.axes(), engine::Vec2(0.5f, -1.0f));
    // Created after the stick was set and without another joystick request, so the value must be
    // kept and applied to joysticks as they appear.
    auto& later = scene.createObject("Stick2").addComponent<touch::Joystick>();
    ok(R"({"cmd": "step", "frames": 1})");
    EXPECT_EQ(later.axes(), engine::Vec2(0.5f, -1.0f)) << "a joystick that came later takes the stick too";
    ok(R"({"cmd": "reset_input"})");
    // No frame is stepped after the reset: the stick returns to zero at once, unlike keys and
    // touches, whose release waits for the next frame.
    EXPECT_EQ(first.axes(), engine::Vec2(0, 0));
    EXPECT_EQ(later.axes(), engine::Vec2(0, 0));
    // The limits themselves are allowed, as the -1 above was accepted; 2 lies outside.
    EXPECT_NE(error(R"({"cmd": "joystick", "x": 2, "y": 0})").find("\"x\" must be a number from -1 to 1"),
              std::string::npos);
}
#endif

} // namespace
} // namespace drivertest
