/*
 * Gives tests a ready engine and components whose fields and operations can be reached by name.
 * ReflectTest builds the engine and a scene, then registers the types by tying text names to
 * member pointers. Tests make or load objects, run frames, and read the results from the
 * components' fields, the log or the journal. The journal, the asset catalogue and the type
 * registrations are reached through free functions, not through the engine, so they outlast a
 * single test; the fixture clears the first two.
 */
#pragma once
// Shared by the registry_*, loader_* and scenes_* tests: component types with a field of every codec,
// operations of several arities, a record, an enum, and a journal of lifecycle calls that notes whether
// refs were already set when awake ran.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/assets.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/routine.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"

namespace reflect {

using engine::AssetRef;
using engine::Color;
using engine::Quat;
using engine::Ref;
using engine::SceneObject;
using engine::TemplateRef;
using engine::Vec2;
using engine::Vec3;

// The jump to 5 means a value cannot serve as an index into the list of names.
enum class Motion { IDLE, FOLLOWER, PATROL = 5 };

// A plain struct held by value inside Probe, so its list and its object ref have to be reached one
// level down.
struct Conditions {
    int kills = 0;
    float seconds = 0;
    std::vector<std::string> names;
    Ref<SceneObject> target;
};

// A static inside an inline function is one shared vector for all the sources that include this
// header. Entries stay until someone clears them.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> calls;
    return calls;
}

// Fields and operations are public so that registerProbeTypes can take pointers to them.
// Operations leave their mark in count, speed, v3 or lastKill, or in their return value, which is
// how a test sees which one ran and with what arguments.
class Probe : public engine::Component {
public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    double big = 0;
    std::string label;
    Vec2 v2{0, 0};
    Vec3 v3{0, 0, 0};
    Color tint{1, 1, 1, 1};
    Quat turn{1, 0, 0, 0};
    Motion motion = Motion::IDLE;
    std::vector<int> numbers;
    std::vector<Vec3> points;
    Ref<SceneObject> other;
    Ref<Probe> peer;
    std::vector<Ref<SceneObject>> waypoints;
    TemplateRef spawn;
    AssetRef sound;
    Conditions conditions;
    engine::json::Value extra;
    // Two names that differ only in case are registered side by side, so a lookup that ignores
    // case would mix them up.
    bool Dead = false;
    bool dead = false;

    // What awake saw (the loader must have set every field and ref before it).
    bool otherSetAtAwake = false;
    bool peerSetAtAwake = false;
    // -1 means awake has not run; 0 would look the same as an awake that saw the default count.
    int countAtAwake = -1;
    int blinks = 0;
    std::string lastKill;

    // Copies the state at this moment, because a ref filled in later would look right by the time
    // a test reads it. The journal gets the object's path, so children show up with their parents.
    void awake() override {
        otherSetAtAwake = static_cast<bool>(other);
        peerSetAtAwake = static_cast<bool>(peer);
        countAtAwake = count;
        journal().push_back("awake " + object().path());
    }
    void onEnable() override { journal().push_back("onEnable " + object().path()); }
    int prepared = 0; // prepare calls: made ready while switched off
    void prepare() override { ++prepared; }

    void Reset() { count = 0; }
    // Returns the new total, not n: with count at 5, Add(3) gives 8.
    int Add(int n) { return count += n; }
    int Sum(int a, int b, int c, int d) const { return a + b + c + d; }
    // Registered as EnemyKilled together with the four-argument version below, so the number of
    // arguments decides which runs. A null ref is allowed and recorded as "null".
    void EnemyKilledBy(Ref<SceneObject> enemy) { lastKill = enemy ? enemy->name() : "null"; }
    // Joins the arguments so that one string shows each arrived in its place: enemy E1, part 2,
    // gun "rifle" and a grenade give "E1/2/rifle/g".
    void EnemyKilledWith(Ref<SceneObject> enemy, int part, std::string gun, bool grenade) {
        lastKill =
            (enemy ? enemy->name() : "null") + "/" + std::to_string(part) + "/" + gun + (grenade ? "/g" : "");
    }
    float ApplyDamage(float d) { return speed -= d; }
    // Takes off twice the damage to tell it from the one-argument form: from a speed of 10, damage
    // 3 leaves 4 here and 7 there.
    float ApplyDamageAt(float d, Vec3 where) {
        v3 = where;
        return speed -= 2 * d;
    }
    Motion NextMotion(Motion m) const { return m == Motion::IDLE ? Motion::FOLLOWER : Motion::PATROL; }
    // Throws a plain standard exception, where TouchPeer fails through a null ref.
    void Fail() { throw std::runtime_error("boom"); }
    void TouchPeer() { peer->count += 1; } // null peer: NullRefError
    // blinks goes up once before the wait and once after it, so its value tells how far the
    // routine has got.
    engine::Routine Blink() {
        ++blinks;
        co_await engine::nextFrame();
        ++blinks;
    }
};

