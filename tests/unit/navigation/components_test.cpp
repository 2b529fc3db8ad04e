// The navigation components on a live engine: agents on a level's surface, the load-stage bake and cache.
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using engine::Vec3;

namespace {

// With this step a bound such as 20 * 60 frames reads as twenty seconds of game time.
constexpr double kFrame = 1.0 / 60.0;

// Height is dropped because targets are often given above the floor while the agent stands on it.
float flat(Vec3 a, Vec3 b) {
    return glm::length(Vec3(a.x - b.x, 0, a.z - b.z));
}

// Process id and test name together keep tests that run at once out of each other's cache. It must
// be created while a test is running, since GoogleTest has no current test info outside one.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("sp-navc-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers go first: an old cache file could turn an expected bake into a restore.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

// Member order matters. The cache directory is declared before the engine and so outlives it, and
// scene is a reference into the engine, which must exist by then.
class Navigation : public ::testing::Test {
protected:
    TempDir cache;
    engine::Engine engine;
    engine::Scene& scene = engine.createScene("test");
    engine::SceneObject* level = nullptr;

    // Runs once for the whole suite, before the first fixture is built. The scene load test below
    // does not use this fixture and makes the same two calls itself.
    static void SetUpTestSuite() {
        physics::registerTypes();
        nav::registerTypes();
    }
    void SetUp() override {
        engine.log().setEcho(false);
        // Set before a level exists, so that navigation data goes to this test's own directory.
        nav::NavSystem::of(engine).setCacheDir(cache.path);
    }

    // A level authored inactive: floor, a wall across the middle, the surface on its root.
    engine::SceneObject& buildLevel() {
        level = &scene.createObject("Level");
        // Switching a level on makes a surface without a mesh bake, so the level stays inactive
        // until its colliders are in place.
        level->setActive(false);
        level->addComponent<nav::NavMeshSurface>();
        // Position is the centre and size the full extent. The floor, 1 high and centred at y =
        // -0.5, has its top at 0; the wall covers x from -6 to 6 and z from -0.5 to 0.5.
        auto box = [&](const char* name, Vec3 pos, Vec3 size) {
            auto& o = scene.createObject(name, level);
            o.setStatic(true);
            o.transform().setPosition(pos);
            o.addComponent<physics::BoxCollider>().size = size;
        };
        box("Floor", {0, -0.5f, 0}, {40, 1, 40});
        box("Wall", {0, 1, 0}, {12, 2, 1});
        return *level;
    }
    // The agent goes under level, which is null until buildLevel has run. Under an inactive level
    // the agent stays disabled until the level is switched on.
    nav::NavMeshAgent& agentAt(Vec3 pos) {
        auto& o = scene.createObject("Agent", level);
        o.transform().setPosition(pos);
        return o.addComponent<nav::NavMeshAgent>();
    }
};

} // namespace

TEST_F(Navigation, AgentWalksAroundTheWallAndRemainingDistanceShrinksToZero) {
    buildLevel();
    EXPECT_EQ(nav::bakeOrRestore(engine, *level, cache.path), 0);
    level->setActive(true);
    auto& agent = agentAt({0, 0, -5});
    // Infinity stands for having no path, which keeps it apart from 0, the value for having
    // arrived.
    EXPECT_TRUE(std::isinf(agent.remainingDistance()));
    Vec3 target(0.3f, 0.5f, 5);
    ASSERT_TRUE(agent.setDestination(target));
    EXPECT_EQ(agent.destination(), target);
    float last = std::numeric_limits<float>::infinity();
    int frames = 0;
    // The distance is still infinite before the path is planned, so the loop compares with exactly
    // 0. The frame limit ends the test if the agent gets stuck.
    for (; frames < 20 * 60 && agent.remainingDistance() != 0.0f; ++frames) {
        engine.frame(kFrame);
        Vec3 p = agent.transform().position();
        // The wall's half extents are 6 and 0.5; both limits add 0.3, so the agent's centre may
        // not even come that close to a face.
        ASSERT_FALSE(std::abs(p.x) < 6.3f && std::abs(p.z) < 0.8f)
            << "walked through the wall at frame " << frames;
        float left = agent.remainingDistance();
        // Frames without a path are left out. The first finite value is compared with infinity and
        // passes; after that 0.02 allows for small rises between frames.
        if (std::isfinite(left)) {
            EXPECT_LE(left, last + 0.02f);
            last = left;
        }
    }
    EXPECT_EQ(agent.remainingDistance(), 0.0f);
    EXPECT_LT(flat(agent.transform().position(), target), 0.1f);
    EXPECT_EQ(agent.destination(), target);
    // Facing the way it last walked: towards +z, roughly.
    EXPECT_GT(agent.transform().forward().z, 0.0f);
}

