// The bot's arithmetic: aim drags, stick axes, path corners and grenade pitch, alone and through the
// real touch-look path (touch list, on-screen input, look component).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "apps/sim/bot_steering.h"
#include "core/moble_input_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/input_state.h"
#include "platform/kit/look_controller.h"
#include "platform/prefs/store.h"
#include "platform/touch/touch_input.h"

namespace {

using bot::Angles;
using bot::LookModel;
using engine::Vec2;
using engine::Vec3;

constexpr double kFrame = 1.0 / 60.0;

Vec3 dir(float yaw, float pitch) {
    return bot::directionOf(Angles{yaw, pitch});
}

TEST(BotAim, AnglesFollowTheEngineAxes) {
    EXPECT_NEAR(bot::anglesOf({0, 0, 1}).yaw, 0, 1e-4);
    EXPECT_NEAR(bot::anglesOf({1, 0, 0}).yaw, 90, 1e-4);
    EXPECT_NEAR(bot::anglesOf({0, 0, -1}).yaw, 180, 1e-4);
    EXPECT_NEAR(bot::anglesOf({0, -1, 1}).pitch, 45, 1e-4); // positive pitch looks down
    const Vec3 d = dir(30, -20);
    EXPECT_NEAR(bot::anglesOf(d).yaw, 30, 1e-4);
    EXPECT_NEAR(bot::anglesOf(d).pitch, -20, 1e-4);
}

TEST(BotAim, DragTurnsByTheLookModelsDegreesPerPixel) {
    const LookModel m{1.75f, 0.5f};
    struct Case {
        float fromYaw, fromPitch, toYaw, toPitch, dragX, dragY;
    };
    const float dpp = m.degreesPerPixel(); // 0.07 degrees per pixel
    const Case cases[] = {
        {0, 0, 10, 0, 10 / dpp, 0},      // right is a positive drag
        {0, 0, -10, 0, -10 / dpp, 0},    // left
        {0, 0, 0, -5, 0, 5 / dpp},       // up is a drag up the screen (y up)
        {0, 0, 0, 5, 0, -5 / dpp},       // down
        {170, 0, -170, 0, 20 / dpp, 0},  // the short way round through 180
        {-170, 0, 170, 0, -20 / dpp, 0}, // and back
        {0, 0, 0.003f, 0, 0, 0},         // inside the dead zone: no drag at all
    };
    for (const Case& c : cases) {
        const Vec2 d = bot::aimDrag(dir(c.fromYaw, c.fromPitch), dir(c.toYaw, c.toPitch), m, 90);
        EXPECT_NEAR(d.x, c.dragX, 0.05) << c.fromYaw << " -> " << c.toYaw;
        EXPECT_NEAR(d.y, c.dragY, 0.05) << c.fromPitch << " -> " << c.toPitch;
    }
}

TEST(BotAim, DragIsLimitedPerFrameAndLessWhatIsOnItsWay) {
    const LookModel m{1.0f, 1.0f};
    const float dpp = m.degreesPerPixel();
    EXPECT_NEAR(bot::aimDrag(dir(0, 0), dir(90, 0), m, 12).x, 12 / dpp, 0.05);
    EXPECT_NEAR(bot::aimDrag(dir(0, 0), dir(0, 60), m, 12).y, -12 / dpp, 0.05);
    // 10 degrees still to turn, 8 already commanded: only 2 more.
    EXPECT_NEAR(bot::aimDrag(dir(0, 0), dir(10, 0), m, 12, Angles{8, 0}).x, 2 / dpp, 0.05);
    const Angles t = bot::turnOf(Vec2(100, -50), m);
    EXPECT_NEAR(t.yaw, 100 * dpp, 1e-4);
    EXPECT_NEAR(t.pitch, 50 * dpp, 1e-4);
    EXPECT_EQ(bot::turnOf(Vec2(0.1f, -0.1f), m).yaw, 0); // the dead zone drops it
}

TEST(BotSteer, StickIsTheDirectionInTheBodysFrame) {
    struct Case {
        float yaw;
        Vec3 to;
        Vec2 axes;
    };
    const Case cases[] = {
        {0, {0, 0, 5}, {0, 1}},    // ahead
        {0, {5, 0, 0}, {1, 0}},    // to the right
        {90, {5, 0, 0}, {0, 1}},   // facing +X, +X is ahead
        {90, {0, 0, -5}, {1, 0}},  // facing +X, -Z is to the right
        {180, {0, 0, 5}, {0, -1}}, // behind
    };
    for (const Case& c : cases) {
        const Vec2 a = bot::stickToward({0, 0, 0}, c.to, c.yaw);
        EXPECT_NEAR(a.x, c.axes.x, 1e-4) << c.yaw;
        EXPECT_NEAR(a.y, c.axes.y, 1e-4) << c.yaw;
    }
    EXPECT_EQ(bot::stickToward({1, 0, 1}, {1, 3, 1}, 0), Vec2(0, 0)); // straight above: nowhere to walk
    EXPECT_NEAR(glm::length(bot::stickToward({0, 0, 0}, {3, 0, 4}, 10, 0.5f)), 0.5f, 1e-4);
}

TEST(BotSteer, PathFollowerSkipsReachedCornersAndEndsAtTheGoal) {
    bot::PathFollower f;
    Vec3 at;
    EXPECT_FALSE(f.steer({0, 0, 0}, 0.5f, at)); // no path
    f.setPath({{0, 0, 0}, {0, 0, 5}, {5, 0, 5}});
    ASSERT_TRUE(f.steer({0, 0, 0}, 0.5f, at)); // the start corner is where it stands
    EXPECT_EQ(at, Vec3(0, 0, 5));
    ASSERT_TRUE(f.steer({0, 1, 4.6f}, 0.5f, at)); // height does not count, 0.4 away is reached
    EXPECT_EQ(at, Vec3(5, 0, 5));
    EXPECT_EQ(f.nextIndex(), 2u);
    ASSERT_TRUE(f.steer({0, 0, 0}, 0.5f, at)); // never goes back to a corner it passed
    EXPECT_EQ(at, Vec3(5, 0, 5));
    EXPECT_FALSE(f.steer({4.7f, 0, 5}, 0.5f, at));
    EXPECT_TRUE(f.empty());
    f.setPath({{2, 0, 2}}); // a path of one point: the goal itself
    ASSERT_TRUE(f.steer({0, 0, 0}, 0.5f, at));
    EXPECT_EQ(at, Vec3(2, 0, 2));
}

TEST(BotThrow, PitchLandsTheThrowNearTheTarget) {
    const float speed = 12, lift = 0.25f, g = 9.81f;
    for (float distance : {6.0f, 9.0f, 12.0f}) {
        const Vec3 from(0, 1.6f, 0), target(0, 0, distance);
        const float pitch = bot::throwPitch(from, target, speed, lift, g);
        // Fly it in small steps and see where it comes down to the target's height.
        Vec3 v = glm::normalize(dir(0, pitch) + Vec3(0, lift, 0)) * speed, p = from;
        for (int i = 0; i < 10000 && !(p.y <= target.y && v.y < 0); ++i) {
            p += v * 0.001f;
            v.y -= g * 0.001f;
        }
        EXPECT_NEAR(p.z, distance, 0.5f) << "pitch " << pitch;
    }
}

// The drags the bot sends, through the touch list and the on-screen input into the look component,
// bring the view onto the target without overshooting it, despite the look taking last frame's input.
TEST(BotAim, DragsThroughTheTouchPathSettleOnTheTarget) {
    engine::Engine e;
    e.log().setEcho(false);
    e.setService(prefs::Store::openInMemory());
    engine::Scene& scene = e.createScene("Test");
    engine::SceneObject* body = nullptr;
    engine::SceneObject* head = nullptr;
    kit::LookController* look = nullptr;
    MobleInputController* moble = nullptr;
    {
        engine::Engine::LoadBatch batch(e);
        body = &scene.createObject("Player");
        head = &scene.createObject("Head", body);
        auto& in = body->addComponent<kit::InputState>();
        look = &body->addComponent<kit::LookController>();
        look->input = &in;
        look->pitchTarget = head;
        moble = &scene.createObject("Input").addComponent<MobleInputController>();
        moble->input = &in;
    }
    touch::TouchInput& touches = touch::TouchInput::of(e);
    e.frame(kFrame);
    const LookModel model{look->sensitivity, moble->sensitivity};
    const Vec3 wanted = dir(-75, -12);
    Angles pending;
    touch::Touch t;
    t.fingerId = 7;
    t.position = Vec2(1500, 700);
    t.phase = touch::Phase::Began;
    touches.report(t);
    e.frame(kFrame);
    float worstOvershoot = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const Vec2 d = bot::aimDrag(head->transform().forward(), wanted, model, 12, pending);
        pending = bot::turnOf(d, model);
        t.phase = touch::Phase::Moved;
        t.deltaPosition = d;
        t.deltaTime = static_cast<float>(kFrame);
        touches.report(t);
        e.frame(kFrame);
        const Angles at = bot::anglesOf(head->transform().forward());
        worstOvershoot = std::max(worstOvershoot, -75 - at.yaw); // passing -75 going left
    }
    const Angles at = bot::anglesOf(head->transform().forward());
    EXPECT_NEAR(at.yaw, -75, 0.05);
    EXPECT_NEAR(at.pitch, -12, 0.05);
    EXPECT_LT(worstOvershoot, 0.05);
    // The finger standing still stops the view.
    for (int frame = 0; frame < 5; ++frame) {
        t.deltaPosition = Vec2(0, 0);
        touches.report(t);
        e.frame(kFrame);
    }
    EXPECT_NEAR(bot::anglesOf(head->transform().forward()).yaw, -75, 0.05);
}