// Inherits Probe's fields and operations through base<Probe>().
class Turret : public Probe {
public:
    float range = 10;
    // Hides Probe's Add and does not override it, so a call through a Probe reference still adds
    // n. The factor shows which ran: Add(2) from 0 gives 200 here and 2 there.
    int Add(int n) { return count += 100 * n; } // registered again: the derived one wins
};

// A second type, for #Type picks and type checks.
class Marker : public engine::Component {
public:
    int id = 0;
    // A ref to its own type, so markers can be chained.
    Ref<Marker> next;
};

// Runs in the constructor of each ReflectTest, so the same names are registered again for each
// test in a process. A new Probe field or operation must be added here before it can be reached by
// name.
inline void registerProbeTypes() {
    engine::registerEnum<Motion>(
        "Motion", {{"IDLE", Motion::IDLE}, {"FOLLOWER", Motion::FOLLOWER}, {"PATROL", Motion::PATROL}});
    engine::registerRecord<Conditions>("Conditions")
        .field("kills", &Conditions::kills)
        .field("seconds", &Conditions::seconds)
        .field("names", &Conditions::names)
        .field("target", &Conditions::target);
    engine::registerType<Probe>("Probe")
        .field("flag", &Probe::flag)
        .field("count", &Probe::count)
        .field("speed", &Probe::speed)
        .field("big", &Probe::big)
        .field("label", &Probe::label)
        .field("v2", &Probe::v2)
        .field("v3", &Probe::v3)
        .field("tint", &Probe::tint)
        .field("turn", &Probe::turn)
        .field("motion", &Probe::motion)
        .field("numbers", &Probe::numbers)
        .field("points", &Probe::points)
        .field("other", &Probe::other)
        .field("peer", &Probe::peer)
        .field("waypoints", &Probe::waypoints)
        .field("spawn", &Probe::spawn)
        .field("sound", &Probe::sound)
        .field("conditions", &Probe::conditions)
        .field("extra", &Probe::extra)
        .field("Dead", &Probe::Dead)
        .field("dead", &Probe::dead)
        .op("Reset", &Probe::Reset)
        .op("Add", &Probe::Add)
        .op("Sum", &Probe::Sum)
        .op("EnemyKilled", &Probe::EnemyKilledBy)
        .op("EnemyKilled", &Probe::EnemyKilledWith)
        .op("ApplyDamage", &Probe::ApplyDamage)
        .op("ApplyDamage", &Probe::ApplyDamageAt)
        .op("NextMotion", &Probe::NextMotion)
        .op("Fail", &Probe::Fail)
        .op("TouchPeer", &Probe::TouchPeer)
        .op("Blink", &Probe::Blink)
        .op("Double", [](Probe& self, int n) { return self.count = 2 * n; });
    // Add goes in under a name the base already has.
    engine::registerType<Turret>("Turret")
        .base<Probe>()
        .field("range", &Turret::range)
        .op("Add", &Turret::Add);
    engine::registerType<Marker>("Marker").field("id", &Marker::id).field("next", &Marker::next);
}

// A fresh engine per test with a quiet log, one scene, the probe types and a small asset catalogue.
class ReflectTest : public ::testing::Test {
protected:
    ReflectTest() : scene(engine.createScene("Main", 0)) {
        // Errors that tests provoke stay off the terminal but still reach the ring, where logged
        // looks for them.
        engine.log().setEcho(false);
        registerProbeTypes();
        // Cleared first, so names left by earlier tests cannot make a lookup succeed here.
        engine::assets().clear();
        engine::assets().addNames("audio", {"beep", "shot"});
        // Sprites are known by a rule, not a list: a name such as "ak-body" counts. A name shorter
        // than three characters just fails to match, since substr from 0 does not throw.
        engine::assets().registerKind("sprite", [](std::string_view n) { return n.substr(0, 3) == "ak-"; });
        journal().clear();
    }
    // Keeps this catalogue from leaking into later tests that do not use the fixture.
    ~ReflectTest() override { engine::assets().clear(); }

    SceneObject& make(std::string name, SceneObject* parent = nullptr) {
        return scene.createObject(std::move(name), parent);
    }
    // Bad text fails the test with the parser's message, but the test carries on with a default
    // value. "test.json" is just the source name handed to the parser.
    static engine::json::Value parse(std::string_view text) {
        auto r = engine::json::parse(text, "test.json");
        EXPECT_TRUE(r) << r.error.format();
        return r ? *r.value : engine::json::Value();
    }
    // Searches error lines only; the same words logged as info do not count.
    bool logged(std::string_view text) { return engine.log().contains(text, engine::LogLevel::Error); }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kStep);
    }

    // In seconds, so frames(60) moves the engine on by about one second.
    static constexpr double kStep = 1.0 / 60;
    // Must be declared before scene: members are built in this order, and scene is bound to what
    // engine.createScene returns.
    engine::Engine engine;
    engine::Scene& scene;
};

} // namespace reflect
