/*
 * Gathers the registration of this directory's components behind one call, so that start-up code
 * needs a single include. Each component keeps its own list of names, fields and operations beside
 * its code, and the function here only calls those registrations in turn. Nothing is discovered
 * automatically: a new component needs both its include and its call here. The direct calls also
 * make the linker keep each component's code, which self-registering static objects in a library
 * would not ensure.
 */
#include "enemies/register_types.h"

#include "enemies/bullet_normal.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/enemy_gun_muzzel_controller.h"
#include "enemies/enemy_hider.h"
#include "enemies/enemy_locator.h"
#include "enemies/enemy_movement_controller.h"
#include "enemies/enemy_runner.h"
#include "enemies/enemy_running_controller.h"
#include "enemies/enemy_stationary.h"
#include "enemies/enemy_strafer.h"
#include "enemies/enemy_take_position_controller.h"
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
    registerEnemyStationary();
    registerEnemyStrafer();
    registerEnemyRunner();
    registerEnemyHider();
    registerEnemyGunMuzzelController();
    registerEnemyController();
    registerEnemyMovementController();
    registerEnemyRunningController();
    registerEnemyTakePositionController();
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
