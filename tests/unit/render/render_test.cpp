/*
 * Steps an engine by hand, 1/60 second at a time, and checks camera projection, particle emission,
 * key and mouse states and target indicators. State is set first, then a frame is run where the
 * result depends on time or on input, and then it is read back. The projection checks count on a
 * screen of 1920 by 1080 pixels with its origin at the bottom left. No window or picture is
 * involved; the tests compare numbers only.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/transform.h"
#include "platform/indicators/indicators.h"
#include "platform/input/raw_input.h"
#include "platform/render/camera.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/render_world.h"
#include "platform/render/screen.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// The frame counts below build on this step: 60 frames make one second and 31 just over half a
// second.
constexpr double kDt = 1.0 / 60;

class RenderTest : public ::testing::Test {
protected:
    RenderTest() : scene(engine.createScene("Test")) { render::registerTypes(); }
    render::Camera& camera(const char* tag = "MainCamera") {
        auto& o = scene.createObject("Camera");
        o.setTag(tag);
        return o.addComponent<render::Camera>();
    }
    // Must stay above scene, which the constructor takes from this engine; members are initialised
    // in the order they are declared.
    engine::Engine engine;
    engine::Scene& scene;
};

TEST_F(RenderTest, WorldToScreenPointAndScreenPointToRayAgree) {
    auto& cam = camera();
    cam.transform().setPosition({1, 2, -10});
    cam.transform().setRotation(engine::euler(0, 30, 0));
    // A point on the view axis has to land in the middle of the screen, 960 by 540, whatever the
    // camera's position and turn. The z of the result is the distance along the view, here 5.
    const Vec3 ahead = cam.transform().position() + cam.transform().forward() * 5.0f;
    const Vec3 s = cam.worldToScreenPoint(ahead);
    EXPECT_NEAR(s.x, 960, 1e-2);
    EXPECT_NEAR(s.y, 540, 1e-2);
    EXPECT_NEAR(s.z, 5, 1e-4);
    // Right of the view is right on screen; up is up (pixels from the bottom).
    EXPECT_GT(cam.worldToScreenPoint(ahead + cam.transform().right()).x, 960);
    EXPECT_GT(cam.worldToScreenPoint(ahead + cam.transform().up()).y, 540);
    // A point behind the camera gets a negative z. Its x and y alone do not reveal that, so
    // callers have to look at z.
    EXPECT_LT(cam.worldToScreenPoint(cam.transform().position() - cam.transform().forward()).z, 0);
    const Vec3 p{4, 3, 12};
    const Vec3 sp = cam.worldToScreenPoint(p);
    // The way back: the ray through the pixel of p must point at p. Both directions have length 1,
    // so a dot product of 1 means they agree.
    const render::Ray ray = cam.screenPointToRay(sp);
    const Vec3 toP = glm::normalize(p - ray.origin);
    EXPECT_NEAR(glm::dot(toP, ray.direction), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
}

// The field of view is measured vertically. Half of 90 is 45 degrees, the angle of a point one up
// and one ahead, so it falls on the top edge at 1080.
TEST_F(RenderTest, TopOfTheViewIsHalfTheFieldOfViewUp) {
    auto& cam = camera();
    cam.fieldOfView = 90;
    const Vec3 s = cam.worldToScreenPoint({0, 1, 1}); // 45 degrees up
    EXPECT_NEAR(s.y, 1080, 1e-2);
}

// The tag decides before the order of creation, but an untagged camera still serves when no
// enabled tagged one exists.
TEST_F(RenderTest, MainCameraPrefersTheTaggedOneAndSkipsDisabled) {
    auto& plain = camera("Untagged");
    EXPECT_EQ(render::Camera::main(engine), &plain);
    auto& tagged = camera();
    EXPECT_EQ(render::Camera::main(engine), &tagged);
    tagged.setEnabled(false);
    EXPECT_EQ(render::Camera::main(engine), &plain);
}

TEST_F(RenderTest, EmitterEmitsAtItsRateAndOnDemandWithinItsPool) {
    auto& o = scene.createObject("Smoke");
    auto& p = o.addComponent<render::ParticleEmitter>();
    EXPECT_TRUE(p.isPlaying());
    p.lifetime = 10;
    p.rate = 30;
    for (int i = 0; i < 60; ++i)
        engine.frame(kDt);
    // 30 per second over one second gives 30. With a lifetime of 10 seconds none has died yet, and
    // the tolerance of 1 allows for rounding in the summed steps.
    EXPECT_NEAR(p.particleCount(), 30, 1);
    // Stopping ends the steady emission, so the next count comes from emit() alone. It works on a
    // stopped emitter, and 500 is cut to the pool size.
    p.stop();
    p.emit(500);
    EXPECT_EQ(p.particleCount(), p.maxParticles);
    p.clear();
    p.lifetime = 0.5f;
    p.emit(5);
    // Half a second is 30 frames; one more makes sure the last particle has passed its lifetime.
    for (int i = 0; i < 31; ++i)
        engine.frame(kDt);
    EXPECT_EQ(p.particleCount(), 0);
    EXPECT_FALSE(p.isPlaying());
}

// Content decides the pool and the rate: a pool of INT_MAX would ask for 64 GiB, a huge or NaN rate
// would not convert to a count.
TEST_F(RenderTest, EmitterPoolAndRateFromContentAreBounded) {
    for (const float rate : {1e30f, std::numeric_limits<float>::quiet_NaN(), -1e30f}) {
        auto& p = scene.createObject("Flood").addComponent<render::ParticleEmitter>();
        p.maxParticles = std::numeric_limits<int>::max();
        p.rate = rate;
        p.play();
        engine.frame(kDt);
        engine.frame(kDt);
        EXPECT_LE(p.particleCount(), render::ParticleEmitter::kMaxParticles) << rate;
        // A comparison with NaN is false, so both the NaN and the negative rate are expected to
        // emit nothing, while the huge one must emit and stay within the cap.
        EXPECT_EQ(p.particleCount() > 0, rate > 0) << rate;
    }
}

TEST_F(RenderTest, EmitterFreezesAtTimeScaleZero) {
    auto& p = scene.createObject("Sparks").addComponent<render::ParticleEmitter>();
    p.emit(3);
    // Taken as a copy, since a reference would follow the particle and always compare equal.
    const Vec3 before = p.particles()[0].position;
    engine.time().timeScale = 0;
    for (int i = 0; i < 30; ++i)
        engine.frame(kDt);
    EXPECT_EQ(p.particles()[0].position, before);
    EXPECT_EQ(p.particleCount(), 3);
}

// Changes are set between frames and become visible in the next one. Down and up hold for that
// single frame, while getKey() stays true until the release.
TEST(RawInput, DownAndUpLastOneFrameAndAQuickTapShowsBoth) {
    engine::Engine e;
    auto& in = input::RawInput::of(e);
    in.setKey(input::Key::F, true);
    e.frame(kDt);
    EXPECT_TRUE(in.getKeyDown(input::Key::F));
    EXPECT_TRUE(in.getKey(input::Key::F));
    e.frame(kDt);
    EXPECT_FALSE(in.getKeyDown(input::Key::F));
    EXPECT_TRUE(in.getKey(input::Key::F));
    in.setKey(input::Key::F, false);
    e.frame(kDt);
    EXPECT_TRUE(in.getKeyUp(input::Key::F));
    EXPECT_FALSE(in.getKey(input::Key::F));
    // Pressed and released before any frame runs. Both edges show in the same frame, or a tap
    // shorter than a frame would be lost.
    in.setKey(input::Key::A, true);
    in.setKey(input::Key::A, false);
    in.setMouseButton(1, true);
    e.frame(kDt);
    EXPECT_TRUE(in.getKeyDown(input::Key::A));
    EXPECT_TRUE(in.getKeyUp(input::Key::A));
    EXPECT_TRUE(in.getMouseButtonDown(1));
    EXPECT_FALSE(in.getMouseButton(7));
    e.frame(kDt);
    EXPECT_FALSE(in.getKeyUp(input::Key::A));
    EXPECT_TRUE(in.getMouseButton(1));
    EXPECT_FALSE(in.getMouseButtonDown(1));
}

TEST(RawInput, KeyNamesAsTheDriverSendsThem) {
    EXPECT_EQ(input::keyFromName("F"), input::Key::F);
    EXPECT_EQ(input::keyFromName("space"), input::Key::Space);
    EXPECT_EQ(input::keyFromName("F2"), input::Key::F2);
    EXPECT_EQ(input::keyFromName("Esc"), input::Key::Escape);
    EXPECT_FALSE(input::keyFromName("hyper").has_value());
    // keyName() and keyFromName() must undo each other for a name to be passed on as text.
    EXPECT_EQ(input::keyFromName(input::keyName(input::Key::LeftShift)), input::Key::LeftShift);
}

TEST_F(RenderTest, IndicatorsTrackTargetsUntilRemovedOrDestroyed) {
    auto& ind = indicators::Indicators::of(engine);
    auto& a = scene.createObject("EnemyA");
    auto& b = scene.createObject("EnemyB");
    ind.add(a, 0);
    ind.add(b, 0);
    ind.add(a, 2); // a second add restyles
    ASSERT_EQ(ind.all().size(), 2u);
    EXPECT_EQ(ind.all()[0].style, 2);
    ind.remove(a);
    EXPECT_FALSE(ind.has(a));
    // Nobody calls remove() for b; the list drops a destroyed target by itself once a frame has
    // run.
    engine.destroy(b);
    engine.frame(kDt);
    EXPECT_TRUE(ind.all().empty());
}

// With a margin of 40 the right edge lies at 1920 - 40 = 1880. The target behind the camera is the
// delicate case: plain projection mirrors such points, which would put the marker on the left
// although the target is to the right.
TEST_F(RenderTest, IndicatorSitsOnTheEdgeTowardAnOffScreenTarget) {
    auto& cam = camera();
    const Vec2 screen{1920, 1080};
    struct Case {
        const char* what;
        Vec3 target;
        bool onScreen;
        Vec2 edge; // expected position (for off-screen cases)
    } const cases[] = {
        {"ahead", {0, 0, 10}, true, {960, 540}},
        {"far right", {100, 0, 10}, false, {1920 - 40, 540}},
        {"far left", {-100, 0, 10}, false, {40, 540}},
        {"behind, to the right", {3, 0, -10}, false, {1920 - 40, 540}},
    };
    for (const auto& c : cases) {
        const auto p = indicators::place(cam, c.target, screen, 40);
        EXPECT_EQ(p.onScreen, c.onScreen) << c.what;
        EXPECT_NEAR(p.position.x, c.edge.x, 0.5f) << c.what;
        EXPECT_NEAR(p.position.y, c.edge.y, 0.5f) << c.what;
    }
}

} // namespace
