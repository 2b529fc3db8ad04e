// A physics frame in steady state allocates nothing of ours: bodies moving, a trigger visited, the
// capsule walking, queries asked.
#include "platform/engine/engine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"



using namespace physics;
using engine::Vec3;

// Runs the same 240 frames twice and counts only the second run, when buffers have already grown
// to their working size.
TEST(PhysicsFrame, SteadyStateAllocatesNothing) {
    engine::Engine engine;
    engine::Scene& scene = engine.createScene("alloc");
    auto& floor = scene.createObject("Floor");
    floor.setStatic(true);
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<BoxCollider>().size = {40, 1, 40};
    auto& zone = scene.createObject("Zone");
    zone.transform().setPosition({0, 1, 3});
    zone.addComponent<BoxCollider>().isTrigger = true;
    for (int i = 0; i < 10; ++i) {
        auto& o = scene.createObject("Ball");
        o.transform().setPosition({float(i) - 5, 2, -5});
        o.addComponent<SphereCollider>().radius = 0.3f;
        o.addComponent<Rigidbody>().setVelocity({0, 0, 1});
    }
    auto& player = scene.createObject("Player");
    player.transform().setPosition({0, 1.01f, 0});
    auto& cc = player.addComponent<CharacterController>();
    PhysicsSystem& sys = PhysicsSystem::of(engine);
    // The physics phase is run by hand rather than through a whole engine frame, so the time step
    // has to be set here.
    engine.time().deltaTime = 1.0 / 60;
    RaycastHit hit;
    std::vector<Collider*> found;
    // The scene holds 13 colliders at most, so 16 places keep the test's own vector from growing
    // while counted.
    found.reserve(16);
    auto frame = [&](int i) {
        // Sixty frames of 0.1 go 6 units out and sixty come back. The period is 120, so the
        // counted run repeats the warm-up's path.
        cc.move(Vec3(0, 0, (i % 120 < 60 ? 1 : -1) * 0.1f)); // back and forth through the zone
        sys.run(engine, engine::Engine::Phase::Physics);
        raycast(engine, {0, 1, -10}, {0, 0, 1}, 30, kDefaultMask, hit);
        found.clear();
        overlapSphere(engine, {0, 1, 0}, 2, kAllLayers, found, true);
    };
    for (int i = 0; i < 240; ++i)
        frame(i); // warm up: every pair and event seen once
    // Must be created after the warm-up, or first-time allocations would count.
    testsupport::AllocationCounter counter;
    for (int i = 0; i < 240; ++i)
        frame(i);
    EXPECT_EQ(counter.count(), 0);
}
