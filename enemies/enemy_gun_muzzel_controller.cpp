/*
 * Enabling the object sets a named timer that deactivates it again, so activating it is all that a
 * shot needs to do.
 */
#include "enemies/enemy_gun_muzzel_controller.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

void EnemyGunMuzzelController::onEnable() {
    // A timer left from an earlier showing would cut the new one short.
    cancelScheduled();
    schedule("hideMuzzel", kShowSeconds);
}

void EnemyGunMuzzelController::hideMuzzel() {
    object().setActive(false);
}

void registerEnemyGunMuzzelController() {
    engine::registerType<EnemyGunMuzzelController>("EnemyGunMuzzelController")
        .op("hideMuzzel", &EnemyGunMuzzelController::hideMuzzel);
}
