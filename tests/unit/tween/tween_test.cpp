/*
 * Runs tweens on scene objects by stepping an engine at a fixed 60 frames per second and reading
 * the transform or rect between steps. A tween is started through a free function, then advances
 * with each engine frame until it finishes, is cancelled or loses its target. Values read midway
 * are compared within about a frame of travel, while end values must be hit exactly or nearly so.
 * Runs meant to finish a tween usually last a little longer than the tween itself.
 */
#include "platform/tween/tween.h"

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/transform.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect.h"

namespace {

constexpr double kDt = 1.0 / 60;
// A tween faster than one unit per second needs this multiplied by its speed, as the scale and
// delay tests do.
constexpr float kFrameTol = 1.0f / 60 + 1e-4f; // one frame of travel at unit speed

class TweenTest : public ::testing::Test {
protected:
    TweenTest() : scene(engine.createScene("Test")) {}
    void run(double seconds) {
        // Rounding keeps a quotient that lands just under a whole number from losing a frame: 0.35
        // s has to be 21 frames.
        const int frames = static_cast<int>(std::lround(seconds / kDt));
        for (int i = 0; i < frames; ++i)
            engine.frame(kDt);
    }
    engine::Engine engine;
    engine::Scene& scene;
};

// 0 → 1 over 1 s, linear, two trips there and back: the x position traces a triangle wave and ends at 0.
TEST_F(TweenTest, PingPongGoesThereAndBackForItsCountThenRestsAtTheStart) {
    auto& o = scene.createObject("Box");
    tween::Options opt;
    opt.loop = tween::Loop::PingPong;
    // One loop is a trip there and back, so two loops of a 1 s tween take 4 s.
    opt.loops = 2;
    tween::moveLocal(engine, o, {1, 0, 0}, 1.0f, opt);
    struct Sample {
        double at;
        float x;
    };
    const Sample samples[] = {{0.25, 0.25f}, {0.5, 0.5f}, {1.0, 1.0f}, {1.5, 0.5f}, {2.0, 0.0f},
                              {2.5, 0.5f},   {3.0, 1.0f}, {3.5, 0.5f}, {4.0, 0.0f}};
    double now = 0;
    for (const auto& s : samples) {
        // Sample times are absolute, so only the difference from the last one is run.
        run(s.at - now);
        now = s.at;
        EXPECT_NEAR(o.transform().localPosition().x, s.x, kFrameTol) << "at " << s.at;
    }
    EXPECT_FALSE(tween::isTweening(engine, o));
    // Running on past the end shows that the finished tween no longer writes to the object.
    run(0.5);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 0.0f);
}

TEST_F(TweenTest, FreezesAtTimeScaleZeroAndResumesWhereItStopped) {
    auto& o = scene.createObject("Box");
    tween::scale(engine, o, {3, 3, 3}, 1.0f);
    run(0.5);
    const float half = o.transform().localScale().x;
    // The scale goes from 1 to 3, so halfway is 1 + 2 × 0.5 = 2. It changes by 2 units per second,
    // hence twice the frame tolerance.
    EXPECT_NEAR(half, 2.0f, 2 * kFrameTol);
    engine.time().timeScale = 0;
    // Frames still run at time scale 0, but they add no scaled time. The scale must stay exactly
    // equal, and the tween must stay active to resume later.
    run(2.0);
    EXPECT_EQ(o.transform().localScale().x, half);
    EXPECT_TRUE(tween::isTweening(engine, o));
    engine.time().timeScale = 1;
    run(0.6);
    EXPECT_FLOAT_EQ(o.transform().localScale().x, 3.0f);
}

TEST_F(TweenTest, UnscaledTweenRunsWhilePaused) {
    auto& o = scene.createObject("Box");
    tween::Options opt;
    opt.unscaled = true;
    tween::moveWorld(engine, o, {0, 2, 0}, 0.5f, opt);
    engine.time().timeScale = 0;
    // The 0.6 s of real frames outlast the 0.5 s tween, which ignores the time scale because of
    // opt.unscaled.
    run(0.6);
    EXPECT_FLOAT_EQ(o.transform().position().y, 2.0f);
}

TEST_F(TweenTest, CancelStopsEveryTweenOfThatObjectOnlyAndSkipsOnComplete) {
    auto& a = scene.createObject("A");
    auto& b = scene.createObject("B");
    int completed = 0;
    tween::Options opt;
    opt.onComplete = [&] { ++completed; };
    tween::moveLocal(engine, a, {1, 0, 0}, 1.0f, opt);
    tween::scale(engine, a, {2, 2, 2}, 1.0f, opt);
    tween::moveLocal(engine, b, {1, 0, 0}, 1.0f, opt);
    run(0.5);
    // The return value counts the tweens stopped: a's move and its scale. The move of b is left
    // running.
    EXPECT_EQ(tween::cancel(engine, a), 2);
    const engine::Vec3 frozen = a.transform().localPosition();
    run(1.0);
    EXPECT_EQ(a.transform().localPosition(), frozen);
    EXPECT_FLOAT_EQ(b.transform().localPosition().x, 1.0f);
    // All three tweens share the callback, so a count of 1 proves that cancelling a's two did not
    // call it.
    EXPECT_EQ(completed, 1); // b's only
}

