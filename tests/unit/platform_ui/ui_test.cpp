/*
 * Drives a real engine and scene with simulated fingers, loaded content and direct calls, then
 * checks how buttons, drags, sliders, rects, bindings and draw lists respond. The fixture sets up
 * one canvas; a test adds objects to it, sends pointer events in screen pixels to the event
 * system, and reads counters filled by listeners or by the probe components. Listeners run inside
 * the pointer call itself, so results are read straight after it. A frame is run just where the
 * end of a release's frame is what is being tested.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/loader.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/render/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "platform/ui/slider.h"

namespace {

using engine::SceneObject;
using engine::Vec2;

// Receives bound calls.
class ClickProbe : public engine::Component {
public:
    // Kept in call order, so comparing the whole list catches a missing, doubled or reordered
    // call.
    std::vector<int> hits;
    std::vector<float> values;
    void hit(int32_t n) { hits.push_back(n); }
    void changed(float v) { values.push_back(v); }
};

// Records drag events, like a look area.
class DragProbe : public engine::Component, public ui::DragHandler {
public:
    int begins = 0, ends = 0;
    // Sum of the deltas of the drag calls, which shows from which point the movement was counted.
    Vec2 moved{0, 0};
    void beginDrag(const ui::PointerEvent&) override { ++begins; }
    void drag(const ui::PointerEvent& e) override { moved += e.delta; }
    void endDrag(const ui::PointerEvent&) override { ++ends; }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() : scene(engine.createScene("Test")) {
        ui::registerTypes();
        // Bindings look operations up by these names, so the type must be registered before
        // content that uses it is loaded or clicked.
        engine::registerType<ClickProbe>("ClickProbe")
            .op("hit", &ClickProbe::hit)
            .op("changed", &ClickProbe::changed);
        engine.log().setEcho(false);
        canvas = &scene.createObject("Canvas");
        canvas->addComponent<ui::Canvas>();
        events = &ui::EventSystem::of(engine);
    }
    // A 400×200 button with an image at the canvas centre (offset by `pos`).
    ui::Button& button(std::string name, Vec2 pos = {0, 0}, SceneObject* parent = nullptr) {
        // Without a parent the button becomes the canvas's last child, so a button made later lies
        // over those made before it.
        auto& o = scene.createObject(std::move(name), parent ? parent : canvas);
        auto& r = o.addComponent<ui::Rect>();
        r.size = {400, 200};
        r.anchoredPosition = pos;
        // The image is the graphic that the hit test finds; a rect alone places the object but
        // takes no press.
        o.addComponent<ui::Image>();
        return o.addComponent<ui::Button>();
    }
    void tap(Vec2 at, int finger = 0) {
        events->pointerDown(finger, at);
        events->pointerUp(finger, at);
    }
    // Must stay declared above scene: members are initialised in declaration order, and scene's
    // initialiser calls createScene on this engine.
    engine::Engine engine;
    engine::Scene& scene;
    SceneObject* canvas = nullptr;
    ui::EventSystem* events = nullptr;
    // Middle of the 1920×1080 screen, with y growing upward: a rect at {0, -300} is centred at y =
    // 540 - 300 = 240.
    const Vec2 centre{960, 540};
};

// Every button here covers x 760..1160 and y 440..640, so the same tap lies on all of them and the
// drawing order alone decides who gets it.
TEST_F(UiTest, FrontMostButtonTakesTheClick) {
    auto& back = button("Back");
    auto& front = button("Front");
    int backClicks = 0, frontClicks = 0;
    back.addClickListener([&] { ++backClicks; });
    front.addClickListener([&] { ++frontClicks; });
    tap(centre);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);
    // A child draws over its parent; a higher sort order over a lower one.
    auto& child = button("Child", {0, 0}, &front.object());
    int childClicks = 0;
    child.addClickListener([&] { ++childClicks; });
    tap(centre);
    EXPECT_EQ(childClicks, 1);
    auto& top = scene.createObject("Top");
    top.addComponent<ui::Canvas>().sortOrder = 5;
    auto& overlay = button("Overlay", {0, 0}, &top);
    int overlayClicks = 0;
    overlay.addClickListener([&] { ++overlayClicks; });
    scene.createObject("Later").addComponent<ui::Canvas>(); // enabled later, but sort order 0
    tap(centre);
    EXPECT_EQ(overlayClicks, 1);
    // Still 1 from the tap before: the overlay took this one and passed nothing down.
    EXPECT_EQ(childClicks, 1);
}

TEST_F(UiTest, HiddenOrNotInteractableButtonSwallowsNoClick) {
    struct Case {
        const char* what;
        void (*hide)(ui::Button& front);
    } const cases[] = {
        {"not interactable", [](ui::Button& b) { b.interactable = false; }},
        {"object inactive", [](ui::Button& b) { b.object().setActive(false); }},
        {"group alpha 0", [](ui::Button& b) { b.object().addComponent<ui::CanvasGroup>().alpha = 0; }},
        {"group not interactable",
         [](ui::Button& b) { b.object().addComponent<ui::CanvasGroup>().interactable = false; }},
        {"group not blocking",
         [](ui::Button& b) { b.object().addComponent<ui::CanvasGroup>().blocksRaycasts = false; }},
        {"parent group alpha 0",
         [](ui::Button& b) { b.object().parent()->addComponent<ui::CanvasGroup>().alpha = 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& back = button("Back");
        // Made after Back, so Front inside it covers Back. Otherwise Back would get the tap
        // whether or not Front was hidden.
        auto& holder = scene.createObject("Holder", canvas);
        auto& front = button("Front", {0, 0}, &holder);
        int backClicks = 0, frontClicks = 0, frontPresses = 0;
        back.addClickListener([&] { ++backClicks; });
        front.addClickListener([&] { ++frontClicks; });
        front.addPressListener([&] { ++frontPresses; });
        c.hide(front);
        tap(centre);
        EXPECT_EQ(frontClicks, 0);
        EXPECT_EQ(frontPresses, 0);
        // The parent-alpha case hides nothing of Back, which is not under it.
        EXPECT_EQ(backClicks, 1);
        // Both must go before the next round, because their listeners hold references to counters
        // that end with this one. Destroying the holder takes its child Front along.
        engine.destroyImmediate(back.object());
        engine.destroyImmediate(holder);
    }
}

TEST_F(UiTest, PressAndReleaseGoToThePressedButtonButClickNeedsTheReleaseOverIt) {
    auto& b = button("Fire");
    int presses = 0, releases = 0, clicks = 0;
    b.addPressListener([&] { ++presses; });
    b.addReleaseListener([&] { ++releases; });
    b.addClickListener([&] { ++clicks; });
    events->pointerDown(3, centre);
    EXPECT_TRUE(b.isPressed());
    // This is x = 1560, past the button's right edge at 960 + 200 = 1160. The release still goes
    // to the button that took the press, but the click is dropped.
    events->pointerMove(3, centre + Vec2(600, 0));
    events->pointerUp(3, centre + Vec2(600, 0));
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b.isPressed());
}

TEST_F(UiTest, HoldButtonHiddenWhileHeldLetsGo) {
    auto& b = button("Run");
    int releases = 0;
    b.addReleaseListener([&] { ++releases; });
    events->pointerDown(0, centre);
    b.object().setActive(false);
    // Going inactive releases the button at once, with no frame or pointer event in between. The
    // pointerUp that follows must not release it a second time.
    EXPECT_EQ(releases, 1);
    events->pointerUp(0, centre);
    EXPECT_EQ(releases, 1);
}

TEST_F(UiTest, PointerOverUIFollowsTheFingerAndLastsThroughItsReleaseFrame) {
    button("Pause");
    events->pointerDown(1, centre);
    // Outside the button, and the canvas has no graphic here, so this finger is over nothing until
    // it moves to the centre.
    events->pointerDown(2, {50, 50});
    EXPECT_TRUE(events->isPointerOverUI(1));
    EXPECT_FALSE(events->isPointerOverUI(2));
    events->pointerMove(2, centre);
    EXPECT_TRUE(events->isPointerOverUI(2));
    events->pointerUp(1, centre);
    events->pointerDown(5, {50, 50});        // a new finger in the same frame keeps its own slot
    EXPECT_TRUE(events->isPointerOverUI(1)); // still this frame
    engine.frame(1.0 / 60);
    EXPECT_FALSE(events->isPointerOverUI(1));
    EXPECT_FALSE(events->isPointerOverUI(9));
}

TEST_F(UiTest, DragBeginsPastTheThresholdAndReportsItsMovement) {
    auto& area = scene.createObject("LookArea", canvas);
    // Anchors from {0, 0} to {1, 1} with zero size fill the whole canvas, so the points below all
    // lie on the area. Size is what is added to the anchors' span, so zero does not mean empty.
    area.addComponent<ui::Rect>().anchorMax = {1, 1};
    area.getComponent<ui::Rect>()->anchorMin = {0, 0};
    area.getComponent<ui::Rect>()->size = {0, 0};
    area.addComponent<ui::Image>();
    auto& probe = area.addComponent<DragProbe>();
    events->pointerDown(0, {100, 100});
    events->pointerMove(0, {105, 100}); // under the threshold
    EXPECT_EQ(probe.begins, 0);
    // Passes the threshold and already counts as a drag: {25, 10} from the last position, then
    // {10, 10} from the next move, {35, 20} in all. The 5 px moved before are left out.
    events->pointerMove(0, {130, 110});
    events->pointerMove(0, {140, 120});
    events->pointerUp(0, {140, 120});
    EXPECT_EQ(probe.begins, 1);
    EXPECT_EQ(probe.ends, 1);
    EXPECT_EQ(probe.moved, Vec2(35, 20)); // from the moment the drag began
}

TEST_F(UiTest, RectPlacesByAnchorPivotAndScaleOnAScreenScaledByHeight) {
    render::screen(engine) = render::Screen{1280, 720}; // reference 1080 → 2/3
    auto& bar = scene.createObject("TopBar", canvas);
    auto& r = bar.addComponent<ui::Rect>();
    r.setAnchor({0.5f, 1.0f});
    r.size = {400, 60};
    r.anchoredPosition = {0, -30};
    ui::Box b = r.screenBox();
    // 400 units are 266.67 px, so 400 / 3 lies on each side of x = 640. The anchor is the top edge
    // at y = 720; 30 units down is 20 px, which puts the centre at 700 and the 40 px height at
    // 680..720.
    EXPECT_NEAR(b.min.x, 640 - 400 / 3.0f, 1e-3);
    EXPECT_NEAR(b.max.x, 640 + 400 / 3.0f, 1e-3);
    EXPECT_NEAR(b.min.y, 680, 1e-3);
    EXPECT_NEAR(b.max.y, 720, 1e-3);
    bar.transform().setLocalScale({2, 2, 1}); // grows about its pivot, the centre
    b = r.screenBox();
    // Twice 40 px around the centre at 700 gives 660..740; the box is not clipped to the screen's
    // 720.
    EXPECT_NEAR(b.min.y, 660, 1e-3);
    EXPECT_NEAR(b.max.y, 740, 1e-3);
    // Anchors apart stretch with the parent; the local position round-trips through them.
    auto& fill = scene.createObject("Fill", canvas);
    auto& f = fill.addComponent<ui::Rect>();
    f.anchorMin = {0, 0};
    f.anchorMax = {1, 1};
    f.size = {-100, 0};
    EXPECT_NEAR(f.screenBox().size().x, 1280 - 100 * 2 / 3.0f, 1e-3);
    EXPECT_NEAR(f.screenBox().size().y, 720, 1e-3);
    r.setLocalPosition({10, 20});
    EXPECT_NEAR(r.localPosition().x, 10, 1e-4);
    EXPECT_NEAR(r.localPosition().y, 20, 1e-4);
    // Local position is measured from the canvas centre, anchoredPosition from the anchor 540
    // units above it, hence -520.
    EXPECT_NEAR(r.anchoredPosition.y, 20 - 540, 1e-4);
}

TEST_F(UiTest, ContentBindingsCallOperationsByNameWithTheirArguments) {
    // The first onClick target names a component after the #, the second just the object; both
    // must reach the same probe, in the order listed. The slider's binding has no args and
    // receives the new value.
    const char* text = R"([
      { "name": "Receiver", "components": [ { "type": "ClickProbe" } ] },
      { "name": "Menu", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Play", "components": [ { "type": "Rect", "size": [400, 200] }, { "type": "Image" },
            { "type": "Button", "onClick": [ { "target": "Receiver#ClickProbe", "call": "hit", "args": [2] },
                                             { "target": "Receiver", "call": "hit", "args": [7] } ] } ] },
        { "name": "Volume", "components": [ { "type": "Rect", "pos": [0, -300], "size": [1000, 40] }, { "type": "Image" },
            { "type": "Slider", "value": 0.5, "onValueChanged": [ { "target": "Receiver", "call": "changed" } ] } ] }
      ] } ])";
    auto& s = engine.createScene("Content");
    auto result = engine::loadSceneText(engine, s, text, "menu.json");
    // Ends the test if loading failed, since the lookups below are dereferenced without a check.
    ASSERT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0]);
    auto* probe = engine.findByPath("Receiver")->getComponent<ClickProbe>();
    engine.findByPath("Canvas")->setActive(false); // only the loaded menu
    tap(centre);
    EXPECT_EQ(probe->hits, (std::vector<int>{2, 7}));
    // The slider runs 460..1460 px; a press at 3/4 sets 0.75 and passes it on.
    tap({1210, 240});
    ASSERT_EQ(probe->values.size(), 1u);
    EXPECT_FLOAT_EQ(probe->values[0], 0.75f);
}

TEST_F(UiTest, BadBindingsAreContentErrorsWithTheirLine) {
    const char* text =
        "[ { \"name\": \"C\", \"components\": [ { \"type\": \"Canvas\" },\n"
        "  { \"type\": \"Button\", \"onClick\": [ { \"target\": \"Nowhere\", \"call\": \"hit\" } ] } ] } ]";
    auto& s = engine.createScene("Content");
    engine::LoadOptions opt;
    opt.logErrors = false;
    auto result = engine::loadSceneText(engine, s, text, "bad.json", opt);
    ASSERT_FALSE(result.ok());
    // Searching backwards from position 0 can match at the very start alone, so this checks a
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(result.errors[0].rfind("bad.json:2:", 0), 0u) << result.errors[0];
}

TEST_F(UiTest, MissingTargetAtClickTimeIsLoggedAndTheRestStillRun) {
    auto& b = button("Go");
    auto& receiver = scene.createObject("Receiver");
    auto& probe = receiver.addComponent<ClickProbe>();
    ui::Binding missing;
    missing.call = "hit";
    ui::Binding ok;
    ok.object = &receiver;
    ok.call = "hit";
    ok.args = {engine::json::Value::integer(1)};
    // Copied once ok is filled, so it differs in nothing but its empty args, while hit takes one.
    ui::Binding wrongArity = ok;
    wrongArity.args.clear();
    // The working binding comes last, so its 1 in hits proves that the two failures before it did
    // not stop the list.
    b.onClick = {missing, wrongArity, ok};
    tap(centre);
    EXPECT_EQ(probe.hits, std::vector<int>{1});
    EXPECT_TRUE(engine.log().contains("target of \"hit\" is missing", engine::LogLevel::Error));
    EXPECT_TRUE(engine.log().contains("no operation \"hit\" with 0 arguments", engine::LogLevel::Error));
}

namespace {
// A listener that clicks another button from inside a click and empties its own button's listeners.
class Relay : public engine::Component {
public:
    // Neither pointer is owned. own must be set before relay runs, as it is used unchecked; other
    // may stay null, and then relay just empties the list.
    ui::Button* own = nullptr;
    ui::Button* other = nullptr;
    void relay() {
        // Destroys the elements of the list the current click came from, so a loop running over
        // onClick itself would be left with dangling ones.
        own->onClick.clear();
        if (other) other->click();
    }
};
} // namespace

// Listener lists are copied before they run: a listener that rebinds its own button, or clicks another
// button whose listeners run inside it, leaves the rest of the first list and its arguments as they were.
TEST_F(UiTest, ListenersThatClickOthersOrRebindTheirButtonLeaveTheRunningListIntact) {
    engine::registerType<Relay>("Relay").op("relay", &Relay::relay);
    auto& first = button("First");
    // Covers y 840..1040, clear of First, so the tap at the centre reaches Second through the
    // relay alone.
    auto& second = button("Second", {0, 400});
    auto& receiver = scene.createObject("Receiver");
    auto& probe = receiver.addComponent<ClickProbe>();
    auto& relay = receiver.addComponent<Relay>();
    relay.own = &first;
    relay.other = &second;
    auto bind = [&](const char* call, std::vector<engine::json::Value> args) {
        ui::Binding b;
        b.object = &receiver;
        b.call = call;
        b.args = std::move(args);
        return b;
    };
    using engine::json::Value;
    second.onClick = {bind("hit", {Value::integer(20)}), bind("hit", {Value::integer(21)})};
    // The relay empties First's list, so each round binds it anew. Second's list is set once and
    // must answer the same both times.
    for (int round = 0; round < 2; ++round) {
        first.onClick = {bind("hit", {Value::integer(1)}), bind("relay", {}), bind("hit", {Value::integer(2)})};
        probe.hits.clear();
        tap(centre);
        // After 1, the relay clicks Second, whose 20 and 21 run before that call returns; 2 then
        // still runs although First's list is already empty.
        EXPECT_EQ(probe.hits, (std::vector<int>{1, 20, 21, 2})) << "round " << round;
        EXPECT_TRUE(first.onClick.empty());
    }
}

TEST_F(UiTest, SliderClampsNotifiesOnChangeOnlyAndRoundsWholeNumbers) {
    auto& o = scene.createObject("S", canvas);
    auto& s = o.addComponent<ui::Slider>();
    std::vector<float> seen;
    s.addChangeListener([&](float v) { seen.push_back(v); });
    s.setValue(0.3f);
    s.setValue(0.3f);
    s.setValue(2.0f);
    s.setValueWithoutNotify(0.1f);
    // Four calls but two notices: the repeated 0.3 changes nothing, 2.0 is clamped to 1.0 before
    // it is passed on, and 0.1 is stored silently.
    EXPECT_EQ(seen, (std::vector<float>{0.3f, 1.0f}));
    // Raised before the next call, or 6.6 would be clamped to 1 instead of rounded to 7.
    s.maxValue = 10;
    s.wholeNumbers = true;
    s.setValue(6.6f);
    EXPECT_EQ(s.value, 7.0f);
}

TEST_F(UiTest, DirectPressRefusesHiddenAndNotInteractableTargetsWithAReason) {
    auto& b = button("Shop");
    std::string why;
    b.interactable = false;
    EXPECT_FALSE(events->pressObject(b.object(), 0, &why));
    EXPECT_NE(why.find("not interactable"), std::string::npos);
    // Set back first, so the next refusal can come from nothing but the inactive object.
    b.interactable = true;
    b.object().setActive(false);
    EXPECT_FALSE(events->pressObject(b.object(), 0, &why));
    EXPECT_NE(why.find("hidden"), std::string::npos);
    b.object().setActive(true);
    int clicks = 0;
    b.addClickListener([&] { ++clicks; });
    button("InFront"); // a direct press ignores what covers the target
    ASSERT_TRUE(events->pressObject(b.object(), 0));
    EXPECT_TRUE(events->releaseObject(b.object(), 0));
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, DrawListIsBackToFrontWithGroupAlpha) {
    auto& panel = scene.createObject("Panel", canvas);
    panel.addComponent<ui::Rect>();
    panel.addComponent<ui::Panel>();
    panel.addComponent<ui::CanvasGroup>().alpha = 0.5f;
    auto& label = scene.createObject("Label", &panel);
    label.addComponent<ui::Rect>();
    label.addComponent<ui::Text>().text = "Hi";
    auto& gone = scene.createObject("Gone", canvas);
    gone.addComponent<ui::Image>();
    gone.setActive(false);
    std::vector<ui::DrawItem> items;
    events->collectDrawList(items);
    // Canvas, panel and label, each parent before its child. The inactive Gone gives no item,
    // while the canvas has one though no graphic was added to it. The label has no group, so its
    // alpha of 0.5 comes from the panel's.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].object, canvas);
    EXPECT_EQ(items[1].object, &panel);
    EXPECT_EQ(items[2].object, &label);
    EXPECT_FLOAT_EQ(items[2].alpha, 0.5f);
    EXPECT_NE(dynamic_cast<ui::Text*>(items[2].graphic), nullptr);
}

TEST_F(UiTest, ImageNativeSizeAndFill) {
    ui::sprites().add("test_icon", {64, 32});
    auto& o = scene.createObject("Icon", canvas);
    auto& r = o.addComponent<ui::Rect>();
    auto& img = o.addComponent<ui::Image>();
    img.sprite = engine::AssetRef{"sprite", "missing"};
    EXPECT_FALSE(img.setNativeSize());
    // The override wins over sprite, which still names an unregistered one, so a size is now found
    // and written to the rect.
    img.overrideSprite = engine::AssetRef{"sprite", "test_icon"};
    EXPECT_TRUE(img.setNativeSize());
    EXPECT_EQ(r.size, Vec2(64, 32));
    img.setFillAmount(1.5f);
    EXPECT_EQ(img.fillAmount, 1.0f);
}

} // namespace
