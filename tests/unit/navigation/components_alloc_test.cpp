// Agents walking in steady state allocate nothing of ours.
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/collider.h"

#include <gtest/gtest.h>

#include "tests/support/alloc_counter.h"

#include <filesystem>
#include <unistd.h>


using engine::Vec3;

// Runs 600 frames to warm up, then counts allocations over 600 more. Frame numbers carry on, so
// the counted half holds changes of direction too, at frames 720 and 960.
TEST(NavigationFrame, WalkingAgentsAllocateNothing) {
    auto cache = std::filesystem::temp_directory_path() / ("sp-navalloc-" + std::to_string(::getpid()));
    engine::Engine engine;
    engine.log().setEcho(false);
    engine::Scene& scene = engine.createScene("alloc");
    auto& level = scene.createObject("Level");
    level.setActive(false);
    level.addComponent<nav::NavMeshSurface>();
    auto& floor = scene.createObject("Floor", &level);
    floor.setStatic(true);
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<physics::BoxCollider>().size = {40, 1, 40};
    nav::bakeOrRestore(engine, level, cache);
    level.setActive(true);
    std::vector<nav::NavMeshAgent*> agents;
    for (int i = 0; i < 10; ++i) {
        auto& o = scene.createObject("Agent", &level);
        o.transform().setPosition({float(i) * 2 - 10, 0, -10});
        agents.push_back(&o.addComponent<nav::NavMeshAgent>());
    }
    nav::NavSystem& sys = nav::NavSystem::of(engine);
    // The test runs the navigation phase itself instead of a whole engine frame, so it has to
    // supply the frame time by hand.
    engine.time().deltaTime = 1.0 / 60;
    float sum = 0;
    auto frame = [&](int i) {
        // Every 240 frames the z target flips between 10 and -10; agent 3 keeps to x = -4. An
        // agent that has arrived is sent again each frame, so setDestination is also covered by
        // the count.
        for (std::size_t k = 0; k < agents.size(); ++k)
            if (i % 240 == 0 || agents[k]->remainingDistance() == 0.0f)
                agents[k]->setDestination({float(k) * 2 - 10, 0, (i / 240) % 2 ? -10.0f : 10.0f});
        sys.run(engine, engine::Engine::Phase::AfterRoutines);
        // Infinity fails the comparison, so sum grows only for agents that have a path. The check
        // at the end thus shows that agents really walked.
        for (auto* a : agents)
            sum += a->remainingDistance() < 1e9f ? 1.0f : 0.0f;
    };
    for (int i = 0; i < 600; ++i)
        frame(i);
    testsupport::AllocationCounter counter;
    for (int i = 600; i < 1200; ++i)
        frame(i);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_GT(sum, 0);
    std::filesystem::remove_all(cache);
}
