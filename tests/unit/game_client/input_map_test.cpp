/*
 * Checks that keyboard, mouse and gamepad events, passed through an InputMapper, drive the HUD's
 * stick and buttons, the touch list, raw key state and focused text fields. Events built by the
 * small helpers go to the mapper through send() and take effect only when frame() applies them and
 * then runs one engine frame, so a test sends, steps and then looks at the HUD. What counts as
 * play depends on shared state: the fire button being active and the engine's time scale being
 * above zero. A tap needs two frames, one for the press and one for the release.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "apps/game/input_map.h"
#include "hud_fixture.h"
#include "platform/input/raw_input.h"
#include "platform/prefs/store.h"
#include "ui/player_options.h"
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/text_focus.h"

namespace game::test {
namespace {

using input::Key;

Event key(Key k, bool down) {
    Event e;
    e.type = down ? EventType::KeyDown : EventType::KeyUp;
    e.key = k;
    return e;
}

// The position is in screen pixels with the origin at the bottom left, whereas HUD elements are
// placed from the screen's centre. A button at {0, 300} on the 1920×1080 canvas is therefore hit
// at {960, 840}.
Event mouse(EventType t, int button, engine::Vec2 at) {
    Event e;
    e.type = t;
    e.button = button;
    e.position = at;
    return e;
}

// An axis keeps its last value until another event changes it, so a test that lets go of a stick
// or trigger has to send 0 itself.
Event padAxis(PadAxis a, float v) {
    Event e;
    e.type = EventType::PadAxis;
    e.axis = a;
    e.value = v;
    return e;
}

class InputMapTest : public HudFixture {
protected:
    // The base SetUp has to come first: panel() and button() create objects through the scene and
    // canvas pointers, which are null until it has run.
    void SetUp() override {
        HudFixture::SetUp();
        stick = &panel("Stick", {-700, -300}, {300, 300}).addComponent<touch::Joystick>();
        fire = &button("FireBtn", {700, -300});
        fireCounts = &track(*fire);
    }
    // The mapper is applied before the engine steps, so that what it puts on the HUD and the touch
    // list is there for that same frame. Both get the same 1/60 s step, which the look speed check
    // relies on.
    void frame() {
        mapper.apply(engine, 1.0f / 60);
        engine.frame(1.0 / 60);
    }
    void send(const Event& e) { mapper.handle(e); }

    InputMapper mapper;
    touch::Joystick* stick = nullptr;
    ui::Button* fire = nullptr;
    // Points into the fixture's deque. Appending to a deque leaves references to its elements
    // valid, so later track() calls in a test do not break this pointer; a vector there would.
    Counts* fireCounts = nullptr;
    static constexpr engine::Vec2 kEmpty{960, 900}; // nothing of the HUD there
};

TEST_F(InputMapTest, DesktopKeysWalkAndShiftRuns) {
    struct Case {
        std::vector<Key> held;
        float x, y; // the stick's axes
    };
    // Walking pushes the stick to walkShare of its full length, and a diagonal keeps that length:
    // W with D gives walkShare × 0.707 on each axis. Shift raises the length to 1, so W with A
    // becomes (-0.707, 0.707). Opposite keys cancel to zero.
    const float w = mapper.walkShare, d = std::sqrt(0.5f);
    const Case cases[] = {
        {{Key::W}, 0, w},         {{Key::S}, 0, -w},          {{Key::A}, -w, 0},
        {{Key::D}, w, 0},         {{Key::W, Key::D}, w * d, w * d}, {{Key::W, Key::S}, 0, 0},
        {{Key::Left}, -w, 0},     {{}, 0, 0},
        {{Key::LeftShift, Key::W}, 0, 1}, {{Key::RightShift, Key::W, Key::A}, -d, d},
    };
    ASSERT_LT(w, 0.75f) << "walking must stay under the game's run threshold";
    for (const Case& c : cases) {
        for (Key k : c.held)
            send(key(k, true));
        frame();
        EXPECT_NEAR(stick->axisX(), c.x, 1e-5f) << "keys held: " << c.held.size();
        EXPECT_NEAR(stick->axisY(), c.y, 1e-5f) << "keys held: " << c.held.size();
        for (Key k : c.held)
            send(key(k, false));
        // This frame applies the releases, so each case starts from a centred stick and no earlier
        // key leaks into the next row.
        frame();
        EXPECT_EQ(stick->axes(), engine::Vec2(0, 0)) << "the stick is let go once the keys come up";
    }
}

TEST_F(InputMapTest, FirstClickInPlayTakesThePointerThenClicksHoldFire) {
    send(mouse(EventType::MouseDown, 0, kEmpty));
    send(mouse(EventType::MouseUp, 0, kEmpty));
    frame();
    EXPECT_TRUE(mapper.pointerCaptured());
    EXPECT_EQ(fireCounts->presses, 0) << "the click that takes the pointer does not shoot";
    send(mouse(EventType::MouseDown, 0, kEmpty));
    frame();
    EXPECT_TRUE(fire->isPressed());
    // A second frame with no new event tells a held button from a tap, which would have come up by
    // now. The press count of 1 then shows that holding does not press again.
    frame();
    EXPECT_TRUE(fire->isPressed()) << "held across frames";
    EXPECT_EQ(fireCounts->presses, 1);
    send(mouse(EventType::MouseUp, 0, kEmpty));
    frame();
    EXPECT_FALSE(fire->isPressed());
    EXPECT_EQ(fireCounts->releases, 1);
}

TEST_F(InputMapTest, InPlayAClickOverTheHudFiresElsewhereItPressesTheUi) {
    Counts& menu = track(button("MenuBtn", {0, 300}));
    // MenuBtn's centre on screen: 960 + 0 and 540 + 300. The button is 100 high and so ends at y =
    // 890, which leaves kEmpty at y = 900 just outside it.
    const engine::Vec2 onMenu{960, 840};
    struct Case {
        const char* what;
        bool fireShown;
        double timeScale;
        bool fires; // otherwise the button under the pointer is clicked
    };
    const Case cases[] = {{"play", true, 1, true},
                          {"paused or a dialog", true, 0, false},
                          {"briefing or outcome: no fire button", false, 1, false}};
    // The cases share one mapper and their order matters: the first leaves the pointer captured,
    // so the paused case also proves that stopping time frees it before the click is handled.
    for (const Case& c : cases) {
        fire->object().setActive(c.fireShown);
        engine.time().timeScale = c.timeScale;
        // The counters run on through all the cases, so each case compares differences. The fire
        // count is read before the click that takes the pointer, so the expected single press also
        // proves that this click did not shoot.
        const int clicksBefore = menu.clicks, firesBefore = fireCounts->presses;
        if (c.fireShown && c.timeScale > 0) {
            send(mouse(EventType::MouseDown, 0, kEmpty)); // takes the pointer
            send(mouse(EventType::MouseUp, 0, kEmpty));
            frame();
        }
        send(mouse(EventType::MouseDown, 0, onMenu));
        // Press and release go in separate frames, so the button under the pointer sees a full
        // press followed by a click.
        frame();
        send(mouse(EventType::MouseUp, 0, onMenu));
        frame();
        EXPECT_EQ(menu.clicks - clicksBefore, c.fires ? 0 : 1) << c.what;
        EXPECT_EQ(fireCounts->presses - firesBefore, c.fires ? 1 : 0) << c.what;
        EXPECT_EQ(mapper.pointerCaptured(), c.fires) << c.what << ": the pointer is free off play";
    }
}

TEST_F(InputMapTest, KeysTapOrHoldTheirHudButtons) {
    struct Case {
        Key key;
        const char* button;
        bool hold; // pressed while the key is down, rather than one tap
    };
    const Case cases[] = {{Key::R, "ReloadBtn", false}, {Key::G, "GrenadeBtn", false},
                          {Key::V, "FlashBtn", false},  {Key::H, "MedKitBtn", false},
                          {Key::Q, "SwitchWeaponBtn", false}, {Key::E, "PickUpBtn", true},
                          {Key::B, "PlantBtn", true}};
    float y = 0;
    for (const Case& c : cases) {
        // The 110 step keeps these 100-high buttons from overlapping. Each is created just before
        // its key is used, so the mapper has to find buttons that appear after it was built.
        ui::Button& b = button(c.button, {0, y += 110});
        Counts& counts = track(b);
        send(key(c.key, true));
        frame();
        EXPECT_TRUE(b.isPressed()) << c.button;
        // The key is still down here with no new event. A tap button has come up by itself, while
        // a hold button stays pressed until the key's release is applied further down.
        frame();
        EXPECT_EQ(b.isPressed(), c.hold) << c.button << ": a tap lasts one frame, a hold as long as the key";
        send(key(c.key, false));
        frame();
        EXPECT_FALSE(b.isPressed()) << c.button;
        EXPECT_EQ(counts.presses, 1) << c.button;
        EXPECT_EQ(counts.clicks, 1) << c.button;
    }
}

TEST_F(InputMapTest, EscPausesAndFreesThePointerAndResumesFromThePause) {
    Counts& pause = track(button("PauseBtn", {800, 400}));
    ui::Button& resume = button("ResumeBtn", {0, 0});
    Counts& resumes = track(resume);
    // Hidden at first, so that Escape has only the pause button to act on until the pause screen
    // is imitated below.
    resume.object().setActive(false);
    pause.clicks = 0;
    send(mouse(EventType::MouseDown, 0, kEmpty));
    send(mouse(EventType::MouseUp, 0, kEmpty));
    frame();
    ASSERT_TRUE(mapper.pointerCaptured());
    send(key(Key::Escape, true));
    // Down and up arrive before the same frame, and the tap must still not be lost.
    send(key(Key::Escape, false));
    frame();
    frame(); // a tap comes up at the next frame
    EXPECT_EQ(pause.clicks, 1);
    EXPECT_FALSE(mapper.pointerCaptured());
    // What the pause button does in the game: time stops and the pause screen shows its resume button.
    engine.time().timeScale = 0;
    // PauseBtn is still active as well, so both buttons are there for the next Escape. The two
    // counts at the end show that the resume button is the one chosen.
    resume.object().setActive(true);
    frame();
    send(key(Key::Escape, true));
    send(key(Key::Escape, false));
    frame();
    frame();
    EXPECT_EQ(resumes.clicks, 1);
    EXPECT_EQ(pause.clicks, 1) << "not paused twice";
}

TEST_F(InputMapTest, CapturedMouseMotionLooksFromTheCrosshairAndRightButtonHoldsZoom) {
    Counts& zoom = track(button("ZoomBtn", {0, 400}));
    send(mouse(EventType::MouseMove, 0, kEmpty));
    frame();
    EXPECT_EQ(touch::TouchInput::of(engine).find(kLookFinger), nullptr) << "a free pointer does not look";
    send(mouse(EventType::MouseDown, 0, kEmpty));
    send(mouse(EventType::MouseUp, 0, kEmpty));
    frame();
    // Looking goes by the event's delta, not its position: the pointer position is the same as
    // before, yet the look finger must move by (40, -10). Its reported position stays at the
    // screen's centre, 960 by 540, without the delta added.
    Event move = mouse(EventType::MouseMove, 0, kEmpty);
    move.delta = {40, -10};
    send(move);
    frame();
    const touch::Touch* t = touch::TouchInput::of(engine).find(kLookFinger);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, touch::Phase::Moved);
    EXPECT_EQ(t->deltaPosition, engine::Vec2(40, -10));
    EXPECT_EQ(t->position, engine::Vec2(960, 540)) << "never over a button, wherever the pointer is";
    EXPECT_FALSE(touch::TouchInput::of(engine).isPointerOverUI(kLookFinger));

    // Zoom is a toggle on the HUD, so holding the right button is made of two taps: one click when
    // it goes down and one when it comes up. Each tap gets two frames to finish, hence counts of 1
    // and then 2.
    send(mouse(EventType::MouseDown, 1, kEmpty));
    frame();
    frame();
    EXPECT_EQ(zoom.clicks, 1) << "zoom on";
    send(mouse(EventType::MouseUp, 1, kEmpty));
    frame();
    frame();
    EXPECT_EQ(zoom.clicks, 2) << "and off again when the button comes up";
    EXPECT_FALSE(fire->isPressed());
}

TEST_F(InputMapTest, DesktopLayoutHidesTheButtonsItsControlsReplace) {
    ui::Button& grenade = button("GrenadeBtn", {0, 200});
    ui::Button& medKit = button("MedKitBtn", {0, 400});
    EXPECT_TRUE(mapper.touchOnly(fire->object()));
    EXPECT_TRUE(mapper.touchOnly(stick->object()));
    EXPECT_TRUE(mapper.touchOnly(grenade.object()));
    EXPECT_FALSE(mapper.touchOnly(medKit.object())) << "the kit's panel doubles as its counter";
    mapper.setLayout(Layout::Touch);
    EXPECT_FALSE(mapper.touchOnly(fire->object()));
    // Reading the flag clears it, which is why the second call must return false.
    EXPECT_TRUE(mapper.layoutChanged()) << "the client names the new layout";
    EXPECT_FALSE(mapper.layoutChanged());
}

// The fixture creates no ReloadBtn, so the mapper's lookup for R finds nothing and has to cope
// with that on both press and release.
TEST_F(InputMapTest, AKeyForAButtonThatIsNotThereDoesNothing) {
    send(key(Key::R, true));
    frame();
    send(key(Key::R, false));
    frame();
    EXPECT_EQ(fireCounts->presses, 0);
}

TEST_F(InputMapTest, ButtonNamesComeFromTheSetting) {
    std::vector<std::string> problems;
    // One entry of each kind: a valid rename, an unknown action and a value of the wrong type.
    // Only the last two are reported, in the order they are written, and neither stops the rename
    // from being applied.
    const auto section = engine::json::parse(R"({"fire": "Shoot", "bogus": "X", "reload": 3})");
    InputMapper renamed(buttonMapFrom(&*section.value, problems));
    EXPECT_EQ(renamed.buttons()[Action::Fire], "Shoot");
    EXPECT_EQ(renamed.buttons()[Action::Reload], "ReloadBtn") << "a bad value keeps the default";
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("bogus"), std::string::npos);
    EXPECT_NE(problems[1].find("reload"), std::string::npos);

    ui::Button& b = button("Shoot", {0, 300});
    renamed.handle(mouse(EventType::MouseDown, 0, kEmpty)); // takes the pointer
    renamed.handle(mouse(EventType::MouseUp, 0, kEmpty));
    // All three events go into a single apply: the first click takes the pointer, and the second
    // press already counts as fire.
    renamed.handle(mouse(EventType::MouseDown, 0, kEmpty));
    // frame() would apply the fixture's own mapper, which saw none of these events, so this mapper
    // and the engine are stepped by hand.
    renamed.apply(engine, 1.0f / 60);
    engine.frame(1.0 / 60);
    EXPECT_TRUE(b.isPressed());
    EXPECT_FALSE(fire->isPressed());
}

TEST_F(InputMapTest, F2SwitchesToTouchWhereTheMouseIsAFingerAndKeysDoNotMove) {
    send(mouse(EventType::MouseDown, 0, kEmpty));
    send(mouse(EventType::MouseUp, 0, kEmpty));
    // This second press is left down on purpose, so that fire is held at the moment F2 switches
    // the layout.
    send(mouse(EventType::MouseDown, 0, kEmpty));
    frame();
    ASSERT_TRUE(fire->isPressed());
    send(key(Key::F2, true));
    send(key(Key::F2, false));
    frame();
    EXPECT_EQ(mapper.layout(), Layout::Touch);
    EXPECT_FALSE(fire->isPressed()) << "switching lets go of what the old layout held";

    send(key(Key::W, true));
    send(mouse(EventType::MouseDown, 0, kEmpty));
    frame();
    EXPECT_EQ(stick->axes(), engine::Vec2(0, 0));
    // In the touch layout the mouse becomes a finger at the real pointer position, unlike the look
    // finger, which stays at the centre.
    const touch::Touch* t = touch::TouchInput::of(engine).find(kMouseFinger);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->position, kEmpty);
    EXPECT_FALSE(fire->isPressed()) << "a touch on the view is not the fire button";

    send(key(Key::F2, true));
    frame();
    EXPECT_EQ(mapper.layout(), Layout::Desktop);
}

TEST_F(InputMapTest, TouchLayoutFingerOnTheStickMovesIt) {
    mapper.setLayout(Layout::Touch);
    // The stick's panel is placed at {-700, -300} from the centre, which gives 960 - 700 and 540 -
    // 300.
    const engine::Vec2 centre{260, 240}; // the stick's centre on screen
    send(mouse(EventType::MouseDown, 0, centre));
    frame();
    // The panel is 300 wide, so 150 to the right takes the finger to its edge, far enough for
    // nearly full deflection.
    send(mouse(EventType::MouseMove, 0, centre + engine::Vec2{150, 0}));
    frame();
    EXPECT_GT(stick->axisX(), 0.9f);
    send(mouse(EventType::MouseUp, 0, centre + engine::Vec2{150, 0}));
    frame();
    EXPECT_FALSE(stick->isHeld());
}

TEST_F(InputMapTest, RightStickDragsALookFingerFromTheCentre) {
    send(padAxis(PadAxis::RightX, 1.0f));
    frame();
    // The first frame puts the finger down and the second drags it, so the Moved phase and its
    // delta can be checked only after both.
    frame();
    const touch::Touch* t = touch::TouchInput::of(engine).find(kPadLookFinger);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->phase, touch::Phase::Moved);
    // At full deflection the finger travels padLookSpeed pixels a second, so one frame of 1/60 s
    // moves it by a sixtieth of that.
    EXPECT_NEAR(t->deltaPosition.x, mapper.padLookSpeed / 60, 1e-3f);
    EXPECT_GT(t->position.x, 960);
    EXPECT_EQ(stick->axes(), engine::Vec2(0, 0)) << "looking never moves";
    send(padAxis(PadAxis::RightX, 0.0f));
    frame();
    frame();
    EXPECT_EQ(touch::TouchInput::of(engine).find(kPadLookFinger), nullptr) << "the finger lifts with the stick";
}

TEST_F(InputMapTest, GamepadStickTriggerAndDeadZone) {
    send(padAxis(PadAxis::LeftX, 0.1f)); // inside the dead zone
    frame();
    EXPECT_EQ(stick->axes(), engine::Vec2(0, 0));
    send(padAxis(PadAxis::LeftX, 0.8f));
    send(padAxis(PadAxis::TriggerRight, 1.0f));
    frame();
    // Past the dead zone the value goes through unscaled: 0.8 in gives 0.8 on the stick, not a
    // value stretched from the dead zone's edge.
    EXPECT_NEAR(stick->axisX(), 0.8f, 1e-5f);
    EXPECT_TRUE(fire->isPressed());
    mapper.setLayout(Layout::Touch);
    // No axis event is sent after the switch. The stick must keep its 0.8 from the gamepad state
    // the mapper remembers, even though switching lets go of what was held.
    frame();
    EXPECT_NEAR(stick->axisX(), 0.8f, 1e-5f) << "the gamepad works in the touch layout too";
    send(padAxis(PadAxis::TriggerRight, 0.0f));
    frame();
    EXPECT_FALSE(fire->isPressed());
}

Event pad(PadButton b, bool down) {
    Event e;
    e.type = down ? EventType::PadButtonDown : EventType::PadButtonUp;
    e.padButton = b;
    return e;
}

// The three buttons in a row at x = -400, 0 and 400 make each expected move of the focus
// unambiguous. BackBtn sits in the lower left corner, away from that row.
TEST_F(InputMapTest, OffPlayTheGamepadMovesAFocusPressesWithAAndBacksWithB) {
    fire->object().setActive(false); // a menu or an outcome screen: no fire button
    Counts& left = track(button("LeftBtn", {-400, 0}));
    Counts& middle = track(button("MiddleBtn", {0, 0}));
    Counts& right = track(button("RightBtn", {400, 0}));
    Counts& back = track(button("BackBtn", {-800, -450}));
    const auto pressA = [&] {
        send(pad(PadButton::A, true));
        frame();
        send(pad(PadButton::A, false));
        frame();
    };
    pressA(); // the first press only picks the button nearest the middle
    EXPECT_EQ(mapper.focus(), engine.findByPath("Canvas/MiddleBtn"));
    EXPECT_EQ(middle.clicks, 1) << "and presses it";
    send(pad(PadButton::DPadRight, true));
    frame();
    EXPECT_EQ(mapper.focus(), engine.findByPath("Canvas/RightBtn"));
    // A repeated press without a release between them still counts as a new step, so the focus
    // staying put is due to there being no button further right.
    send(pad(PadButton::DPadRight, true));
    frame();
    EXPECT_EQ(mapper.focus(), engine.findByPath("Canvas/RightBtn")) << "nothing further right: it stays";
    send(padAxis(PadAxis::LeftX, -1.0f));
    frame();
    frame();
    EXPECT_EQ(mapper.focus(), engine.findByPath("Canvas/MiddleBtn")) << "one push of the stick, one button";
    // The stick has to return to the centre before it can move the focus again. Without this step
    // the next push would count as the same one and the focus would stay on MiddleBtn.
    send(padAxis(PadAxis::LeftX, 0.0f));
    frame();
    send(padAxis(PadAxis::LeftX, -1.0f));
    frame();
    EXPECT_EQ(mapper.focus(), engine.findByPath("Canvas/LeftBtn"));
    send(padAxis(PadAxis::LeftX, 0.0f));
    pressA();
    EXPECT_EQ(left.clicks, 1);
    send(pad(PadButton::B, true));
    frame();
    frame();
    EXPECT_EQ(back.clicks, 1) << "B is the screen's back button";
    // RightBtn held the focus but was never confirmed with A, so moving the focus alone must not
    // click.
    EXPECT_EQ(right.clicks + fireCounts->presses, 0);

    fire->object().setActive(true); // back in play: A runs again and the focus goes
    frame();
    EXPECT_EQ(mapper.focus(), nullptr);
}

TEST_F(InputMapTest, BoundKeysAndARebindThroughTheOptionsScreen) {
    // The rebind handshake goes through this service: the awaiting key, the saved bindings and the
    // options revision are all read from it below.
    prefs::Store& store = engine.setService(prefs::Store::openInMemory());
    Counts& reload = track(button("ReloadBtn", {0, 200}));
    auto tapKey = [&](Key k) {
        send(key(k, true));
        send(key(k, false));
        frame();
        frame();
    };
    mapper.bindKey("reload", "t");
    tapKey(Key::R);
    EXPECT_EQ(reload.clicks, 0) << "the old key does nothing now";
    tapKey(Key::T);
    EXPECT_EQ(reload.clicks, 1);

    // The stored value names the action waiting for a key. The next key pressed is saved for that
    // action, and the entry is removed so that later keys play normally.
    store.setString(options::kAwaitingKey, "reload"); // what the options screen's rebind button does
    tapKey(Key::Y);
    EXPECT_EQ(reload.clicks, 1) << "the key taken for a binding does nothing else";
    EXPECT_FALSE(store.hasKey(options::kAwaitingKey));
    EXPECT_EQ(PlayerOptions::load(store).keyFor("reload"), "y");
    EXPECT_GE(options::revision(store), 1) << "the client re-reads the options";
    store.setString(options::kAwaitingKey, "reload");
    // While a binding is awaited, Escape cancels instead of being bound, so the earlier "y" stays.
    tapKey(Key::Escape);
    EXPECT_EQ(PlayerOptions::load(store).keyFor("reload"), "y") << "Esc keeps the binding";

    // The gamepad's buttons, the same way.
    auto tapPad = [&](PadButton b) {
        Event down, up;
        down.type = EventType::PadButtonDown;
        up.type = EventType::PadButtonUp;
        down.padButton = up.padButton = b;
        send(down);
        send(up);
        frame();
        frame();
    };
    // The key half of the test has already clicked this button, so the gamepad half counts from
    // here.
    const int before = reload.clicks;
    // This changes the mapper alone and not the stored options, where reload still has its default
    // "x". That is why the swap below hands "x" to switchWeapon and not "rb".
    mapper.bindPad("reload", "rb");
    tapPad(PadButton::X);
    EXPECT_EQ(reload.clicks, before) << "X reloaded only by default";
    tapPad(PadButton::RightShoulder);
    EXPECT_EQ(reload.clicks, before + 1);
    store.setString(options::kAwaitingKey, "reload");
    tapPad(PadButton::Y);
    EXPECT_EQ(PlayerOptions::load(store).padFor("reload"), "y");
    EXPECT_EQ(PlayerOptions::load(store).padFor("switchWeapon"), "x") << "the two swap";
    EXPECT_EQ(reload.clicks, before + 1) << "the button taken for a binding does nothing else";
}

TEST_F(InputMapTest, TheGamesOwnKeysNeverSeeTheKeysTheDesktopLayoutPlaysWith) {
    input::RawInput& raw = input::RawInput::of(engine);
    for (Key k : {Key::A, Key::W, Key::LeftShift, Key::R}) {
        send(key(k, true));
        // Raw input is checked while the key is still down, so a false result means the key was
        // withheld and not that it had already come up.
        frame();
        EXPECT_FALSE(raw.getKey(k)) << "A is the game's alert-everybody key, W moves";
        send(key(k, false));
        frame();
    }
    mapper.setLayout(Layout::Touch);
    send(key(Key::A, true));
    frame();
    EXPECT_TRUE(raw.getKey(Key::A)) << "the touch layout leaves keys to the game";
}

TEST_F(InputMapTest, KeysReachRawInputAndF3TogglesTheOverlay) {
    send(key(Key::F3, true));
    send(key(Key::K, true));
    frame();
    EXPECT_TRUE(input::RawInput::of(engine).getKeyDown(Key::K));
    EXPECT_TRUE(mapper.overlayToggled());
    EXPECT_FALSE(mapper.overlayToggled()) << "reported once";
}

// A field that writes down what reached it.
class RecordingField : public engine::Component, public ui::TextTarget {
public:
    // Text and edit markers share one string, so a comparison checks the order in which they
    // arrived as well as their content.
    std::string log;
    // Enabling the component takes the focus. The test expects this as soon as the component is
    // added, before any frame has run.
    void onEnable() override { ui::TextFocus::of(engine()).take(*this); }
    // Pairs with onEnable: without it the focus would still name this field after its object is
    // switched off, and keys would not return to the game.
    void onDisable() override { ui::TextFocus::of(engine()).release(*this); }
    void textTyped(std::string_view text) override { log += text; }
    void textErased() override { log += "<erase>"; }
    void textSubmitted() override { log += "<submit>"; }
    void textCancelled() override { log += "<cancel>"; }
};

// Typed text is an event of its own, separate from the KeyDown of the key that produced it, so a
// test of real typing sends both.
Event typed(const char* text) {
    Event e;
    e.type = EventType::TextInput;
    e.text = text;
    return e;
}

TEST_F(InputMapTest, AFocusedFieldTakesTypedTextAndItsEditKeysAndTheGameSeesNone) {
    Counts& pause = track(button("PauseBtn", {800, 400}));
    send(typed("lost")); // no field yet: typed text goes nowhere
    frame();
    auto& field = scene->createObject("Field", canvas).addComponent<RecordingField>();
    ASSERT_EQ(ui::TextFocus::of(engine).focused(), &field);
    input::RawInput& raw = input::RawInput::of(engine);
    send(key(Key::W, true)); // the key that makes "w" must not walk, nor reach the game
    send(typed("w"));
    // The two escaped bytes are one accented letter in UTF-8 and must arrive together and
    // unchanged. The @ also ends the hex escape, which would otherwise swallow any hex digit that
    // followed.
    send(typed("\xC3\xA9@x"));
    Event repeat = key(Key::Backspace, true);
    send(repeat);
    // A held Backspace sends repeated KeyDown events, and a field must erase for each, so the log
    // holds two erase marks.
    repeat.repeat = true;
    send(repeat);
    send(key(Key::Return, true));
    send(key(Key::Escape, true));
    frame();
    EXPECT_EQ(field.log, "w\xC3\xA9@x<erase><erase><submit><cancel>");
    EXPECT_FALSE(raw.getKey(Key::W));
    EXPECT_FALSE(raw.getKeyDown(Key::Escape));
    EXPECT_EQ(stick->axes(), engine::Vec2(0, 0));
    // A tap on the pause button would finish, and so be counted, only in the frame after its
    // press. Without this extra frame the zero below would prove nothing.
    frame();
    EXPECT_EQ(pause.clicks, 0) << "Escape went to the field, not to the pause";
    send(key(Key::F3, true));
    frame();
    EXPECT_TRUE(mapper.overlayToggled()) << "function keys still work";

    field.object().setActive(false); // the field goes: keys are the game's again
    EXPECT_EQ(ui::TextFocus::of(engine).focused(), nullptr);
    send(typed("z"));
    send(key(Key::K, true));
    frame();
    EXPECT_EQ(field.log, "w\xC3\xA9@x<erase><erase><submit><cancel>");
    EXPECT_TRUE(raw.getKeyDown(Key::K));
}

} // namespace
} // namespace game::test