TEST_F(TweenTest, DelayHoldsTheStartValueUntilItRunsOut) {
    auto& o = scene.createObject("Box");
    tween::Options opt;
    opt.delay = 0.5f;
    tween::moveLocal(engine, o, {1, 0, 0}, 0.5f, opt);
    run(0.4);
    o.transform().setLocalPosition({-1, 0, 0}); // moved by someone else before the tween starts
    run(0.35);
    // Started from -1 at 0.5 s (not from 0); halfway at 0.75 s.
    EXPECT_NEAR(o.transform().localPosition().x, -0.0f, 2 * 2 * kFrameTol);
    run(0.3);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 1.0f);
}

TEST_F(TweenTest, PunchEndsWhereItStarted) {
    auto& o = scene.createObject("Box");
    o.transform().setLocalPosition({5, 0, 0});
    tween::moveLocal(engine, o, {6, 0, 0}, 0.5f, tween::Ease::Punch);
    run(0.1);
    // Partway through, the punch has to displace the object; otherwise the final check would also
    // pass for a tween that did nothing.
    EXPECT_NE(o.transform().localPosition().x, 5.0f);
    run(0.5);
    EXPECT_FLOAT_EQ(o.transform().localPosition().x, 5.0f);
}

TEST_F(TweenTest, RotateByCountsWholeTurns) {
    auto& o = scene.createObject("Spinner");
    // Three whole turns end at the starting orientation. Blending between start and end
    // orientation would not move at all, so the angle itself has to be tweened.
    tween::rotateBy(engine, o, {0, 0, -1080}, 12.0f);
    run(1.0); // a twelfth: -90 degrees
    // The angle is read back in the range 0 to 360, so -90 appears as 270. One frame turns 1.5
    // degrees, which makes this tolerance tighter than a frame.
    EXPECT_NEAR(o.transform().localEulerAngles().z, 270.0f, 1.0f);
    run(11.5);
    EXPECT_NEAR(o.transform().localEulerAngles().z, 0.0f, 0.01f);
    EXPECT_FALSE(tween::isTweening(engine, o));
}

TEST_F(TweenTest, MovesAnAnchoredPositionWithOutBackOvershoot) {
    auto& canvas = scene.createObject("Canvas");
    canvas.addComponent<ui::Canvas>();
    auto& bar = scene.createObject("TopBar", &canvas);
    auto& rect = bar.addComponent<ui::Rect>();
    rect.anchoredPosition = {0, 130};
    tween::moveAnchored(engine, bar, {0, -30}, 0.15f, tween::Ease::OutBack);
    float lowest = 130;
    // Nine frames of 1/60 s are exactly the 0.15 s duration, so the tween must land on its target
    // in the ninth frame, with none to spare. The travel is -160; at half progress OutBack gives
    // about 1.088, or y near -44.
    for (int i = 0; i < 9; ++i) {
        engine.frame(kDt);
        lowest = std::min(lowest, rect.anchoredPosition.y);
    }
    EXPECT_LT(lowest, -30.0f); // back overshoots past the target on the way
    EXPECT_FLOAT_EQ(rect.anchoredPosition.y, -30.0f);
}

TEST_F(TweenTest, DestroyedTargetEndsItsTween) {
    auto& o = scene.createObject("Box");
    tween::moveLocal(engine, o, {1, 0, 0}, 1.0f);
    engine.destroy(o);
    engine.frame(kDt);
    engine.frame(kDt);
    // The tween has to drop out by itself once its target is destroyed, without a cancel call. Two
    // frames are allowed for that.
    EXPECT_EQ(tween::activeCount(engine), 0);
}

TEST_F(TweenTest, PingPongKindFromContentLoopsAHundredTrips) {
    // As an ease kind, PingPong asks for a loop and is not kept as a curve: it turns into linear
    // easing with a hundred trips. Other kinds, such as OutBack, leave looping off.
    const tween::Options o = tween::Options::fromKind(tween::Ease::PingPong);
    EXPECT_EQ(o.loop, tween::Loop::PingPong);
    EXPECT_EQ(o.loops, 100);
    EXPECT_EQ(o.ease, tween::Ease::Linear);
    EXPECT_EQ(tween::Options::fromKind(tween::Ease::OutBack).loop, tween::Loop::None);
}

} // namespace
