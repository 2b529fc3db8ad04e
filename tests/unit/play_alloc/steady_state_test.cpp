// Playing tweens, animators, emitters, a held stick and an idle UI allocate nothing per frame.
#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/render/particle_emitter.h"
#include "platform/touch/joystick.h"
#include "platform/touch/touch_input.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"

namespace {

// The scene is built and warmed up first, and only the frames run while the counter exists are
// measured. The checks after the count show that every part was really at work, since a scene
// standing still would also allocate nothing.
TEST(SteadyState, PlayingPlatformPartsAllocateNothingPerFrame) {
    engine::Engine e;
    auto& scene = e.createScene("Test");
    std::string error;
    anim::controllers().add(anim::parseController(
        R"({ "parameters": { "Run": "bool" }, "layers": [ { "states": [ { "name": "Idle", "length": 0.5, "loop": true },
             { "name": "Run", "length": 0.3, "loop": true } ],
             "transitions": [ { "from": "Idle", "to": "Run", "when": { "bool": "Run" } } ] } ] })",
        "alloc_probe", "probe.json", error));
    ASSERT_TRUE(error.empty()) << error;

    auto& box = scene.createObject("Box");
    tween::Options forever;
    forever.loop = tween::Loop::PingPong;
    // Zero has to mean no end here: the 230 frames last about 3.8 s, far past both durations of
    // 0.4 s and 0.7 s, and isTweening must still be true after them.
    forever.loops = 0;
    forever.ease = tween::Ease::OutElastic;
    tween::moveLocal(e, box, {1, 2, 3}, 0.4f, forever);
    tween::rotateBy(e, box, {0, 0, 360}, 0.7f, forever);
    auto& a = box.addComponent<anim::Animator>();
    a.setController("alloc_probe");
    auto& smoke = box.addComponent<render::ParticleEmitter>();
    smoke.rate = 120;
    smoke.lifetime = 0.3f;

    auto& canvas = scene.createObject("Canvas");
    canvas.addComponent<ui::Canvas>();
    for (int i = 0; i < 5; ++i) {
        auto& b = scene.createObject("Button", &canvas);
        b.addComponent<ui::Rect>().anchoredPosition = {200.0f * i, 0};
        b.addComponent<ui::Image>();
        b.addComponent<ui::Button>();
    }
    auto& stick = scene.createObject("Stick", &canvas);
    auto& sr = stick.addComponent<ui::Rect>();
    sr.setAnchor({0, 0});
    sr.anchoredPosition = {300, 300};
    sr.size = {300, 300};
    stick.addComponent<ui::Image>();
    auto& js = stick.addComponent<touch::Joystick>();
    auto& touches = touch::TouchInput::of(e);
    // The touch begins 50 to the right of the stick's anchored position, hence the positive axisX
    // at the end. No later phase is reported, so the stick stays held throughout.
    touches.report(touch::Touch{0, touch::Phase::Began, {350, 300}, {0, 0}, 1.0f / 60});

    for (int i = 0; i < 30; ++i)
        e.frame(1.0 / 60); // warm up: lists and pools reach their size
    // Set after the warm-up so that the change from Idle to Run falls inside the measured frames,
    // and before the counter so that this call is not counted.
    a.setBool("Run", true);
    ASSERT_TRUE(js.isHeld());

    testsupport::AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
        e.frame(1.0 / 60);
    // Read before the other checks, whose own calls could allocate and spoil the count.
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(a.currentStateName(0), "Run");
    EXPECT_TRUE(tween::isTweening(e, box));
    EXPECT_GT(smoke.particleCount(), 0);
    EXPECT_GT(js.axisX(), 0.0f);
}

} // namespace

// Guards the counter itself: if the replaced operator new were not linked in, every test above would
// pass without counting anything.
TEST(SteadyState, TheCounterSeesAnAllocation) {
    testsupport::AllocationCounter counter;
    auto* p = new int(7);
    EXPECT_EQ(counter.count(), 1);
    delete p;
}
