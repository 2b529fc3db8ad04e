// kit::Hooks: the fixed points at which the first-person kit hands over to the game. The kit never names
// a game type; the game derives from Hooks, overrides what it needs and installs its object per engine
// with setHooks(engine, ...) when its gameplay scene starts. Every default is neutral, so the kit runs
// and is tested alone.
#pragma once

#include <memory>

#include "platform/engine/math.h"

namespace engine {
class Engine;
class SceneObject;
} // namespace engine

namespace physics {
class Collider;
}

namespace kit {

class InputState;
class LookController;
class PlayerBody;
class Throwable;
class ThrownProjectile;
class Weapon;
class WeaponHolder;

// One hit on the player.
struct PlayerDamage {
    float amount = 0;                        // hit points
    engine::SceneObject* attacker = nullptr; // who dealt it; null for falls and anonymous hits
    bool melee = false;                      // a close-range blow
    bool fall = false;                       // from landing after a fall
};

// A shot of the player's weapon that struck a collider.
struct WeaponHit {
    Weapon* weapon = nullptr;                 // the gun or knife that fired
    physics::Collider* collider = nullptr;    // the first collider along the shot
    engine::Vec3 point{0.0f};                 // where it struck, world space
    engine::Vec3 direction{0.0f, 0.0f, 1.0f}; // the shot direction, unit length
    int damage = 0;                           // the weapon's damage as a whole number
};

// A thrown explosive going off.
struct Explosion {
    ThrownProjectile* projectile = nullptr; // what went off
    engine::Vec3 centre{0.0f};              // the blast position
    float radius = 0;                       // blast radius
    float damage = 0;                       // the explosive's damage amount
    bool flashBang = false;                 // a flash-bang: flashes, no blast effect
};

class Hooks {
public:
    virtual ~Hooks() = default;

    // Before the kit handles damage to the player; false drops the hit (the game is over, say).
    virtual bool playerDamage(PlayerBody& body, const PlayerDamage& damage) { return true; }
    // True while something of the game absorbs damage, so the kit's hit points do not drop.
    virtual bool playerShielded(const PlayerBody& body) { return false; }
    // After the kit has handled a hit that reached its hit points (low-health offers and the like).
    virtual void playerDamaged(PlayerBody& body, const PlayerDamage& damage) {}
    // The player landed after falling `distance`; false spares the fall damage.
    virtual bool fallingDamage(PlayerBody& body, float distance) { return true; }
    // A shot hit a collider; the kit's own test receivers are served after this.
    virtual void weaponHit(const WeaponHit& hit) {}
    // A reload of `weapon` has finished and refilled it.
    virtual void reloadEnded(Weapon& weapon) {}
    // The ammunition shown must follow the weapons after a pick-up (scheduled after it).
    virtual void ammoUpdate(InputState& input) {}
    // The kit stopped firing. Neutral: the shoot button's permission drops unless automatic fire is on.
    virtual void stopFire(InputState& input);
    // Whether the blast effect of an explosion plays. Neutral: every explosive but a flash-bang.
    virtual bool explosionEffect(const Explosion& e) { return !e.flashBang; }
    // One collider inside a blast with a clear line from its centre.
    virtual void explosionHit(const Explosion& e, physics::Collider& collider) {}
    // Every frame of the weapon holder: whether the current weapon counts as the knife.
    virtual bool knifeCheck(const WeaponHolder& holder);
    // The look sensitivity to use when asked to re-read it. Neutral: the one it has.
    virtual float lookSensitivity(const LookController& look);
};

// The hooks of this engine: the game's when installed, otherwise the neutral ones.
Hooks& hooks(engine::Engine& e);
// Installs the game's hooks for this engine (nullptr restores the neutral ones).
void setHooks(engine::Engine& e, std::unique_ptr<Hooks> h);

// The engine service that holds them.
struct HooksService {
    std::unique_ptr<Hooks> hooks;
};

} // namespace kit
