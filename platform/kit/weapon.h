// Weapon: a hit-scan gun or the knife in the holder's list. A shot is one ray from the crosshair; what it
// strikes goes to the weapon-hit hook and then to the kit's own test receivers. Timing runs on the
// engine's scaled clock and the holder drives it, so a weapon needs no update of its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/world.h"

namespace physics {
class Collider;
}

namespace render {
class ParticleEmitter;
}

namespace kit {

enum class WeaponKind { Gun, Knife };

// What a pull of the trigger did.
enum class FireResult { Fired, NotReady, Empty, Reloading };

class Weapon : public engine::Component {
public:
    int32_t slot = 0;                     // weapon slot id (its index in the holder's list)
    WeaponKind kind = WeaponKind::Gun;    // Gun: hit-scan rounds; Knife: a short melee reach, no magazine
    bool owned = false;                   // the player carries it
    float damage = 10;                    // per shot; hooks receive it as a whole number
    float fireRate = 0.2f;                // seconds between shots (or knife swings)
    float range = 100;                    // reach of a shot, units
    float spread = 0;                     // half-angle of the shot cone, degrees; 0 = dead on
    int32_t magazine = 12;                // rounds per magazine (also the reload amount); 0 = none
    int32_t rounds = -1;                  // rounds left in the magazine; -1 = full at start
    float reloadTime = 1.5f;              // seconds a reload takes
    bool automatic = false;               // keeps firing while held; otherwise one shot per press
    float zoomFov = 0;                    // camera field of view while zoomed, degrees; 0 = no zoom
    std::vector<int32_t> ignoreLayers{2}; // layers shots pass through
    engine::AssetRef fireSound;           // "audio:..." at each shot
    engine::AssetRef reloadSound;         // at the start of a reload
    engine::Ref<render::ParticleEmitter> muzzleFlash; // emits a few particles per shot

    int32_t capacity() const { return kind == WeaponKind::Knife || magazine < 0 ? 0 : magazine; }
    // 0 of 0 without a magazine; an untouched magazine (-1) is full.
    int32_t roundsLeft() const {
        return capacity() == 0 ? 0 : (rounds < 0 ? capacity() : std::min(rounds, capacity()));
    }
    int32_t reloadAmount() const { return capacity(); }
    int32_t integerDamage() const { return static_cast<int32_t>(damage); }
    bool isReloading() const { return reloading_; }
    bool canZoom() const { return zoomFov > 0; }
    uint32_t hitMask() const;

    void awake() override; // renders its sounds, so the first shot and reload allocate nothing

    // One pull at the engine's current time: the ray from origin along direction, skipping `ignore`.
    FireResult fire(engine::Vec3 origin, engine::Vec3 direction, physics::BodyId ignore = {});
    bool startReload();  // false when full, without a magazine, or already reloading
    void cancelReload(); // switching away drops a reload in progress
    // Finishes a reload whose time is up (the reload-end hook runs); true on the frame it finished.
    bool updateReload();

    // By-name forms.
    void Reload() { startReload(); }
    int32_t RoundsLeft() { return roundsLeft(); }
    int32_t ReloadAmount() { return reloadAmount(); }

private:
    void strike(physics::Collider& collider, engine::Vec3 point, engine::Vec3 direction);
    double now() const;

    double nextShot_ = 0;   // scaled time the next shot is allowed
    double reloadEnds_ = 0; // scaled time the reload completes
    bool reloading_ = false;
};

} // namespace kit
