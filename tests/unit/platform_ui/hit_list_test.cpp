// Hit tests from the event system's flat list against the walk of the canvases' trees: the same answers
// on a UI with every rule in play, and after each kind of change made between two hit tests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/render/screen.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace {

using engine::SceneObject;
using engine::Vec2;

std::string nameOf(const SceneObject* o) {
    return o ? o->name() : "-";
}

// Two root canvases (the later-registered one drawn behind by its sort order), a nested canvas, a
// canvas under an object with its own canvas group, overlapping panels, and each way of being passed
// over: inactive, hidden group, non-blocking group, non-interactable button and group, no raycastTarget,
// a disabled graphic. Screen 1920×1080, reference height 1080, so reference pixels are screen pixels.
class HitListTest : public ::testing::Test {
public:
    HitListTest() : scene(engine.createScene("Test")) {
        ui::registerTypes();
        engine.log().setEcho(false);
        events = &ui::EventSystem::of(engine);
        build();
    }
    void build() {
        back = &canvas("Back", -1);
        front = &canvas("Front", 0);
        // Back canvas: a wide panel under everything on the left.
        panel("Floor", back, {-500, 0}, {800, 900});
        // Front canvas.
        panel("Cover", front, {-800, -400}, {50, 50}); // over the back canvas's floor
        panel("A", front, {-500, 200}, {300, 200});
        panel("B", front, {-450, 250}, {300, 200}); // over A where they overlap
        auto& scaled = panel("Scaled", front, {-500, -250}, {100, 100});
        scaled.transform().setLocalScale({2, 2, 1});
        panel("Kid", &scaled, {20, 0}, {40, 40});
        auto& hidden = panel("HiddenGroup", front, {0, 300}, {200, 200});
        hidden.addComponent<ui::CanvasGroup>().alpha = 0;
        panel("UnderHidden", &hidden, {0, 0}, {100, 100});
        auto& passing = panel("PassGroup", front, {0, 0}, {200, 200});
        passing.addComponent<ui::CanvasGroup>().blocksRaycasts = false;
        panel("Beneath", front, {0, -300}, {300, 300}); // under the button: earlier sibling
        auto& off = panel("OffButton", front, {0, -300}, {200, 200});
        off.addComponent<ui::Button>().interactable = false;
        auto& label = panel("Label", front, {400, 300}, {200, 200});
        label.getComponent<ui::Graphic>()->raycastTarget = false;
        panel("Gone", front, {400, 0}, {200, 200}).setActive(false);
        panel("Unlit", front, {400, -300}, {200, 200}).getComponent<ui::Graphic>()->setEnabled(false);
        auto& holderRect = scene.createObject("Group", front); // places a panel, takes no press itself
        auto& gr = holderRect.addComponent<ui::Rect>();
        gr.anchoredPosition = {600, -100};
        panel("Held", &holderRect, {0, 0}, {80, 80});
        auto& stretched = scene.createObject("Stretched", front);
        auto& r = stretched.addComponent<ui::Rect>();
        r.anchorMin = {0.9f, 0};
        r.anchorMax = {1, 1};
        r.size = {0, -100};
        stretched.addComponent<ui::Panel>();
        // A nested canvas places like any object and draws over its earlier siblings.
        auto& nested = scene.createObject("Nested", front);
        nested.addComponent<ui::Rect>().size = {1920, 1080};
        nested.addComponent<ui::Canvas>().sortOrder = -5;
        panel("InNested", &nested, {-450, 200}, {60, 60});
        // A canvas whose holder's group switches its buttons off.
        holder = &scene.createObject("Holder");
        holder->addComponent<ui::CanvasGroup>();
        top = &canvas("Top", 2, holder);
        auto& pressable = panel("Pressable", top, {700, 400}, {200, 200});
        pressable.addComponent<ui::Button>();
    }
    SceneObject& canvas(std::string name, int sortOrder, SceneObject* parent = nullptr) {
        auto& o = scene.createObject(std::move(name), parent);
        o.addComponent<ui::Canvas>().sortOrder = sortOrder;
        if (sortOrder < 0) o.addComponent<ui::Panel>(); // the back canvas catches what nothing else does
        return o;
    }
    SceneObject& panel(std::string name, SceneObject* parent, Vec2 pos, Vec2 size) {
        auto& o = scene.createObject(std::move(name), parent);
        auto& r = o.addComponent<ui::Rect>();
        r.anchoredPosition = pos;
        r.size = size;
        o.addComponent<ui::Panel>();
        return o;
    }
    // The first object of that name, depth first from the roots.
    SceneObject& find(const std::string& name) {
        std::vector<SceneObject*> open(scene.roots().begin(), scene.roots().end());
        while (!open.empty()) {
            SceneObject* o = open.back();
            open.pop_back();
            if (o->name() == name) return *o;
            open.insert(open.end(), o->children().begin(), o->children().end());
        }
        ADD_FAILURE() << "no " << name;
        return *front;
    }
    // Every 20 px over the screen and a little past it: the list answers what the walk answers.
    void expectListMatchesWalk(const std::string& when) {
        const Vec2 size = render::screen(engine).size();
        int checked = 0;
        for (float y = -20; y <= size.y + 20; y += 20)
            for (float x = -20; x <= size.x + 20; x += 20) {
                const Vec2 p(x, y);
                ASSERT_EQ(nameOf(events->hitTest(p)), nameOf(events->hitTestByWalk(p)))
                    << when << " at " << x << "," << y;
                ++checked;
            }
        EXPECT_GT(checked, 5000);
    }
    Vec2 at(Vec2 fromCentre) const { return Vec2(960, 540) + fromCentre; }

