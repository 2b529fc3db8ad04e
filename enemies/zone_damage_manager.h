// The relay on each hit-zone object through which the kit's weapon hits and blasts reach the zone's
// HitPoint, scaled by the zone's damage multiplier.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
class HitPoint;

class ZoneDamageManager : public engine::Component {
public:
    float damageMultiplier = 1.0f;  // factor on incoming damage
    engine::Ref<HitPoint> hitPoint; // where damage goes; found on the same object when enabled

    void onEnable() override;

    // The kit's damage signature; only the damage and the explosion flag matter to a zone.
    virtual void ApplyDamage(float damage, engine::Vec3 attackDir, engine::Vec3 attackerPos,
                             engine::Ref<engine::SceneObject> attacker, bool isPlayer, bool isExplosion,
                             bool isHead);
};

void registerZoneDamageManager();
