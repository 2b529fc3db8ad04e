/*
 * Forwards damage from a hit zone to a HitPoint after scaling it. onEnable looks the HitPoint up
 * anew each time, replacing any reference set before, and ApplyDamage sends to it.
 */
#include "enemies/zone_damage_manager.h"

#include "enemies/hit_point.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

void ZoneDamageManager::onEnable() {
    hitPoint = object().getComponent<HitPoint>();
}

void ZoneDamageManager::ApplyDamage(float damage, engine::Vec3 attackDir, engine::Vec3 attackerPos,
                                    engine::Ref<engine::SceneObject> attacker, bool isPlayer,
                                    bool isExplosion, bool isHead) {
    // A multiplier of 1.5 turns 20 damage into 30.
    hitPoint->ApplyDamage(damageMultiplier * damage, isExplosion);
}

void registerZoneDamageManager() {
    engine::registerType<ZoneDamageManager>("ZoneDamageManager")
        .field("damageMultiplier", &ZoneDamageManager::damageMultiplier)
        .field("hitPoint", &ZoneDamageManager::hitPoint)
        .op("ApplyDamage", &ZoneDamageManager::ApplyDamage);
}
