// Capsule sweep-and-slide: walls, steps, slopes, falls.
#include "platform/physics/world.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace physics;

namespace {

// Frame counts below read as time through this: 30 moves are half a second, 120 are two seconds.
constexpr float kDt = 1.0f / 60.0f;

// A floor and a standing capsule shared by the tests. The floor's top lies at y = 0 and the
// capsule is 2 high, so its centre rests at 1 plus the height of whatever it stands on.
struct Course {
    World world;
    BodyId player;
    CharacterMotor motor;

    Course() {
        addBox({30, 0.5f, 30}, {0, -0.5f, 0});
        Shape s;
        s.type = ShapeType::Capsule;
        s.radius = 0.5f;
        s.height = 2.0f;
        BodyDesc d;
        d.kind = BodyKind::Kinematic;
        // The description only points at s, so s has to live until addBody returns.
        d.shapes = {&s, 1};
        d.position = {0, 1, 0};
        player = world.addBody(d);
        // The motor holds its own capsule size, set apart from the body's shape above; keep the
        // two equal.
        motor.shape.radius = 0.5f;
        motor.shape.height = 2.0f;
        // The step and slope tables are chosen around these two limits: 0.25 and 0.35 around the
        // first, 40 and 55 degrees around the second. Move a limit and the tables must move too.
        motor.shape.stepOffset = 0.3f;
        motor.shape.slopeLimit = 45.0f;
    }
    // Takes half extents and the centre, so a box standing on the floor needs pos.y equal to
    // half.y: a half height of 2 at y = 2 spans 0 to 4.
    BodyId addBox(Vec3 half, Vec3 pos, Quat rot = Quat(1, 0, 0, 0)) {
        Shape s;
        s.halfExtents = half;
        BodyDesc d;
        d.shapes = {&s, 1};
        d.position = pos;
        d.rotation = rot;
        return world.addBody(d);
    }
    // Turns units per second into one displacement per frame and ORs the flags, so a contact in
    // any frame still shows at the end.
    uint8_t walk(Vec3 velocity, int frames) {
        uint8_t all = 0;
        for (int i = 0; i < frames; ++i)
            all |= motor.move(world, player, velocity * kDt, kDt);
        return all;
    }
    Vec3 pos() const { return world.position(player); }
};

} // namespace

TEST(Character, StandsOnTheFloorAndReportsGround) {
    Course c;
    c.walk({0, 0, 0}, 30);
    EXPECT_TRUE(c.motor.grounded);
    EXPECT_NEAR(c.pos().y, 1.0f, 0.05f);
}

