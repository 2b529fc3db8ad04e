/*
 * Two routines share a starting delay and a sideways walk animation. moveToTargetPosition() walks
 * to the spot frame by frame and then has the EnemyController begin firing, while
 * startMovingEnemy() only records the position and shows the walk, without moving anything itself.
 */
#include "enemies/enemy_take_position_controller.h"

#include <glm/geometric.hpp>

#include "enemies/enemy_controller.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

engine::Routine EnemyTakePositionController::moveToTargetPosition() {
    co_await engine::waitForSeconds(startWaitTime);
    auto* controller = object().getComponent<EnemyController>();
    setWalk(moveRight, true);
    // Without a spot the loop is skipped and it fires from where it stands.
    while (positionToTake) {
        if (controller && controller->isDead) co_return; // a body stays where it fell
        // The spot is read again each frame, so one that moves is followed. From 3 units away at
        // 1.5 units per second it walks 2.8 units, stopping 0.2 short after about 1.9 seconds.
        const engine::Vec3 spot = positionToTake->transform().position();
        if (glm::distance(transform().position(), spot) < kArrived) break;
        transform().setPosition(
            engine::moveTowards(transform().position(), spot, movementSpeed * engine().time().dt()));
        co_await engine::nextFrame();
    }
    setWalk(true, false);
    setWalk(false, false);
    // Firing starts only after both walk flags are off.
    if (controller) controller->startFiringAfterLocking();
}

engine::Routine EnemyTakePositionController::startMovingEnemy() {
    co_await engine::waitForSeconds(startWaitTime);
    initialPos = transform().position();
    setWalk(moveRight, true);
}

void EnemyTakePositionController::setWalk(bool right, bool on) {
    if (auto* a = object().getComponent<anim::Animator>())
        a->setBool(right ? "walkRightWhileAiming" : "walkLeftWhileAiming", on);
}

void registerEnemyTakePositionController() {
    using T = EnemyTakePositionController;
    engine::registerType<T>("EnemyTakePositionController")
        .field("positionToTake", &T::positionToTake)
        .field("moveRight", &T::moveRight)
        .field("movementSpeed", &T::movementSpeed)
        .field("startWaitTime", &T::startWaitTime)
        .field("initialPos", &T::initialPos)
        .op("moveToTargetPosition", &T::moveToTargetPosition)
        .op("startMovingEnemy", &T::startMovingEnemy);
}
