// A small level built in code for the enemy tests: a floor with its navmesh, the player's capsule with
// the kit's body, and patrol soldiers made from tests/data/enemies/templates/enemies/patrol_soldier.json.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/register_types.h"
#include "enemies/hit_point.h"
#include "enemies/ship_enemy.h"
#include "enemies/zone_damage_manager.h"
#include "platform/animation/animator.h"
#include "platform/animation/controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/clip.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/kit/kit.h"
#include "platform/kit/player_body.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/render/render_world.h"

namespace enemytest {

// Builds small enemy levels in code, so tests can place soldiers, walls and a player and step the
// engine frame by frame. Registration and the data files are loaded once per process, and the
// baked navmesh is kept in a temporary directory, while the engine and scene are new for each
// test. A test builds the floor first, then adds soldiers, whose settings go in through a callback
// before they are activated, and then runs frames and reads their state or the record of played
// clips.
constexpr double kFrame = 1.0 / 60.0;
// Relative to the working directory, so the tests have to be started from the directory that
// contains tests/.
inline const char* kData = "tests/data/enemies";

// One navmesh cache per test process: the floor is baked once and restored after that.
inline const std::filesystem::path& navCache() {
    // Owns the cache directory: created on first use and removed when the process exits. The
    // process id in the name keeps test processes running at the same time out of each other's
    // cache.
    struct Dir {
        std::filesystem::path path;
        Dir()
            : path(std::filesystem::temp_directory_path() /
                   ("sp-enemies-nav-" + std::to_string(::getpid()))) {
            std::filesystem::create_directories(path);
        }
        ~Dir() {
            // The error_code overload reports a failed removal without throwing. An exception
            // leaving a destructor would end the process.
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Dir dir;
    return dir.path;
}

inline void registerAll() {
    static bool done = false;
    if (done) return;
    // Set before the work, so a failed load is reported once and not tried again by the next
    // suite.
    done = true;
    physics::registerTypes();
    nav::registerTypes();
    anim::registerTypes();
    audio::registerTypes();
    render::registerTypes();
    kit::registerTypes();
    registerGameTypes();
    std::vector<std::string> errors;
    anim::controllers().loadDirectory(std::string(kData) + "/animators", errors);
    audio::clips().loadFile(std::string(kData) + "/clips.json", errors);
    // A broken data file fails the test run but does not stop it, and each error is listed.
    for (const auto& e : errors)
        ADD_FAILURE() << e;
}

// A 60 × 60 floor around the origin, with its navmesh ready.
inline void buildFloor(engine::Engine& e, engine::Scene& scene) {
    nav::NavSystem::of(e).setCacheDir(navCache());
    auto& world = scene.createObject("World");
    // Kept inactive until the navmesh is there, so nothing under it starts on a half-built floor.
    world.setActive(false);
    world.addComponent<nav::NavMeshSurface>();
    auto& floor = scene.createObject("Floor", &world);
    floor.setStatic(true);
    // The box is 1 high, so a centre at -0.5 puts the walking surface at y = 0, the height at
    // which the tests place soldiers.
    floor.transform().setPosition({0, -0.5f, 0});
    floor.addComponent<physics::BoxCollider>().size = {60, 1, 60};
    nav::bakeOrRestore(e, world, navCache());
    world.setActive(true);
}

// A soldier from the template at `at` facing +z, with its waypoints; `configure` runs before it wakes.
inline ShipEnemy& makeSoldier(engine::Engine& e, engine::Scene& scene, engine::Vec3 at,
                              const std::string& name, const std::function<void(ShipEnemy&)>& configure,
                              std::vector<engine::Vec3> waypoints, engine::SceneObject* parent = nullptr) {
    engine::templateLibrary(e).setContentRoot(kData);
    std::string error;
    engine::SceneObject* o = engine::instantiate(e, engine::TemplateRef{"enemies/patrol_soldier"}, at,
                                                 engine::Quat(1, 0, 0, 0), parent, &error);
    EXPECT_TRUE(o) << error;
    o->setName(name);
    auto& s = *o->getComponent<ShipEnemy>();
    // Without waypoints the soldier gets one at its own position, so its list is never empty. The
    // vector is a parameter taken by value, so the caller's copy does not change.
    if (waypoints.empty()) waypoints.push_back(at);
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        auto& wp = scene.createObject(name + "_WP" + std::to_string(i));
        wp.transform().setPosition(waypoints[i]);
        s.Waypoints.push_back(&wp);
    }
    // Runs after the waypoints are added, so the callback can still change them, and before
    // activation, so the soldier wakes with the final settings.
    if (configure) configure(s);
    o->setActive(true);
    return s;
}

// Base fixture with its own engine per test. It adds no floor by itself: a derived fixture or a
// test calls buildFloor, and player stays null until addPlayer is called.
class EnemyWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerAll(); }

