#include "enemies/enemy_base.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

void registerEnemyBase() {
    engine::registerType<EnemyBase>("EnemyBase")
        .op("takeHit", &EnemyBase::takeHit)
        .op("hitByGrenade", &EnemyBase::hitByGrenade)
        .op("hitByFlash", &EnemyBase::hitByFlash);
}
