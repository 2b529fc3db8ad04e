/*
 * Moves the soldier along a line between two ends and switches its walk animation to match.
 * Activation starts a cycle of two timed halves: startStrafing turns movement on and books
 * stopStraffing, which turns it off, starts the Fire timer and books startStrafing again. update()
 * moves it only while canMove is set, so death and a flash halt it by clearing that flag.
 */
#include "enemies/enemy_strafer.h"

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/transform.h"

void EnemyStrafer::onEnable() {
    EnemyBehaviour::onEnable();
    // Enabling takes the present position as the near end, so placing it elsewhere before enabling
    // shifts that end of the line.
    initialPos = transform().position();
    targetPos = maxMoveToPos;
}

void EnemyStrafer::update() {
    EnemyBehaviour::update();
    if (!canMove) return;
    transform().setPosition(
        engine::moveTowards(transform().position(), targetPos, strafeSpeed * engine().time().dt()));
    // Turning 0.2 short of the end keeps it from having to land exactly on the point.
    if (glm::distance(transform().position(), targetPos) >= kTurnDistance) return;
    // Exact comparison works because targetPos is copied from one of the two ends, not computed.
    targetPos = targetPos == maxMoveToPos ? initialPos : maxMoveToPos;
    setWalk(isMoveRight, false);
    isMoveRight = !isMoveRight;
    setWalk(isMoveRight, true);
}

void EnemyStrafer::activateEnemy() {
    canLookAtPlayer = true;
    schedule("startStrafing", startWait);
}

void EnemyStrafer::startStrafing() {
    // Firing must stop before the walk begins, or the pending Fire timer would go off in
    // mid-strafe.
    cancelScheduled("Fire");
    canMove = true;
    setWalk(isMoveRight, true);
    schedule("stopStraffing", engine().random().range(strafIntervalMin, strafIntervalMax));
}

void EnemyStrafer::stopStraffing() {
    canMove = false;
    // Both flags are cleared, so it need not know which walk was showing.
    setWalk(true, false);
    setWalk(false, false);
    schedule("Fire", fireSpeed());
    schedule("startStrafing", engine().random().range(fireIntervalMin, fireIntervalMax));
}

void EnemyStrafer::deadAction() {
    EnemyBehaviour::deadAction();
    canMove = false;
}

void EnemyStrafer::flashedEnemy() {
    EnemyBehaviour::flashedEnemy();
    // Blinded, it stops where it is; after the flash it stands and fires.
    canMove = false;
    setWalk(true, false);
    setWalk(false, false);
}

void EnemyStrafer::recoverFromFlash() {
    EnemyBehaviour::recoverFromFlash();
    engine().log().info("REcovered");
}

void EnemyStrafer::setWalk(bool right, bool on) {
    setBool(right ? "walkRightWhileAiming" : "walkLeftWhileAiming", on);
}

void registerEnemyStrafer() {
    using S = EnemyStrafer;
    registerEnemyBehaviour<S>("EnemyStrafer")
        .field("strafeSpeed", &S::strafeSpeed)
        .field("fireIntervalMin", &S::fireIntervalMin)
        .field("fireIntervalMax", &S::fireIntervalMax)
        .field("strafIntervalMin", &S::strafIntervalMin)
        .field("strafIntervalMax", &S::strafIntervalMax)
        .field("initialPos", &S::initialPos)
        .field("maxMoveToPos", &S::maxMoveToPos)
        .field("isMoveRight", &S::isMoveRight)
        .field("startWait", &S::startWait)
        .field("targetPos", &S::targetPos)
        .field("canMove", &S::canMove)
        .op("startStrafing", &S::startStrafing)
        .op("stopStraffing", &S::stopStraffing);
}