    engine::Engine engine;
    engine::Scene& scene;
    ui::EventSystem* events = nullptr;
    SceneObject *back = nullptr, *front = nullptr, *holder = nullptr, *top = nullptr;
};

TEST_F(HitListTest, AnswersWhatTheWalkAnswersWithEveryRuleInPlay) {
    struct Case {
        Vec2 point;
        const char* hit;
    };
    const Case cases[] = {
        {{-500, 120}, "A"},            // A alone
        {{-450, 200}, "InNested"},     // the nested canvas is the front canvas's last child
        {{-400, 280}, "B"},            // B over A
        {{-800, 0}, "Floor"},          // nothing of the front canvas there: the back canvas
        {{-800, -400}, "Cover"},       // the front canvas over it
        {{-530, -250}, "Scaled"},      // scaled 2×: 200 px wide
        {{-460, -250}, "Kid"},         // at 20 px × 2 from the scaled parent's centre
        {{0, 300}, "Back"},            // hidden group and its child: the front canvas has no graphic
        {{0, 0}, "Back"},              // a non-blocking group lets the press through
        {{0, -300}, "Beneath"},        // the switched-off button over it lets the press through
        {{0, -420}, "Beneath"},        // only Beneath reaches there
        {{400, 300}, "Back"},          // no raycastTarget
        {{400, 0}, "Back"},            // inactive
        {{400, -300}, "Back"},         // graphic disabled
        {{900, -480}, "Stretched"},    // anchors 0.9..1 of the width, 100 px short of the height
        {{900, 535}, "Back"},          // ...its top 50 px left out
        {{700, 400}, "Pressable"},     // the top canvas, its holder's group interactable
        {{600, -100}, "Held"},         // placed by a rect without a graphic
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nameOf(events->hitTestByWalk(at(c.point))), c.hit) << c.point.x << "," << c.point.y;
        EXPECT_EQ(nameOf(events->hitTest(at(c.point))), c.hit) << c.point.x << "," << c.point.y;
    }
    expectListMatchesWalk("as built");
}

TEST_F(HitListTest, OneBuildServesEveryHitTestUntilTheUiChanges) {
    events->hitTest(at({0, 0}));
    const uint64_t builds = events->hitListBuilds();
    for (int i = 0; i < 100; ++i)
        events->hitTest(at({float(i), 0}));
    engine.frame(1.0 / 60); // a frame that changes no UI keeps the list too
    events->hitTest(at({0, 0}));
    // Nothing at or below the label takes a press: moving it changes no answer.
    find("Label").getComponent<ui::Rect>()->anchoredPosition.x += 100;
    events->hitTest(at({0, 0}));
    EXPECT_EQ(events->hitListBuilds(), builds);
    find("A").getComponent<ui::Rect>()->anchoredPosition.x += 1;
    events->hitTest(at({0, 0}));
    EXPECT_EQ(events->hitListBuilds(), builds + 1);
}

