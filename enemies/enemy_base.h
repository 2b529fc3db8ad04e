// A scripted enemy: health, aiming, shots, death and its grenade and flash-bang reactions. For now only the
// entries the player's weapons reach; the behaviour is still to come.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

class EnemyBase : public engine::Component {
public:
    // A bullet of the player.
    virtual void takeHit(int hitStrength, engine::Ref<engine::SceneObject> hitObject,
                         engine::Vec3 direction) {}
    // A grenade that went off near it; the damage is worked out from the distance.
    virtual void hitByGrenade(float damage, engine::Vec3 grenadePosition) {}
    // A flash-bang that went off near it.
    virtual void hitByFlash(engine::Vec3 flashPosition) {}
};

void registerEnemyBase();