TEST_F(Navigation, StopAndResumeThroughTheComponent) {
    buildLevel();
    nav::bakeOrRestore(engine, *level, cache.path);
    level->setActive(true);
    auto& agent = agentAt({-10, 0, -10});
    agent.setDestination({10, 0, -10});
    for (int i = 0; i < 60; ++i)
        engine.frame(kFrame);
    agent.stop();
    // These 40 frames let the agent brake to a standstill. Taking the held position earlier would
    // count the braking distance as drift.
    for (int i = 0; i < 40; ++i)
        engine.frame(kFrame);
    Vec3 held = agent.transform().position();
    for (int i = 0; i < 60; ++i)
        engine.frame(kFrame);
    EXPECT_LT(glm::length(agent.transform().position() - held), 1e-3f);
    EXPECT_TRUE(agent.isStopped());
    // The way was 20 long and the agent walked for little more than a second, so a stop that keeps
    // the path leaves far more than 5.
    EXPECT_GT(agent.remainingDistance(), 5.0f);
    agent.resume();
    for (int i = 0; i < 20 * 60 && agent.remainingDistance() != 0.0f; ++i)
        engine.frame(kFrame);
    EXPECT_LT(flat(agent.transform().position(), {10, 0, -10}), 0.1f);
}

TEST_F(Navigation, TimeScaleZeroHoldsAgents) {
    buildLevel();
    nav::bakeOrRestore(engine, *level, cache.path);
    level->setActive(true);
    auto& agent = agentAt({-10, 0, -10});
    agent.setDestination({10, 0, -10});
    for (int i = 0; i < 30; ++i)
        engine.frame(kFrame);
    // No braking time is given here, unlike after stop(): with time scaled to zero the very next
    // frame must leave the position exactly equal.
    engine.time().timeScale = 0;
    Vec3 held = agent.transform().position();
    for (int i = 0; i < 30; ++i)
        engine.frame(kFrame);
    EXPECT_EQ(agent.transform().position(), held);
}

TEST_F(Navigation, AgentsOfAnInactiveLevelWaitAndMovedObjectsWarp) {
    buildLevel();
    nav::bakeOrRestore(engine, *level, cache.path);
    auto& agent = agentAt({-10, 0, -10}); // level still inactive: the agent is not enabled
    EXPECT_FALSE(agent.isOnNavMesh());
    level->setActive(true);
    // Activation alone puts the agent on the mesh; no frame runs in between.
    EXPECT_TRUE(agent.isOnNavMesh());
    agent.transform().setPosition({5, 0, 8}); // game code teleports it
    // One frame lets navigation take over the new position. The agent must stay there and not be
    // pulled back to where it was at (-10, 0, -10).
    engine.frame(kFrame);
    EXPECT_LT(flat(agent.transform().position(), {5, 0, 8}), 0.05f);
    level->setActive(false);
    EXPECT_FALSE(agent.isOnNavMesh());
}

TEST_F(Navigation, SampleAndRandomPointQueries) {
    buildLevel();
    nav::bakeOrRestore(engine, *level, cache.path);
    Vec3 out;
    EXPECT_FALSE(nav::samplePosition(engine, {3, 1, 5}, 2, out)); // surface inactive
    level->setActive(true);
    ASSERT_TRUE(nav::samplePosition(engine, {3, 1, 5}, 2, out));
    EXPECT_LT(flat(out, {3, 0, 5}), 0.05f);
    // The floor is 10 below this point and the radius is 2, while the query above started only 1
    // over it.
    EXPECT_FALSE(nav::samplePosition(engine, {3, 10, 5}, 2, out));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(nav::randomPointInSphere(engine, {-10, 0, -10}, 3, out));
        // The bound is twice the radius of 3, so a result may lie somewhat outside the sphere it
        // was asked for.
        EXPECT_LT(flat(out, {-10, 0, -10}), 6.0f);
    }
    // The straight line is 10 long, but a way round the wall's end at x = 6 takes at least 2 *
    // sqrt(6 * 6 + 5 * 5), about 15.6.
    EXPECT_GT(nav::pathLength(engine, {0, 0, -5}, {0, 0, 5}), 14.0f);
}

