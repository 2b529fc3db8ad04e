// The kit alone in a level loaded from content: walk, look, shoot a target and throw a grenade.
#include "kit_fixture.h"

#include "platform/engine/loader.h"
#include "platform/kit/look_controller.h"

using namespace kittest;

namespace {

// Runs one player through a scene read from JSON, in a fixed order where each step starts from the
// state the last one left. Input is written straight into the InputState component, frames are
// stepped, and the outcome is read from the transform, the weapon holder and the two damage
// receivers.
class KitLevel : public KitTest {};

TEST_F(KitLevel, WalksLooksShootsTheTargetAndThrowsAGrenade) {
    engine::LoadResult result =
        engine::loadSceneFile(engine, scene, std::string(SP_SOURCE_DIR) + "/tests/data/kit/level.json");
    ASSERT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors.front());
    engine::SceneObject* player = scene.findByPath("Player");
    ASSERT_NE(player, nullptr);
    auto* in = player->getComponent<kit::InputState>();
    auto* holder = player->getComponent<kit::WeaponHolder>();
    auto* look = player->getComponent<kit::LookController>();
    auto* target = scene.findByPath("Target")->getComponent<kit::DamageReceiver>();
    auto* grenadeTarget = scene.findByPath("GrenadeTarget")->getComponent<kit::DamageReceiver>();
    ASSERT_TRUE(in && holder && look && target && grenadeTarget);
    frames(10);
    ASSERT_EQ(holder->currentSlot, 1);

    // Walk forward for a second.
    in->moveY = 1;
    // Sixty frames at the kit's walking speed of 4 units a second give the z of about 4 expected
    // below.
    frames(60);
    in->moveY = 0;
    frames(1);
    EXPECT_NEAR(player->transform().position().z, 4.0f, 0.3f);

    // Look to the right, then back.
    in->lookX = 90;
    // Look input counts on every frame it is set, so 90 is held for one frame only; left in place
    // it would turn the player again.
    frames(1);
    in->lookX = 0;
    EXPECT_NEAR(player->transform().forward().x, 1.0f, 1e-3f);
    in->fireHold = true;
    frames(1);
    in->fireHold = false;
    frames(1);
    EXPECT_EQ(target->hits(), 0) << "looking away, the shot misses";
    in->lookX = -90;
    frames(1);
    in->lookX = 0;
    EXPECT_NEAR(player->transform().forward().z, 1.0f, 1e-3f);
    frames(20);

    // Shoot the target ahead.
    in->fireHold = true;
    frames(1);
    in->fireHold = false;
    frames(1);
    EXPECT_EQ(target->hits(), 1);
    EXPECT_FLOAT_EQ(target->hitPoints, 75);
    // Both presses count here, the miss as well as the hit.
    EXPECT_EQ(holder->roundsLeft(1), 10);

    // Raise the grenade and throw it with the next fire press.
    in->SelectGrenade(true);
    frames(1);
    ASSERT_TRUE(holder->throwableRaised());
    in->fireHold = true;
    frames(1);
    in->fireHold = false;
    in->SelectGrenade(false);
    engine::Ref<kit::ThrownProjectile> grenade(holder->lastThrown());
    ASSERT_TRUE(grenade);
    double thrownAt = now();
    // The Ref goes empty once the projectile is destroyed; the 3 second limit ends the loop if the
    // fuse does not fire.
    while (grenade && now() - thrownAt < 3)
        frames(1);
    EXPECT_NEAR(now() - thrownAt, 1.5, 2 * kFrame);
    EXPECT_EQ(grenadeTarget->hits(), 1);
    EXPECT_FLOAT_EQ(grenadeTarget->hitPoints, 20);
}

} // namespace