// The human profile's senses and hand.
TEST(BotHuman, TheViewConeHoldsWhatIsAheadWithinItsAngleAndRange) {
    const Vec3 eye(0, 1.6f, 0), ahead = dir(0, 0);
    struct Case {
        Vec3 point;
        bool inside;
    };
    const Case cases[] = {
        {{0, 1.6f, 10}, true},   // straight ahead
        {{8, 1.6f, 10}, true},   // 38.7 degrees off
        {{13, 1.6f, 10}, false}, // 52.4 degrees off: outside 50
        {{0, 1.6f, -10}, false}, // behind
        {{0, 1.6f, 61}, false},  // beyond the range
        {eye, true},             // at the eye
    };
    for (const Case& c : cases)
        EXPECT_EQ(bot::inViewCone(eye, ahead, c.point, 50, 60), c.inside) << c.point.x << " " << c.point.z;
    EXPECT_FALSE(bot::inViewCone(eye, Vec3(0), Vec3(0, 1.6f, 5), 50, 60)); // no view direction: sees nothing
}

TEST(BotHuman, AimErrorIsWithinItsBoundsAndOffsetsTheAimByThatMuch) {
    float smallest = 1e9f, largest = 0;
    for (int i = 0; i <= 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            const Angles e = bot::aimError(1, 3, i / 20.0f, j / 20.0f);
            const float size = std::hypot(e.yaw, e.pitch);
            smallest = std::min(smallest, size);
            largest = std::max(largest, size);
        }
    EXPECT_NEAR(smallest, 1, 1e-4);
    EXPECT_NEAR(largest, 3, 1e-4);

    const Vec3 eye(0, 1.6f, 0), target(0, 1.6f, 20);
    const Vec3 off = bot::offsetAim(eye, target, Angles{2, -1});
    EXPECT_NEAR(glm::length(off - eye), 20, 1e-3); // same distance
    const Angles a = bot::anglesOf(off - eye);
    EXPECT_NEAR(a.yaw, 2, 1e-3);
    EXPECT_NEAR(a.pitch, -1, 1e-3);
    EXPECT_EQ(bot::offsetAim(eye, eye, Angles{2, 2}), eye);
}

} // namespace