// A capsule standing still sweeps from the same place every frame; whatever changes under it between
// frames (the ground taken away, moved, reshaped or replaced) must still be felt at once.
TEST(Character, StandingStillFeelsTheGroundChangeUnderIt) {
    struct Case {
        const char* name;
        float restY; // the capsule's centre once it stands again
        // The platform id goes by reference because the last case destroys the body and must hand
        // back the id of its successor.
        void (*change)(World&, BodyId& platform);
    };
    const Case cases[] = {
        {"removed", 1.0f, [](World& w, BodyId& p) { w.removeBody(p); }},
        {"lowered", 1.7f,
         [](World& w, BodyId& p) {
             // Top at 0.2 + 0.5 = 0.7, so the centre comes to rest at 1.7.
             w.setPose(p, {0, 0.2f, 0}, Quat(1, 0, 0, 0));
         }},
        {"moved aside", 1.0f,
         [](World& w, BodyId& p) {
             // The box now spans x from 8 to 12, leaving only the floor under the capsule.
             w.setPose(p, {10, 0.5f, 0}, Quat(1, 0, 0, 0));
         }},
        // The same body at the same pose, its top a little lower (still within the capsule's probe).
        {"made thinner", 1.7f,
         [](World& w, BodyId& p) {
             Shape s;
             s.halfExtents = {2, 0.2f, 2};
             w.setShapes(p, {&s, 1});
         }},
        {"replaced at the same pose", 1.75f,
         [](World& w, BodyId& p) {
             w.removeBody(p);
             Shape s;
             // Top at 0.5 + 0.25 = 0.75, which differs from the 0.7 of the other cases.
             s.halfExtents = {2, 0.25f, 2};
             BodyDesc d;
             d.shapes = {&s, 1};
             d.position = {0, 0.5f, 0};
             p = w.addBody(d);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Course c;
        BodyId platform = c.addBox({2, 0.5f, 2}, {0, 0.5f, 0});
        c.world.setPose(c.player, {0, 2.05f, 0}, Quat(1, 0, 0, 0));
        c.walk({0, 0, 0}, 30);
        // Without a proven stand on the platform the later checks would say nothing about the
        // change. A failure here also ends the remaining cases.
        ASSERT_TRUE(c.motor.grounded);
        ASSERT_NEAR(c.pos().y, 2.0f, 0.05f);
        k.change(c.world, platform);
        c.walk({0, 0, 0}, 60);
        EXPECT_TRUE(c.motor.grounded);
        EXPECT_NEAR(c.pos().y, k.restY, 0.05f);
    }
}

TEST(Character, SlidesAlongAWallInsteadOfStopping) {
    Course c;
    c.addBox({10, 2, 0.5f}, {0, 2, 3});     // face at z = 2.5
    // Unhindered it would reach z = 4. It touches after about one second, so half of the walk is
    // sliding.
    uint8_t flags = c.walk({2, 0, 2}, 120); // 4 units each way over 2 s
    EXPECT_TRUE(flags & kCollidedSides);
    // The centre stops one radius short of the face, at z = 2; the lower bound that follows proves
    // it got there.
    EXPECT_LE(c.pos().z, 2.5f - 0.5f + 1e-3f);
    EXPECT_GT(c.pos().z, 1.9f);
    EXPECT_NEAR(c.pos().x, 4.0f, 0.15f); // the along-wall part keeps its speed
    EXPECT_NEAR(c.pos().y, 1.0f, 0.05f); // sliding never lifts it
}

struct StepCase {
    float height;
    bool climbs;
};

class Steps : public ::testing::TestWithParam<StepCase> {};

TEST_P(Steps, ClimbsStepsUpToTheStepOffset) {
    const StepCase& sc = GetParam();
    Course c;
    c.addBox({1, sc.height / 2, 5}, {3, sc.height / 2, 0}); // near edge at x = 2
    c.walk({0, 0, 0}, 10);
    // Three units end at x = 3, the middle of the box, if it climbs. If blocked, the centre stays
    // one radius before the edge, at 1.5.
    c.walk({2, 0, 0}, 90); // 3 units towards it
    if (sc.climbs) {
        EXPECT_GT(c.pos().x, 2.5f) << sc.height;
        EXPECT_NEAR(c.pos().y, 1.0f + sc.height, 0.05f) << sc.height;
        EXPECT_TRUE(c.motor.grounded);
    } else {
        EXPECT_LE(c.pos().x, 1.5f + 1e-3f) << sc.height;
        EXPECT_NEAR(c.pos().y, 1.0f, 0.05f) << sc.height;
    }
}

INSTANTIATE_TEST_SUITE_P(Character, Steps,
                         ::testing::Values(StepCase{0.1f, true}, StepCase{0.25f, true},
                                           StepCase{0.35f, false}, StepCase{0.8f, false}));

struct SlopeCase {
    float degrees;
    bool climbs;
};

class Slopes : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(Slopes, WalksUpSlopesWithinTheLimit) {
    const SlopeCase& sc = GetParam();
    Course c;
    // A ramp rising along +x from x = 2.
    float a = glm::radians(sc.degrees);
    float len = 8.0f;
    // Places the tilted box so that the lower edge of its top face lies exactly at (2, 0), leaving
    // no lip to step over. At 40 degrees the centre is about (5.23, 2.38).
    Vec3 center(2 + std::cos(a) * len / 2 + std::sin(a) * 0.25f, std::sin(a) * len / 2 - std::cos(a) * 0.25f,
                0);
    c.addBox({len / 2, 0.25f, 5}, center, glm::angleAxis(a, Vec3(0, 0, 1)));
    c.walk({0, 0, 0}, 10);
    c.walk({2, 0, 0}, 180); // 4 units of it on the ramp
    if (sc.climbs) {
        // The shallowest climb sets this bound: 4 units along 20 degrees rise 4 * sin 20 = 1.37.
        EXPECT_GT(c.pos().y, 1.0f + 1.0f) << sc.degrees;
        EXPECT_TRUE(c.motor.grounded);
    } else {
        EXPECT_LT(c.pos().y, 1.0f + 0.3f) << sc.degrees;
    }
}

INSTANTIATE_TEST_SUITE_P(Character, Slopes,
                         ::testing::Values(SlopeCase{20, true}, SlopeCase{40, true}, SlopeCase{55, false},
                                           SlopeCase{70, false}));

class Falls : public ::testing::TestWithParam<float> {};

TEST_P(Falls, ReportsTheFallHeightOnLanding) {
    float ledge = GetParam();
    Course c;
    c.addBox({1, ledge / 2, 1}, {0, ledge / 2, 0});
    c.world.setPose(c.player, {0, ledge + 1.0f, 0}, Quat(1, 0, 0, 0));
    c.walk({0, 0, 0}, 10);
    ASSERT_TRUE(c.motor.grounded);
    int landings = 0;
    for (int i = 0; i < 180; ++i) {
        // Calls the motor directly because landed has to be read after each single move.
        c.motor.move(c.world, c.player, Vec3(3, 0, 0) * kDt, kDt);
        if (c.motor.landed) ++landings;
    }
    EXPECT_EQ(landings, 1);
    EXPECT_TRUE(c.motor.grounded);
    EXPECT_NEAR(c.pos().y, 1.0f, 0.05f);
    // The round bottom rolls a little way down the edge before it loses the ground.
    EXPECT_NEAR(c.motor.lastFallDistance, ledge, 0.2f) << ledge;
}

INSTANTIATE_TEST_SUITE_P(Character, Falls, ::testing::Values(1.0f, 3.0f, 8.0f));

TEST(Character, WalksDownAStepWithoutLeavingTheGround) {
    Course c;
    c.addBox({5, 0.1f, 5}, {0, 0.1f, 0}); // a 0.2 platform; its edge at x = 5
    c.world.setPose(c.player, {3, 1.2f, 0}, Quat(1, 0, 0, 0));
    c.walk({0, 0, 0}, 5);
    int landings = 0;
    for (int i = 0; i < 90; ++i) {
        c.motor.move(c.world, c.player, Vec3(2, 0, 0) * kDt, kDt);
        // The 0.2 drop is below the 0.3 step offset, so the capsule must follow the ground down
        // without a single airborne frame.
        EXPECT_TRUE(c.motor.grounded) << "frame " << i;
        landings += c.motor.landed;
    }
    EXPECT_EQ(landings, 0);
    EXPECT_NEAR(c.pos().y, 1.0f, 0.05f);
}

TEST(Character, HitsTheCeilingWhenJumping) {
    Course c;
    c.addBox({3, 0.5f, 3}, {0, 3.0f, 0}); // underside at 2.5
    c.walk({0, 0, 0}, 5);
    // A jump is just an upward speed written to the motor. Headroom is 2.5 - 2 = 0.5, and 8 units
    // per second covers that within a few frames.
    c.motor.verticalSpeed = 8.0f;
    uint8_t flags = 0;
    for (int i = 0; i < 20; ++i)
        flags |= c.motor.move(c.world, c.player, {0, 0, 0}, kDt);
    EXPECT_TRUE(flags & kCollidedAbove);
    EXPECT_LE(c.pos().y, 2.5f - 1.0f + 1e-3f);
}