// Each change is made after a hit test built the list and before the next; the probe point's answer
// changes with it, so a stale list would answer wrong there.
TEST_F(HitListTest, ChangesBetweenHitTestsAreSeenByTheNext) {
    struct Case {
        const char* what;
        Vec2 probe;
        std::function<void(HitListTest&)> change;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {"panel enabled", {400, 0}, [](HitListTest& t) { t.find("Gone").setActive(true); }, "Back", "Gone"},
        {"panel disabled", {-500, 120}, [](HitListTest& t) { t.find("A").setActive(false); }, "A", "Floor"},
        {"panel moved", {-500, 120},
         [](HitListTest& t) { t.find("A").getComponent<ui::Rect>()->anchoredPosition = {300, 0}; }, "A",
         "Floor"},
        {"panel resized", {-700, 200},
         [](HitListTest& t) { t.find("A").getComponent<ui::Rect>()->size = {800, 200}; }, "Floor", "A"},
        {"pivot moved", {-500, 120},
         [](HitListTest& t) { t.find("A").getComponent<ui::Rect>()->pivot = {0, 0}; }, "A", "Floor"},
        {"anchors moved", {-500, 120},
         [](HitListTest& t) { t.find("A").getComponent<ui::Rect>()->setAnchor({1, 1}); }, "A", "Floor"},
        {"panel removed", {-500, 120},
         [](HitListTest& t) {
             t.engine.destroy(t.find("A"));
             t.engine.frame(1.0 / 60);
         },
         "A", "Floor"},
        {"plain object removed at once", {-500, 120},
         [](HitListTest& t) {
             auto& plain = t.scene.createObject("Plain", &t.find("A"));
             t.events->hitTest(t.at({0, 0})); // built with the plain child in it
             t.engine.destroyImmediate(plain);
             t.find("A").setActive(false);
         },
         "A", "Floor"},
        {"panel created in front", {0, 0},
         [](HitListTest& t) { t.panel("New", t.front, {0, 0}, {50, 50}); }, "Back", "New"},
        {"panel moved under another parent", {-500, 120},
         [](HitListTest& t) { t.find("A").setParent(&t.find("Scaled"), false); }, "A", "Floor"},
        {"outside object attached", {0, 0},
         [](HitListTest& t) {
             auto& loose = t.scene.createObject("Loose");
             loose.addComponent<ui::Rect>().size = {50, 50};
             loose.addComponent<ui::Panel>();
             t.events->hitTest(t.at({0, 0}));
             loose.setParent(t.front, false);
         },
         "Back", "Loose"},
        {"parent scaled", {-620, -250},
         [](HitListTest& t) { t.find("Scaled").transform().setLocalScale({3, 3, 1}); }, "Floor", "Scaled"},
        {"raycastTarget off", {-500, 120},
         [](HitListTest& t) { t.find("A").getComponent<ui::Graphic>()->raycastTarget = false; }, "A", "Floor"},
        {"raycastTarget on", {400, 300},
         [](HitListTest& t) { t.find("Label").getComponent<ui::Graphic>()->raycastTarget = true; }, "Back",
         "Label"},
        {"placing parent moved", {600, -100},
         [](HitListTest& t) { t.find("Group").getComponent<ui::Rect>()->anchoredPosition = {0, -450}; },
         "Held", "Back"},
        {"moved while not a target, then made one", {-700, -420},
         [](HitListTest& t) {
             t.find("Label").getComponent<ui::Rect>()->anchoredPosition = {-700, -420};
             t.events->hitTest(t.at({0, 0}));
             t.find("Label").getComponent<ui::Graphic>()->raycastTarget = true;
         },
         "Floor", "Label"},
        {"graphic enabled", {400, -300},
         [](HitListTest& t) { t.find("Unlit").getComponent<ui::Graphic>()->setEnabled(true); }, "Back",
         "Unlit"},
        {"graphic added", {-500, -420},
         [](HitListTest& t) {
             auto& bare = t.scene.createObject("Bare", t.front);
             bare.addComponent<ui::Rect>().anchoredPosition = {-500, -420};
             t.events->hitTest(t.at({0, 0})); // built with the bare object in it
             bare.addComponent<ui::Image>();
         },
         "Floor", "Bare"},
        {"button not interactable", {700, 400},
         [](HitListTest& t) { t.find("Pressable").getComponent<ui::Button>()->interactable = false; },
         "Pressable", "Back"},
        {"button interactable again", {0, -300},
         [](HitListTest& t) { t.find("OffButton").getComponent<ui::Button>()->interactable = true; }, "Beneath",
         "OffButton"},
        {"group above the canvas not interactable", {700, 400},
         [](HitListTest& t) { t.holder->getComponent<ui::CanvasGroup>()->interactable = false; }, "Pressable",
         "Back"},
        {"group faded in", {0, 300},
         [](HitListTest& t) { t.find("HiddenGroup").getComponent<ui::CanvasGroup>()->alpha = 0.5f; }, "Back",
         "UnderHidden"},
        {"group blocks again", {0, 0},
         [](HitListTest& t) { t.find("PassGroup").getComponent<ui::CanvasGroup>()->blocksRaycasts = true; },
         "Back", "PassGroup"},
        {"group switched off", {0, 300},
         [](HitListTest& t) { t.find("HiddenGroup").getComponent<ui::CanvasGroup>()->setEnabled(false); },
         "Back", "UnderHidden"},
        {"canvas sorted to the front", {-800, -400},
         [](HitListTest& t) { t.back->getComponent<ui::Canvas>()->sortOrder = 1; }, "Cover", "Floor"},
        {"canvas disabled", {-800, 0},
         [](HitListTest& t) { t.back->getComponent<ui::Canvas>()->setEnabled(false); }, "Floor", "-"},
        {"canvas reference height", {-500, 120},
         [](HitListTest& t) { t.front->getComponent<ui::Canvas>()->referenceHeight = 2160; }, "A", "Floor"},
        {"screen resized", {900, -480}, [](HitListTest& t) { render::screen(t.engine).width = 3840; },
         "Stretched", "Back"},
    };
    for (const Case& c : cases) {
        // A fresh UI for each case.
        for (SceneObject* o : std::vector<SceneObject*>(scene.roots()))
            engine.destroyImmediate(*o);
        render::screen(engine) = render::Screen{};
        build();
        EXPECT_EQ(nameOf(events->hitTest(at(c.probe))), c.before) << c.what << ": before";
        c.change(*this);
        EXPECT_EQ(nameOf(events->hitTest(at(c.probe))), c.after) << c.what;
        EXPECT_EQ(nameOf(events->hitTestByWalk(at(c.probe))), c.after) << c.what << ": by the walk";
        expectListMatchesWalk(c.what);
    }
}

} // namespace
