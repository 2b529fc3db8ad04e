#include "enemies/register_types.h"

#include "enemies/enemy_base.h"
#include "enemies/terrorist_controller.h"
#include "enemies/zone_damage_manager.h"

void registerEnemyTypes() {
    registerEnemyBase();
    registerTerroristController();
    registerZoneDamageManager();
}
