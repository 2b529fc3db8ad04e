// The relay on each hit-zone object through which the kit's weapon hits and blasts reach the zone. For now
// only its damage entry; the hit zones behind it are still to come.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

class ZoneDamageManager : public engine::Component {
public:
    // The kit's damage signature.
    virtual void ApplyDamage(float damage, engine::Vec3 attackDir, engine::Vec3 attackerPos,
                             engine::Ref<engine::SceneObject> attacker, bool isPlayer, bool isExplosion,
                             bool isHead) {}
};

void registerZoneDamageManager();
