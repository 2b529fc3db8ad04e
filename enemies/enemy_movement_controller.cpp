/*
 * Moves the object in a straight line between two ends and matches the walk animation to the
 * direction. canMove gates the movement: startMoving, stopMoving and the delayed startChangingPos
 * switch it, and update takes the steps and swaps the ends. A stop leaves targetPos and
 * isMoveRight alone, so the next start continues the same leg.
 */
#include "enemies/enemy_movement_controller.h"

#include <glm/geometric.hpp>

#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

void EnemyMovementController::onEnable() {
    // Enabling the component again moves this end of the line to wherever the object then stands.
    initialPos = transform().position();
    targetPos = maxMoveTo;
}

void EnemyMovementController::update() {
    if (!canMove) return;
    transform().setPosition(
        engine::moveTowards(transform().position(), targetPos, movementSpeed * engine().time().dt()));
    // It turns within kTurnDistance of an end, so on a line of 5 units it turns after about 4.8.
    if (glm::distance(transform().position(), targetPos) >= kTurnDistance) return;
    targetPos = targetPos == maxMoveTo ? initialPos : maxMoveTo;
    setWalk(isMoveRight, false);
    isMoveRight = !isMoveRight;
    setWalk(isMoveRight, true);
}

engine::Routine EnemyMovementController::startChangingPos() {
    co_await engine::waitForSeconds(startWait);
    startMoving();
}

void EnemyMovementController::startMoving() {
    canMove = true;
    setWalk(isMoveRight, true);
}

void EnemyMovementController::stopMoving() {
    canMove = false;
    // Both flags are cleared, whichever direction was in use.
    setWalk(true, false);
    setWalk(false, false);
}

void EnemyMovementController::setWalk(bool right, bool on) {
    if (auto* a = object().getComponent<anim::Animator>())
        a->setBool(right ? "walkRightWhileAiming" : "walkLeftWhileAiming", on);
}

void registerEnemyMovementController() {
    using M = EnemyMovementController;
    engine::registerType<M>("EnemyMovementController")
        .field("maxMoveTo", &M::maxMoveTo)
        .field("initialPos", &M::initialPos)
        .field("movementSpeed", &M::movementSpeed)
        .field("startWait", &M::startWait)
        .field("canMove", &M::canMove)
        .field("isMoveRight", &M::isMoveRight)
        .field("targetPos", &M::targetPos)
        .op("startChangingPos", &M::startChangingPos)
        .op("startMoving", &M::startMoving)
        .op("stopMoving", &M::stopMoving);
}
