// Throwable: a grenade or flash-bang in the holder's throwable list, and ThrownProjectile, the object it
// throws. The projectile flies in kit-side ballistic steps, each a ray (so it never tunnels), bounces,
// and after its fuse goes off: every collider in the blast radius with a clear line from the centre goes
// to the explosion hook, then to the kit's own receivers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/world.h"

namespace physics {
class Collider;
}

namespace kit {

class ThrownProjectile;

class Throwable : public engine::Component {
public:
    int32_t slot = 0;                     // its weapon number
    engine::TemplateRef projectile;       // the thrown object; none = a bare object
    float throwSpeed = 15;                // launch speed, units per second
    float throwLift = 0.25f;              // upward part added to the aim direction before normalising
    float fuse = 3;                       // seconds from the throw to the blast
    float blastRadius = 6;                // units
    float damage = 100;                   // damage to everything the blast reaches
    bool flashBang = false;               // flashes only: no blast effect
    float gravity = 9.81f;                // downward acceleration in flight, units per second squared
    float bounce = 0.35f;                 // share of speed kept at each bounce
    engine::TemplateRef explosionEffect;  // made at the blast centre unless the effect is skipped
    engine::AssetRef throwSound;          // at the throw
    engine::AssetRef explosionSound;      // at the blast
    std::vector<int32_t> ignoreLayers{2}; // layers the flight, the blast and its line of sight ignore

    void awake() override; // a projectile, its blast effect and both clips are made ahead

    // Throws one from origin along direction; `ignore` is the thrower's body. The new projectile.
    ThrownProjectile* throwFrom(engine::Vec3 origin, engine::Vec3 direction, physics::BodyId ignore = {});
};

class ThrownProjectile : public engine::Component {
public:
    engine::Vec3 velocity{0.0f};          // units per second
    float fuse = 3;                       // seconds from its start to the blast
    float blastRadius = 6;                // units
    float damage = 100;                   // to everything the blast reaches
    bool flashBang = false;               // no blast effect
    float gravity = 9.81f;                // units per second squared
    float bounce = 0.35f;                 // share of speed kept at a bounce
    engine::TemplateRef explosionEffect;  // made at the blast unless skipped
    engine::AssetRef explosionSound;      // at the blast
    std::vector<int32_t> ignoreLayers{2}; // ignored by flight, blast and line of sight

    // Room for its blast's lists: a pooled projectile gets its ThrownProjectile at its first throw and
    // keeps it, and each blast then reaches a dozen colliders.
    ThrownProjectile() {
        inBlast_.reserve(64);
        served_.reserve(16);
    }
    void start() override;
    void update() override;
    void onPooled() override; // thrown again: a fresh fuse

    void arm();     // lights the fuse now (a throw does it; an authored projectile at its start)
    void explode(); // now (normally when the fuse runs out)
    bool exploded() const { return exploded_; }
    bool effectPlayed() const { return effectPlayed_; } // the blast effect was made
    bool resting() const { return resting_; }
    // Whether the blast at `centre` reaches c: the first solid thing on the line to its centre is c.
    bool exposed(engine::Vec3 centre, physics::Collider& c) const;

    physics::BodyId ignoreBody; // the thrower's capsule, which the flight starts inside

    // By-name forms.
    void Explode() { explode(); }

private:
    double explodeAt_ = 0;
    bool armed_ = false;
    bool exploded_ = false;
    bool effectPlayed_ = false;
    bool resting_ = false;
    std::vector<physics::Collider*> inBlast_; // scratch, kept for the next blast
    std::vector<engine::Component*> served_;  // receivers already hurt by this blast
};

} // namespace kit
