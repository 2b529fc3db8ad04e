// DamageReceiver: the kit's own test target. Weapon hits and blasts reach it after the game's hooks;
// game objects never carry it, so nothing of the game is damaged twice.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"

namespace kit {

class DamageReceiver : public engine::Component {
public:
    float hitPoints = 100;       // drops by each hit's damage
    bool destroyOnDeath = false; // remove the object when the hit points run out

    void takeDamage(float amount);
    int32_t hits() const { return hits_; } // hits taken
    float lastDamage() const { return lastDamage_; }
    bool dead() const { return hitPoints <= 0; }

    // By-name forms.
    void ApplyDamage(float amount) { takeDamage(amount); }
    int32_t Hits() { return hits_; }

private:
    int32_t hits_ = 0;
    float lastDamage_ = 0;
};

} // namespace kit
