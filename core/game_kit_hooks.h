// The game's logic at the first-person kit's hook points: damage to the player (through the game
// controller, shield first), falls, weapon hits routed by the tag of what was struck, reload and pick-up
// ammunition updates, stop fire, explosions with the flash-bang rules, the knife check and the look
// sensitivity. The game controller installs it when the gameplay scene wakes.
#pragma once

#include "platform/engine/ref.h"
#include "platform/kit/hooks.h"

class GameController;

namespace engine {
class Engine;
}

class GameKitHooks : public kit::Hooks {
public:
    explicit GameKitHooks(GameController& gc);

    bool playerDamage(kit::PlayerBody& body, const kit::PlayerDamage& damage) override;
    bool playerShielded(const kit::PlayerBody& body) override;
    void playerDamaged(kit::PlayerBody& body, const kit::PlayerDamage& damage) override;
    bool fallingDamage(kit::PlayerBody& body, float distance) override;
    void weaponHit(const kit::WeaponHit& hit) override;
    void reloadEnded(kit::Weapon& weapon) override;
    void ammoUpdate(kit::InputState& input) override;
    void stopFire(kit::InputState& input) override;
    bool explosionEffect(const kit::Explosion& e) override;
    void explosionHit(const kit::Explosion& e, physics::Collider& collider) override;
    bool knifeCheck(const kit::WeaponHolder& holder) override;
    float lookSensitivity(const kit::LookController& look) override;

    // The kit's float damage as the game counts it: truncated toward zero, NaN as 0, kept in int range.
    static int truncatedDamage(float amount);

private:
    engine::Ref<GameController> gc_;
};

// The weapon in the player's hand counts as the knife (the kit's weapon holder says so).
bool playerHoldsKnife(engine::Engine& e);
