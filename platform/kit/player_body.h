// PlayerBody: the player's own hit points and the one entry every hurt goes through (enemy bullets,
// blasts, falls). The game's player-damage hooks run around the kit's handling.
#pragma once

#include <cstdint>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace ui {
class Text;
}

namespace kit {

class PlayerBody : public engine::Component {
public:
    float hitPoints = 100;              // may go below 0 only with showNegativeHitPoints
    float maxHitPoints = 100;           // what a heal fills up to
    bool invulnerable = false;          // hits leave the hit points alone
    bool showNegativeHitPoints = false; // keep hit points below 0 instead of clamping to 0
    float fallDamageMultiplier = 1;     // fall damage = fall distance × this; 0 = falls are harmless
    float minFallDistance = 2;          // shorter drops (steps, small ledges) do nothing
    float lowHealth = 30;               // at or below: the health text is red (and counts as low)
    float midHealth = 40;               // at or below: the health text is yellow
    bool lowHealthPopUp = true;         // the game's one low-health offer per scene is still open
    engine::Ref<ui::Text> healthText;   // shows the hit points in their colour
    engine::AssetRef painSound;         // at each hit that hurts
    engine::Ref<engine::Component> gc;  // the game's controller, set by the game

    void start() override;

    // The damage entry: amount, who dealt it (may be null), a melee blow or not.
    void applyDamage(float amount, engine::SceneObject* attacker = nullptr, bool melee = false);
    // The player landed after falling `distance` units.
    void landed(float distance);
    void heal(float amount); // up to maxHitPoints
    bool isLowHealth() const { return hitPoints <= lowHealth; }
    bool isDead() const { return hitPoints <= 0; }
    engine::Color healthColour() const; // red, yellow or white by the thresholds
    void refreshHealthText();

    // By-name forms.
    void ApplyDamage(float amount) { applyDamage(amount); }
    void ApplyDamage3(float amount, engine::Ref<engine::SceneObject> attacker, bool melee) {
        applyDamage(amount, attacker.get(), melee);
    }
    void Heal(float amount) { heal(amount); }

private:
    void hurt(float amount, engine::SceneObject* attacker, bool melee, bool fall);
};

} // namespace kit
