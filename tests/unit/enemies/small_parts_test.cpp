// The enemy bullet, the ragdoll test rig's scoring and the pickup spinner.
#include "enemy_fixture.h"

#include <cmath>

#include <glm/geometric.hpp>

#include "enemies/bullet_normal.h"
#include "enemies/gun_rotationcontroller.h"
#include "enemies/ragdoll_part_script.h"
#include "enemies/stair_dismount.h"
#include "platform/input/raw_input.h"
#include "platform/kit/ragdoll_switch.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"
#include "platform/render/screen.h"

using namespace enemytest;
using engine::Vec3;

namespace {

// Checks three small helpers of the enemy code by their visible results: how far a bullet flies
// and what it hurts, how a ragdoll rig scores and shoves its parts, and how a pickup spins. The
// bullet and pickup tests build bare objects and step the engine. The scoring tests call the part
// script directly with invented collisions, so their speeds are exact. Components get a frame or
// two to start before the tests rely on what they set up.
class SmallParts : public EnemyWorld {
protected:
    // A bullet at `at` flying along +z.
    bulletNormal& bullet(Vec3 at, float speed = 100, float lifeTime = 2) {
        auto& o = scene.createObject("Bullet");
        o.transform().setPosition(at);
        auto& b = o.addComponent<bulletNormal>();
        b.speed = speed;
        b.LifeTime = lifeTime;
        return b;
    }
};

} // namespace

TEST_F(SmallParts, BulletFliesItsSpeedTimesLifeTimeAndNoFurther) {
    auto& b = bullet({0, 1, 0});
    engine::Ref<engine::SceneObject> obj = &b.object();
    float furthest = 0;
    int frame = 0;
    for (; frame < 200 && obj; ++frame) {
        // Read before the frame, because the object may be gone after it and its last position
        // would be lost.
        furthest = obj->transform().position().z;
        engine.frame(kFrame);
    }
    EXPECT_LE(furthest, 200.0f + 1e-3f);
    // The last recorded position can lag the full 100 * 2 = 200 units by one step, and a step is
    // 100 / 60, about 1.67 units.
    EXPECT_GE(furthest, 200.0f - 100.0f / 60 - 1e-3f);
    EXPECT_NEAR(frame, 120, 1) << "destroyed LifeTime after it started";
}

TEST_F(SmallParts, BulletStopsAtTheFirstThingItTouchesAndHurtsOnlyThePlayer) {
    struct Case {
        const char* name;
        bool player;
        bool playerBody;
        float damageTaken;
    };
    const Case cases[] = {
        {"thin wall", false, false, 0}, {"player", true, true, 5}, {"tagged, no body", true, false, 0}};
    float x = -10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& target = scene.createObject(std::string("Target ") + c.name);
        target.transform().setPosition({x, 1, 10});
        kit::PlayerBody* body = nullptr;
        if (c.player) {
            target.setTag("Player");
            target.addComponent<physics::CharacterController>();
            if (c.playerBody) body = &target.addComponent<kit::PlayerBody>();
        } else {
            // A step of about 1.67 units can jump clean over a plate 0.05 thick, so the bullet has
            // to test the path between two positions and not only its end point.
            target.addComponent<physics::BoxCollider>().size = {2, 2, 0.05f}; // thinner than a step
        }
        auto& b = bullet({x, 1, 0});
        engine::Ref<engine::SceneObject> obj = &b.object();
        // The target is 10 units away, about six steps, so the hit lies well inside these frames
        // and the bullet's 2 s of life do not end first.
        frames(10);
        // The bullet is switched off and not destroyed, so the reference must still be filled.
        ASSERT_TRUE(obj);
        EXPECT_FALSE(obj->activeSelf()) << "deactivated on contact";
        EXPECT_LT(obj->transform().position().z, 10.0f) << "did not pass through";
        if (body) {
            EXPECT_FLOAT_EQ(body->hitPoints, 100.0f - c.damageTaken);
        }
        x += 10;
    }
}

