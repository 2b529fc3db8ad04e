/*
 * Turns an enemy toward its target in each update and fires on a timer that renews itself.
 * EnemyBase holds the target and fires the shot, and stops or resumes this part through
 * deadAction, flashedEnemy and recoverFromFlash.
 */
#include "enemies/enemy_behaviour.h"

#include "enemies/enemy_base.h"
#include "enemies/scripted_enemy_parts.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

void EnemyBehaviour::onEnable() {
    enemyBase = object().getComponent<EnemyBase>();
}

void EnemyBehaviour::update() {
    if (!canLookAtPlayer || !enemyBase || !enemyBase->target) return;
    scripted::turnToward(transform(), enemyBase->target->transform().position(), enemyBase->isAboveGround,
                         engine().time().dt());
}

// Schedules itself again even when no shot was possible; only cancelling the timer ends the chain.
void EnemyBehaviour::Fire() {
    if (enemyBase) enemyBase->fireAtPlayer();
    schedule("Fire", fireSpeed());
}

void EnemyBehaviour::deadAction() {
    canLookAtPlayer = false;
    cancelScheduled();
}

void EnemyBehaviour::flashedEnemy() {
    cancelScheduled();
    stopAllRoutines();
    canLookAtPlayer = false;
}

void EnemyBehaviour::recoverFromFlash() {
    canLookAtPlayer = true;
    // The first shot comes a full interval after recovery, not at once.
    schedule("Fire", fireSpeed());
}

float EnemyBehaviour::fireSpeed() const {
    // The fallback keeps the timer at one second when there is no EnemyBase.
    return enemyBase ? enemyBase->fireSpeed : 1.0f;
}

void EnemyBehaviour::setBool(std::string_view name, bool value) {
    if (enemyBase && enemyBase->animator) enemyBase->animator->setBool(name, value);
}
