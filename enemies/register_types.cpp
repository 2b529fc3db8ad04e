#include "enemies/register_types.h"

#include "enemies/bullet_normal.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_locator.h"
#include "enemies/gun_rotationcontroller.h"
#include "enemies/hit_point.h"
#include "enemies/ragdol_settings.h"
#include "enemies/ragdoll_part_script.h"
#include "enemies/ship_enemy.h"
#include "enemies/stair_dismount.h"
#include "enemies/terrorist_controller.h"
#include "enemies/terrorist_material.h"
#include "enemies/terrorist_stance.h"
#include "enemies/zone_damage_manager.h"

void registerEnemyTypes() {
    registerEnemyBase();
    registerTerroristController();
    registerEnemyLocator();
    registerTerroristMaterial();
    registerTerroristStance();
    registerZoneDamageManager();
    registerHitPoint();
    registerShipEnemy();
    registerRagdolSettings();
    registerBulletNormal();
    registerStairDismount();
    registerRagdollPartScript();
    registerGunRotationcontroller();
}