    EnemyWorld() : scene(engine.createScene("Gameplay")) {
        engine.log().setEcho(false);
        // A fixed seed makes the engine's random choices the same on each run.
        engine.random().seed(7);
        engine::templateLibrary(engine).setContentRoot(kData);
        nav::NavSystem::of(engine).setCacheDir(navCache());
    }

    // The qualified name is needed because this method hides the free function of the same name.
    void buildFloor() { enemytest::buildFloor(engine, scene); }

    // A static wall box (solid, not part of the navmesh because it is made after the bake).
    engine::SceneObject& wall(engine::Vec3 at, engine::Vec3 size, const char* name = "Wall") {
        auto& o = scene.createObject(name);
        o.transform().setPosition(at);
        o.addComponent<physics::BoxCollider>().size = size;
        return o;
    }

    // The player's capsule tagged "Player" with the kit's body.
    kit::PlayerBody& addPlayer(engine::Vec3 at, bool withCapsule = true) {
        auto& o = scene.createObject("FPSPlayer");
        o.setTag("Player");
        o.transform().setPosition(at);
        if (withCapsule) o.addComponent<physics::CharacterController>();
        // Remembers the latest player, so a second call would redirect the tests' pointer to the
        // new object.
        player = &o;
        return o.addComponent<kit::PlayerBody>();
    }

    ShipEnemy& soldier(engine::Vec3 at, const std::function<void(ShipEnemy&)>& configure = {},
                       std::vector<engine::Vec3> waypoints = {}) {
        // The counter starts at 1 and never repeats, so soldiers and their waypoints get unique
        // names such as Soldier2_WP0.
        return makeSoldier(engine, scene, at, "Soldier" + std::to_string(++soldiers), configure,
                           std::move(waypoints));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }

    // Plays of a clip since the last mark().
    void mark() { seq = audio::Audio::of(engine).nullBackend()->lastSeq(); }
    // Goes through the plays recorded by the null audio backend after seq. Before the first mark()
    // seq is 0, so the count starts with the first play. The const_cast is there because Audio::of
    // takes a non-const engine.
    int played(const std::string& clip) const {
        int n = 0;
        for (const auto& r : audio::Audio::of(const_cast<engine::Engine&>(engine)).nullBackend()->since(seq))
            n += r.clip == clip ? 1 : 0;
        return n;
    }

    static float stateId(ShipEnemy& s) {
        return s.object().getComponent<anim::Animator>()->getFloat("State_ID");
    }
    // Dereferences the lookup, so the name has to be that of an existing child, such as Head, Body
    // or Legs.
    static engine::SceneObject& zone(ShipEnemy& s, const char* name) { return *s.object().child(name); }

    // Has to come before scene, which is bound to a scene this engine creates.
    engine::Engine engine;
    engine::Scene& scene;
    engine::SceneObject* player = nullptr;
    uint64_t seq = 0;
    int soldiers = 0;
};

} // namespace enemytest