// The crowd has room for the agents its level holds when it is built; more arriving grow it, and those
// already walking keep their way (and a stopped one stays stopped).
TEST_F(Navigation, AgentsBeyondTheCrowdsRoomGrowIt) {
    buildLevel();
    nav::bakeOrRestore(engine, *level, cache.path);
    level->setActive(true);
    auto* surface = level->getComponent<nav::NavMeshSurface>();
    ASSERT_NE(surface->crowd(), nullptr);
    // Read before the first agent arrives, because the capacity changes as the crowd grows.
    const int room = surface->crowd()->capacity();
    std::vector<nav::NavMeshAgent*> agents;
    // More than twice the room, so doubling it once would not be enough. A room of 16 would give
    // 35 agents.
    for (int i = 0; i < room * 2 + 3; ++i) {
        // Ten agents to a row, 3 apart in x, with rows 2.5 apart in z: agent 23 starts at (-6, 0,
        // -10).
        auto& a = agentAt({-15.0f + float(i % 10) * 3.0f, 0, -15.0f + float(i / 10) * 2.5f});
        ASSERT_TRUE(a.isOnNavMesh()) << "agent " << i;
        // Stopped before it gets a destination, so growing the crowd has to carry over both the
        // stop and the path.
        if (i == 0) a.stop();
        a.setDestination(a.transform().position() + Vec3(0, 0, 28));
        agents.push_back(&a);
        // Ten frames after the third agent set the first ones walking before the many later
        // arrivals force the crowd to grow.
        if (i == 2)
            for (int f = 0; f < 10; ++f)
                engine.frame(kFrame);
    }
    EXPECT_GE(surface->crowd()->capacity(), int(agents.size()));
    EXPECT_EQ(surface->crowd()->count(), int(agents.size()));
    EXPECT_TRUE(engine.log().contains("room for", engine::LogLevel::Info));
    for (int f = 0; f < 30 * 60; ++f)
        engine.frame(kFrame);
    EXPECT_TRUE(agents[0]->isStopped());
    // Agent 0 was sent 28 away and never walked, so nearly all of its way is still left.
    EXPECT_GT(agents[0]->remainingDistance(), 20.0f);
    // Agent 0 is skipped because it is still stopped. The others need only be within 1 of their
    // goal, not at the exact 0 of arrival.
    for (std::size_t i = 1; i < agents.size(); ++i)
        EXPECT_LT(agents[i]->remainingDistance(), 1.0f) << "agent " << i;
}

// A level that waited inactive bakes its mesh when it is switched on, and only then.
TEST_F(Navigation, SurfaceSwitchedOnWithoutABakeBakesThen) {
    buildLevel();
    auto* surface = level->getComponent<nav::NavMeshSurface>();
    EXPECT_EQ(surface->mesh(), nullptr);
    // The bake happens within this call, so mesh and source can be checked without running a
    // frame.
    level->setActive(true);
    ASSERT_NE(surface->mesh(), nullptr);
    EXPECT_EQ(surface->lastSource(), nav::NavMesh::Source::Baked);
    EXPECT_FALSE(engine.log().contains("NavMeshSurface", engine::LogLevel::Error));
    auto& agent = agentAt({0, 0, -5});
    EXPECT_TRUE(agent.setDestination({0, 0, 5}));
}

// The object has no colliders under it, so there is no geometry to bake. The failure must be
// logged with the object's name and leave the mesh null.
TEST_F(Navigation, SurfaceThatCannotBakeSaysSo) {
    auto& empty = scene.createObject("Empty");
    empty.setActive(false);
    empty.addComponent<nav::NavMeshSurface>();
    empty.setActive(true);
    EXPECT_TRUE(engine.log().contains("NavMeshSurface on Empty: bake failed", engine::LogLevel::Error));
    EXPECT_EQ(empty.getComponent<nav::NavMeshSurface>()->mesh(), nullptr);
    // buildLevel was not called, so this agent has no level above it and there is no mesh to walk
    // on. Setting a destination is refused and the distance stays infinite.
    auto& agent = agentAt({0, 0, -5});
    EXPECT_FALSE(agent.setDestination({0, 0, 5}));
    EXPECT_TRUE(std::isinf(agent.remainingDistance()));
}

