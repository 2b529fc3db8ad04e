// A held automatic gun firing at a target, a walking and looking player and a reload allocate nothing
// per frame once running.
#include <gtest/gtest.h>


#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/input_state.h"
#include "platform/kit/kit.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_body.h"
#include "platform/kit/player_movement.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "tests/support/alloc_counter.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"


namespace {

// Sets up its own engine without the kit fixture, keeps fire, walking and turning held down, and
// counts heap allocations over two seconds of frames. Two seconds of warm-up come first, so that
// buffers which grow on first use have reached their size before counting starts. The hit count is
// compared as well, because a gun that had stopped would allocate nothing and prove nothing.
TEST(KitSteadyState, FiringWalkingAndLookingAllocateNothingPerFrame) {
    physics::registerTypes();
    kit::registerTypes();
    engine::Engine e;
    e.log().setEcho(false);
    auto& s = e.createScene("s");
    auto& floor = s.createObject("Floor");
    floor.setStatic(true);
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<physics::BoxCollider>().size = {400, 1, 400};
    auto& target = s.createObject("Target");
    target.transform().setPosition({0, 1.02f, 200});
    target.addComponent<physics::BoxCollider>().size = {50, 50, 1};
    auto& receiver = target.addComponent<kit::DamageReceiver>();
    // Enough hit points to outlast every shot, so the target keeps counting hits to the end.
    receiver.hitPoints = 1e9f;

    auto& p = s.createObject("Player");
    p.transform().setPosition({0, 1.02f, 0});
    auto& cc = p.addComponent<physics::CharacterController>();
    auto& in = p.addComponent<kit::InputState>();
    p.addComponent<kit::PlayerBody>();
    p.addComponent<kit::PlayerMovement>().input = &in;
    p.addComponent<kit::LookController>().input = &in;
    auto& h = p.addComponent<kit::WeaponHolder>();
    auto& w = s.createObject("Rifle").addComponent<kit::Weapon>();
    w.slot = 1;
    w.automatic = true;
    w.fireRate = 0.05f;
    // Twenty rounds at 0.05 seconds each last about a second, and the reload takes 0.3, so the two
    // counted seconds include a reload.
    w.magazine = 20;
    w.reloadTime = 0.3f;
    w.range = 300;
    h.weapons = {nullptr, &w};
    h.input = &in;
    h.body = &cc;
    in.fireHold = true;
    in.moveY = 1;
    in.lookX = 0.01f;
    for (int i = 0; i < 120; ++i)
        e.frame(1.0 / 60);
    int hitsBefore = receiver.hits();
    long allocations = 0;
    {
        // The counter lives in its own block, which keeps the test macros below out of the count.
        testsupport::AllocationCounter counter;
        for (int i = 0; i < 120; ++i)
            e.frame(1.0 / 60);
        allocations = counter.count();
    }
    // More than 20 hits cannot come from a single magazine of 20, so a reload must have happened
    // in between.
    EXPECT_GT(receiver.hits(), hitsBefore + 20) << "it kept firing and reloading";
    EXPECT_EQ(allocations, 0);
}

} // namespace
