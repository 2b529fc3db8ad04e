#include "enemies/zone_damage_manager.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

void registerZoneDamageManager() {
    engine::registerType<ZoneDamageManager>("ZoneDamageManager")
        .op("ApplyDamage", &ZoneDamageManager::ApplyDamage);
}