// Levels waiting inactive cost nothing at load: the one switched on bakes its mesh once, and the next
// load of the same content restores it; the level never played never bakes.
TEST(NavigationLoad, SceneLoadBakesThenRestoresFromTheCache) {
    physics::registerTypes();
    nav::registerTypes();
    TempDir dir;
    auto content = dir.path / "content";
    std::filesystem::create_directories(content / "scenes");
    // The temporary streams close at the end of their statements, so both files are complete
    // before an engine reads them.
    std::ofstream(content / "build.json") << R"({"scenes": ["Arena"]})";
    std::ofstream(content / "scenes" / "Arena.json") << R"([
      { "name": "Level1", "active": false,
        "components": [ { "type": "NavMeshSurface", "agentRadius": 0.5 } ],
        "children": [
          { "name": "Floor", "static": true, "position": [0, -0.5, 0],
            "components": [ { "type": "BoxCollider", "size": [30, 1, 30] } ] },
          { "name": "Crate", "static": true, "position": [3, 0.5, 3],
            "components": [ { "type": "BoxCollider", "size": [2, 1, 2] } ] },
          { "name": "Zone", "static": true, "position": [-5, 1, -5],
            "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4] } ] } ] },
      { "name": "Level2", "active": false,
        "components": [ { "type": "NavMeshSurface" } ],
        "children": [
          { "name": "Floor", "static": true, "position": [100, -0.5, 0],
            "components": [ { "type": "BoxCollider", "size": [10, 1, 10] } ] } ] }
    ])";
    // Each call builds a new engine and loads the scene again, so only the content and cache
    // directories link the two runs. A failing ASSERT leaves just the lambda, which must return
    // void for that.
    auto load = [&](nav::NavMesh::Source expect) {
        engine::Engine engine;
        engine.log().setEcho(false);
        nav::install(engine, dir.path / "cache");
        auto& sm = engine::SceneManager::install(engine);
        ASSERT_TRUE(sm.setContentRoot(content));
        engine::AsyncOperation& op = sm.loadSceneAsync("Arena");
        for (int i = 0; i < 600 && !op.isDone; ++i)
            engine.frame(kFrame);
        ASSERT_TRUE(op.isDone);
        ASSERT_NE(op.scene, nullptr);
        // Both levels load inactive, so neither surface may have a mesh yet, even when a cache
        // file for Level1 already exists.
        for (const char* name : {"Level1", "Level2"})
            EXPECT_EQ(op.scene->findByPath(name)->getComponent<nav::NavMeshSurface>()->mesh(), nullptr) << name;
        op.scene->findByPath("Level1")->setActive(true);
        auto* l1 = op.scene->findByPath("Level1")->getComponent<nav::NavMeshSurface>();
        ASSERT_NE(l1->mesh(), nullptr);
        EXPECT_EQ(l1->lastSource(), expect);
        EXPECT_EQ(op.scene->findByPath("Level2")->getComponent<nav::NavMeshSurface>()->mesh(), nullptr);
        // The trigger is not an obstacle; the crate is.
        EXPECT_TRUE(l1->mesh()->nearestPoint({-5, 0, -5}, 0.3f).has_value());
        // The crate covers x and z from 2 to 4 and its top is at 1, so from its centre at floor
        // height no walkable spot lies within 0.3.
        EXPECT_FALSE(l1->mesh()->nearestPoint({3, 0, 3}, 0.3f).has_value());
    };
    // The order matters: the first load fills the cache that the second one reads.
    load(nav::NavMesh::Source::Baked);
    load(nav::NavMesh::Source::Restored);
    int files = 0;
    for (auto& e : std::filesystem::directory_iterator(dir.path / "cache"))
        files += e.is_regular_file();
    // The one file belongs to Level1. Level2 was never switched on, and restoring added nothing.
    EXPECT_EQ(files, 1);
}