TEST_F(SmallParts, RagdollPartScoresHundredPerRoundedUnitAboveFour) {
    struct Case {
        float speed;
        int score;
    };
    // Exactly 4 scores nothing. Above it the speed is rounded, halves going to the even number,
    // and multiplied by 100: 4.5 becomes 4 and gives 400, 5.5 and 6.5 both become 6 and give 600.
    const Case cases[] = {{4.0f, 0},   {3.0f, 0},   {4.01f, 400}, {4.5f, 400},
                          {5.5f, 600}, {6.5f, 600}, {7.4f, 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        EXPECT_EQ(RagdollPartScript::scoreFor(c.speed), c.score);
    }
}

TEST_F(SmallParts, RagdollRigScoresHitsOnOtherObjectsOnly) {
    auto& rig = scene.createObject("Rig");
    auto& dismount = rig.addComponent<StairDismount>();
    auto& hips = scene.createObject("Hips", &rig);
    // Without gravity the parts stay where they are, so no real collision adds to the score.
    hips.addComponent<physics::Rigidbody>().useGravity = false;
    hips.addComponent<physics::BoxCollider>();
    auto& arm = scene.createObject("Arm", &hips);
    arm.transform().setPosition({3, 0, 0});
    arm.addComponent<physics::Rigidbody>().useGravity = false;
    arm.addComponent<physics::BoxCollider>();
    auto& stairs = scene.createObject("Stairs");
    // The rig hands out its part scripts when it starts, so they can only be looked up after a
    // frame.
    frames(1);
    auto* part = hips.getComponent<RagdollPartScript>();
    ASSERT_TRUE(part) << "every rigid body of the rig gets a part script";
    ASSERT_TRUE(arm.getComponent<RagdollPartScript>());
    EXPECT_EQ(part->mainScript.get(), &dismount);

    // Filled by hand and passed straight to the handler, which fixes the speed without a physics
    // step.
    physics::Collision hit;
    hit.object = &arm;
    hit.relativeSpeed = 9;
    part->onCollisionEnter(hit); // two parts of the same character
    EXPECT_EQ(dismount.score, 0);
    hit.object = &stairs;
    hit.relativeSpeed = 5.5f;
    part->onCollisionEnter(hit);
    EXPECT_EQ(dismount.score, 600);
    EXPECT_TRUE(engine.log().contains("Hips collided with Stairs, giving score 600", engine::LogLevel::Info));
    hit.relativeSpeed = 4.0f;
    part->onCollisionEnter(hit);
    // A hit at 4 is worth 0, and the 600 from before must survive it.
    EXPECT_EQ(dismount.score, 600);
}

TEST_F(SmallParts, PickupSpinsSixtyDegreesASecondAboutItsOwnAxis) {
    struct Case {
        bool mediKit;
        Vec3 axis;
    };
    for (const Case& c : {Case{false, {0, 1, 0}}, Case{true, {0, 0, 1}}}) {
        SCOPED_TRACE(c.mediKit);
        auto& o = scene.createObject("Pickup");
        // Turned by 90 degrees about x, the local y axis points along the world's z, so a spin
        // about the world axis would fail the check below.
        o.transform().setRotation(engine::euler(90, 0, 0)); // its own axes differ from the world's
        const engine::Quat start = o.transform().localRotation();
        o.addComponent<GunRotationcontroller>().mediKitRotation = c.mediKit;
        frames(60);
        // Taking the start rotation out on the left leaves the turn as seen in the pickup's own
        // axes.
        const engine::Quat turned = glm::inverse(start) * o.transform().localRotation();
        // 60 frames at one degree each make 60 degrees; the tolerance of one degree allows for a
        // first frame without a turn.
        EXPECT_NEAR(glm::degrees(glm::angle(turned)), 60.0f, 1.0f + 1e-3f);
        // The sign of the axis does not matter here, only the line it lies on.
        EXPECT_NEAR(std::abs(glm::dot(glm::normalize(glm::axis(turned)), c.axis)), 1.0f, 1e-3f);
    }
}

TEST_F(SmallParts, TapOnAPartRagdollsTheRigAndShovesThatPartSpaceRestoresIt) {
    auto& camObj = scene.createObject("Camera");
    camObj.setTag("MainCamera");
    camObj.transform().setPosition({0, 1, -6});
    camObj.addComponent<render::Camera>();
    auto& rig = scene.createObject("Rig");
    auto& ragdoll = rig.addComponent<kit::RagdollSwitch>();
    rig.addComponent<StairDismount>();
    auto& chest = scene.createObject("Chest", &rig);
    chest.transform().setPosition({0, 1, 0});
    auto& rb = chest.addComponent<physics::Rigidbody>();
    rb.useGravity = false;
    chest.addComponent<physics::BoxCollider>();
    // Gives the rig its start, after which its bodies are kinematic and follow the pose instead of
    // the physics.
    frames(2);
    ASSERT_FALSE(ragdoll.isRagdoll());
    EXPECT_TRUE(rb.isKinematic);

    auto& raw = input::RawInput::of(engine);
    // The camera is at the chest's height and looks along +z, so the ray through the middle of the
    // screen meets the chest.
    raw.setMousePosition(render::screen(engine).size() * 0.5f); // straight at the chest
    raw.setMouseButton(0, true);
    frames(1);
    raw.setMouseButton(0, false);
    auto& rig0 = *rig.getComponent<StairDismount>();
    EXPECT_TRUE(ragdoll.isRagdoll());
    EXPECT_EQ(rig0.impactTarget.get(), &rb);
    // The shove points along the view, away from the camera.
    EXPECT_NEAR(rig0.impact.z, 2.0f, 1e-3f);
    // The shove lasts 15 frames, so after 20 it is over and the speed read next is the final one.
    frames(20); // a quarter of a second of shoving, then it coasts
    const float speed = rb.velocity().z;
    EXPECT_GT(speed, 2.0f);
    frames(10);
    // Gravity is off, so once the shove has ended nothing may change the speed; a shove still
    // running would raise it.
    EXPECT_NEAR(rb.velocity().z, speed, 0.05f) << "the shove ends after 0.25 s";

    raw.setKey(input::Key::Space, true);
    frames(1);
    EXPECT_FALSE(ragdoll.isRagdoll());
}
