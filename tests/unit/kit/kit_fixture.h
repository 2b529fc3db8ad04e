// Shared set-up of the kit tests: a fresh engine with physics and the kit registered, a player rig
// built in code, and hooks that record what the kit hands over.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/hooks.h"
#include "platform/kit/input_state.h"
#include "platform/kit/kit.h"
#include "platform/kit/player_body.h"
#include "platform/kit/throwable.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace kittest {

constexpr double kFrame = 1.0 / 60.0;

// Records every hand-over; what the game would do is left out.
struct RecordingHooks : kit::Hooks {
    // Keeps the object's name and copies of the values, so an entry can still be read after the
    // object that was hit has gone.
    struct Hit {
        std::string object;
        int damage;
        engine::Vec3 direction;
    };
    std::vector<Hit> weaponHits;
    std::vector<std::string> blasted; // objects of colliders the blast reached
    int explosions = 0;
    int reloadEnds = 0;
    int stopFires = 0;
    int ammoUpdates = 0;
    // Stays at -1 until the first ammo update, then holds the time of the latest one.
    double ammoUpdateTime = -1;
    std::vector<float> playerHits; // amounts that reached the player hook
    std::vector<bool> fallHits;
    bool dropDamage = false; // the game is over: refuse player damage
    bool shielded = false;
    int afterDamage = 0;
    bool allowFalls = true;
    float storedSensitivity = 0.5f;

    void weaponHit(const kit::WeaponHit& h) override {
        weaponHits.push_back({h.collider->object().name(), h.damage, h.direction});
    }
    void explosionHit(const kit::Explosion&, physics::Collider& c) override {
        blasted.push_back(c.object().name());
    }
    // Counts the call and then hands on to the base hook, so the kit's default result still
    // applies. stopFire does the same.
    bool explosionEffect(const kit::Explosion& e) override {
        ++explosions;
        return Hooks::explosionEffect(e);
    }
    void reloadEnded(kit::Weapon&) override { ++reloadEnds; }
    void stopFire(kit::InputState& in) override {
        ++stopFires;
        Hooks::stopFire(in);
    }
    void ammoUpdate(kit::InputState& in) override {
        ++ammoUpdates;
        ammoUpdateTime = in.engine().time().time;
    }
    // Records the hit before answering, so refused hits are listed too. Entry i of fallHits tells
    // whether entry i of playerHits was a fall.
    bool playerDamage(kit::PlayerBody&, const kit::PlayerDamage& d) override {
        playerHits.push_back(d.amount);
        fallHits.push_back(d.fall);
        return !dropDamage;
    }
    bool playerShielded(const kit::PlayerBody&) override { return shielded; }
    void playerDamaged(kit::PlayerBody&, const kit::PlayerDamage&) override { ++afterDamage; }
    bool fallingDamage(kit::PlayerBody&, float) override { return allowFalls; }
    // Maps the stored value linearly: 0 gives 0.5, the default 0.5 gives 1.75 and 1 gives 3.
    float lookSensitivity(const kit::LookController&) override { return storedSensitivity * 2.5f + 0.5f; }
};

class KitTest : public ::testing::Test {
protected:
    engine::Engine engine;
    // Created from engine, so it has to be declared after it.
    engine::Scene& scene = engine.createScene("test");
    // Null until SetUp. The engine is given ownership of the hooks, and this pointer is just for
    // reading the records and setting the flags.
    RecordingHooks* rec = nullptr;

    static void SetUpTestSuite() {
        physics::registerTypes();
        kit::registerTypes();
    }
    void SetUp() override {
        engine.log().setEcho(false);
        auto h = std::make_unique<RecordingHooks>();
        // Taken before the move, which leaves h empty.
        rec = h.get();
        kit::setHooks(engine, std::move(h));
    }

    engine::SceneObject& make(const std::string& name, engine::Vec3 pos,
                              engine::SceneObject* parent = nullptr) {
        engine::SceneObject& o = scene.createObject(name, parent);
        o.transform().setPosition(pos);
        return o;
    }
    // The size goes to the collider, with pos as the object's position.
    engine::SceneObject& box(const std::string& name, engine::Vec3 pos, engine::Vec3 size, int layer = 0) {
        engine::SceneObject& o = make(name, pos);
        o.setLayer(layer);
        o.addComponent<physics::BoxCollider>().size = size;
        return o;
    }
    // One unit thick and centred at -0.5, so its top lies at y = 0. A test that needs ground has
    // to call this itself.
    engine::SceneObject& floor() {
        engine::SceneObject& o = box("Floor", {0, -0.5f, 0}, {60, 1, 60});
        o.setStatic(true);
        return o;
    }
    // A target with a receiver; the kit's own test target.
    kit::DamageReceiver& target(const std::string& name, engine::Vec3 pos, int layer = 0) {
        return box(name, pos, {1, 1, 1}, layer).addComponent<kit::DamageReceiver>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    double now() const { return engine.time().time; }

    // A holder looking down +Z from (0, 1, 0), with an input state and the given weapons by slot.
    struct Rig {
        kit::InputState* input;
        kit::WeaponHolder* holder;
        engine::SceneObject* root;
    };
    // Weapons go in by their own slot number, so each must be non-null with its slot already set
    // between 0 and 8. If two share a slot the later one replaces the earlier, and slots without a
    // weapon stay empty.
    Rig rig(std::vector<kit::Weapon*> bySlot = {}) {
        engine::SceneObject& root = make("Player", {0, 1, 0});
        auto& in = root.addComponent<kit::InputState>();
        auto& h = root.addComponent<kit::WeaponHolder>();
        h.input = &in;
        h.weapons.resize(9);
        for (kit::Weapon* w : bySlot)
            h.weapons[w->slot] = w;
        return {&in, &h, &root};
    }
    // A weapon on its own child object of the rig's root (or loose when root is null).
    kit::Weapon& gun(int slot, float damage, float fireRate, int magazine, float reloadTime, bool automatic,
                     float range = 100) {
        // Placed at (0, 1, 0), the same point as the rig's root, and named after its slot. It
        // joins a holder when it is passed to rig().
        engine::SceneObject& o = make("Gun" + std::to_string(slot), {0, 1, 0});
        auto& w = o.addComponent<kit::Weapon>();
        w.slot = slot;
        w.owned = true;
        w.damage = damage;
        w.fireRate = fireRate;
        w.magazine = magazine;
        w.reloadTime = reloadTime;
        w.automatic = automatic;
        w.range = range;
        return w;
    }
    // Adds the throwable to an object that the caller has already made and placed. The damage is
    // fixed at 60, while fuse and radius can be chosen.
    kit::Throwable& grenade(engine::SceneObject& on, bool flash, float fuse = 1.0f, float radius = 5.0f) {
        auto& t = on.addComponent<kit::Throwable>();
        t.flashBang = flash;
        t.fuse = fuse;
        t.blastRadius = radius;
        t.damage = 60;
        return t;
    }
};

} // namespace kittest
