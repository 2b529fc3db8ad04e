// EnemyController: set-up, facing, noticing, the fire and move cycle, the shot, damage, death and the
// flash-bang of the older scripted enemy.
#include "enemies/enemy_controller.h"

#include <cmath>
#include <string>

#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "enemies/enemy_movement_controller.h"
#include "enemies/enemy_running_controller.h"
#include "enemies/scripted_enemy_parts.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/positional_sound.h"
#include "platform/physics/collider.h"

// ---------------------------------------------------------------- set-up and frame

void EnemyController::start() {
    // Looked up once here. The methods below test it before calling it, so an enemy without an
    // animator still turns, fires and dies.
    animator = object().getComponent<anim::Animator>();
    if (animator) animator->play("IdleUnAware", 0, engine().random().value());
    if (hasRagdoll) disableColliders();
}

void EnemyController::update() {
    // During a run EnemyRunningController sets the rotation, so turning toward the target waits
    // until stopRunningAndAim clears isRunning.
    if (target && !isRunning) {
        scripted::turnToward(transform(), target->transform().position(), isAboveGround,
                             engine().time().dt());
    } else if (!enemyRunning && enemyMovement) {
        // With no target the walk is switched off again every frame, so a startMoving call has no
        // lasting effect until sawPlayerInRange or removeFlash has set one.
        enemyMovement->canMove = false;
    }
}

void EnemyController::setAim(bool on) {
    if (animator) animator->setBool("aimPlayer", on);
}

// Prefers the game controller of the enemy's own level and falls back to the global instance. With
// neither, the reference is empty: removeFlash then leaves the enemy without a target, and
// fireAtPlayer returns at once.
engine::Ref<engine::SceneObject> EnemyController::player() const {
    if (levelController && levelController->gc) return levelController->gc->fpsPlayer;
    if (GameController::instance) return GameController::instance->fpsPlayer;
    return {};
}

// ---------------------------------------------------------------- noticing, firing, moving

void EnemyController::sawPlayerInRange(engine::Ref<engine::SceneObject> player) {
    // A blinded enemy ignores sightings. It needs no new one afterwards, because removeFlash
    // fetches the player itself.
    if (isFlashed || isDead) return;
    target = player;
    setAim(true);
    // The order of the tests decides the behaviour: a usable movement component wins over a route,
    // and cantMove rules out only the walking. An enemy with both components and cantMove set
    // therefore runs its route.
    if (enemyMovement && !cantMove) {
        // A second sighting restarts the delayed walk instead of leaving two routines waiting to
        // start it.
        enemyMovement->stopRoutine("startChangingPos");
        enemyMovement->startRoutine(enemyMovement->startChangingPos(), "startChangingPos");
        // The walk begins after startWait, 0.5 s by default, so the enemy walks for about 1 to 1.5
        // s before it first stops to fire.
        schedule("stopAndFire", engine().random().range(1.5f, 2.0f));
    } else if (!enemyRunning) {
        startFiringAfterLocking();
    } else {
        enemyRunning->moveToNextPoint();
        isRunning = true;
    }
}

void EnemyController::startFiringAfterLocking() {
    // Called again (a spot taken after firing on the way), it keeps one rate of fire.
    cancelScheduled("fireAtPlayer");
    // The first delay equals the period: with fireSpeed at 1 the shots come 1, 2 and 3 s after the
    // call, none at once.
    scheduleRepeating("fireAtPlayer", fireSpeed, fireSpeed);
}

// One half of the fire and move cycle. This and startMovingAgain schedule each other, so the cycle
// goes on until a cancelScheduled call without a name, at death or a flash-bang, removes the
// pending step.
void EnemyController::stopAndFire() {
    if (enemyMovement) enemyMovement->stopMoving();
    cancelScheduled("fireAtPlayer");
    // The first shot comes soon after the stop, the others at the normal rate. With fireSpeed at 1
    // and a burst of 1.4 s, shots fall at 0.3 and 1.3 s; a burst of 1.2 s has only the first.
    scheduleRepeating("fireAtPlayer", 0.3, fireSpeed);
    schedule("startMovingAgain", engine().random().range(fireDurationMin, fireDurationMax));
}

void EnemyController::startMovingAgain() {
    // Cancelled by name before the walk starts, so no shot falls while it moves; stopAndFire sets
    // the timer up again.
    cancelScheduled("fireAtPlayer");
    if (enemyMovement) enemyMovement->startMoving();
    schedule("stopAndFire", engine().random().range(moveDurationMin, moveDurationMax));
}

// EnemyRunningController calls this on arrival. Clearing isRunning lets update turn the enemy
// toward its target again.
void EnemyController::stopRunningAndAim() {
    if (animator) animator->setBool("Run", false);
    isRunning = false;
}

void EnemyController::fireAtPlayer() {
    // The target is empty while the enemy is blinded, and a timer may still call this then.
    if (!target || isDead) return;
    // Either point may be unset; the ray then starts at the enemy's own position.
    const engine::SceneObject* from = isAboveGround ? centerPoint.get() : bulletPoint.get();
    const engine::Vec3 origin = from ? from->transform().position() : transform().position();
    engine::SceneObject* struck = scripted::castShot(*this, origin, scripted::shotMask(enemyShootLayerMask));
    // A ray that strikes nothing gives no sound, flash or animation.
    if (!struck) return;
    const bool onPlayer = struck->compareTag("Player");
    if (onPlayer) scripted::hurtPlayer(*struck, bulletDamage, &object());
    // Aiming from its centre, any hit shows the shot; otherwise only a hit on the player does.
    if (!onPlayer && !(isAboveGround && centerPoint)) return;
    if (fireSound) kit::playSoundAt(engine(), fireSound, target->transform().position());
    scripted::showMuzzleFlash(bulletPoint);
    if (animator) animator->setTrigger("Fire");
}

// ---------------------------------------------------------------- damage and death

void EnemyController::stopMovement() {
    // Clearing canMove is not enough: a startChangingPos routine still in its wait would call
    // startMoving afterwards and set the enemy walking again, so its routines and timers are
    // stopped as well.
    if (enemyMovement) {
        enemyMovement->stopMoving();
        enemyMovement->cancelScheduled();
        enemyMovement->stopAllRoutines();
    }
}

void EnemyController::takeHit(int hitStrength, engine::Ref<engine::SceneObject> hitObject,
                              engine::Vec3 direction) {
    // Hits on a corpse end here, so further bullets do not report the same kill again. With 100 HP
    // and hits of 40 the health goes 60, 20, -20, and the third hit kills.
    if (isDead) return;
    HP -= hitStrength;
    if (HP <= 0) dieEnemy(hitObject, direction);
}

void EnemyController::dieEnemy(engine::Ref<engine::SceneObject> hitObject, engine::Vec3 direction) {
    stopMovement();
    isDead = true;
    // Without a name this removes every timer of the enemy, including a removeFlash left from a
    // flash-bang, which would raise its aim and start the fire and move cycle on a corpse.
    cancelScheduled();
    stopAllRoutines();
    if (enemyRunning) enemyRunning->stopAllRoutines();
    if (!hasRagdoll) {
        // The animated death needs only a trigger; the ragdoll takes the struck object and the
        // direction of the shot as well.
        if (animator) animator->setTrigger("dieByBullet");
    } else {
        scripted::becomeRagdoll(object(), animator.get(), hitObject, direction);
    }
    if (levelController) levelController->EnemyKilled(&object());
    disableColliders();
}

void EnemyController::disableColliders() {
    scripted::setColliders(colliders, false);
}

void EnemyController::hitByGrenade(float damage, engine::Vec3 grenadePosition) {
    // The loss of health follows from the distance to the grenade, and std::abs drops the sign so
    // that the call below subtracts it.
    const int value = scripted::grenadeValue(glm::distance(transform().position(), grenadePosition));
    engine().log().info(std::to_string(value));
    decreadeHPByGrenade(std::abs(value));
}

// Takes the same steps as a death by bullet, but plays one of two grenade animations even when
// hasRagdoll is set.
void EnemyController::decreadeHPByGrenade(int damage) {
    if (isDead) return;
    HP -= damage;
    if (HP > 0) return;
    stopMovement();
    isDead = true;
    // A grenade death leaves exactly 0, where a bullet may leave a negative value.
    HP = 0;
    cancelScheduled();
    stopAllRoutines();
    if (enemyRunning) enemyRunning->stopAllRoutines();
    // Root motion lets the death animation itself move the body.
    if (animator) animator->applyRootMotion = true;
    disableColliders();
    if (animator)
        animator->setTrigger(engine().random().range(0, 2) == 0 ? "dieByGrenade1" : "dieByGrenade2");
    if (levelController) levelController->EnemyKilled(&object());
    // With no target, update stops turning the body toward the player.
    target.reset();
}

// ---------------------------------------------------------------- flash-bang

void EnemyController::hitByFlash(engine::Vec3 flashPosition) {
    if (isDead) return; // a corpse is not blinded: its recovery would have it fire again
    engine().log().info("Hit by flash");
    // Set at once, before the delayed reaction, so that a sighting in between cannot give the
    // enemy its target back.
    isFlashed = true;
    stopMovement();
    // Its own fire and move timers stop too, or the cycle would go on firing blind.
    cancelScheduled();
    target.reset();
    // The timers of an earlier flash-bang are gone by now, so a second one counts its blindness
    // from the start.
    flashDuration = scripted::flashSeconds(glm::distance(transform().position(), flashPosition),
                                           Globals::currentLevelNumber);
    float delay = engine().random().range(0.0f, 1.5f);
    if (delay >= 1.5f) delay = 0.0f; // drawn from [0, 1.5)
    // Firing and moving have already stopped; only the visible reaction waits. If the delay is 1.2
    // s and flashDuration 1.0 s, removeFlash comes first and cancels this call, so the reaction is
    // left out.
    schedule("flashEnemy", delay);
    schedule("removeFlash", flashDuration);
}

void EnemyController::flashEnemy() {
    engine().log().info("EnemyFlashed");
    if (levelController && levelController->gc) levelController->gc->showFlashEffect();
    target.reset();
    cancelScheduled("fireAtPlayer");
    setAim(false);
    if (animator) animator->setTrigger("flashed");
}

void EnemyController::removeFlash() {
    isFlashed = false;
    setAim(true);
    // This must come before the calls below, since it would also remove the timers they set.
    cancelScheduled();
    // Taken directly, without waiting for a new sighting; both fireAtPlayer and the walk in update
    // depend on it.
    target = player();
    if (cantMove)
        startFiringAfterLocking();
    else
        startMovingAgain();
}

// ---------------------------------------------------------------- registration

void registerEnemyController() {
    using E = EnemyController;
    // The timers above give their methods as strings that match the operation names here, so
    // renaming a scheduled method means changing both places.
    engine::registerType<E>("EnemyController")
        .field("HP", &E::HP)
        .field("target", &E::target)
        .field("isDead", &E::isDead)
        .field("levelController", &E::levelController)
        .field("animator", &E::animator)
        .field("fireSpeed", &E::fireSpeed)
        .field("bulletDamage", &E::bulletDamage)
        .field("enemyShootLayerMask", &E::enemyShootLayerMask)
        .field("bulletPoint", &E::bulletPoint)
        .field("fireSound", &E::fireSound)
        .field("colliders", &E::colliders)
        .field("flashDuration", &E::flashDuration)
        .field("isFlashed", &E::isFlashed)
        .field("fireDurationMin", &E::fireDurationMin)
        .field("fireDurationMax", &E::fireDurationMax)
        .field("moveDurationMin", &E::moveDurationMin)
        .field("moveDurationMax", &E::moveDurationMax)
        .field("enemyMovement", &E::enemyMovement)
        .field("cantMove", &E::cantMove)
        .field("isAboveGround", &E::isAboveGround)
        .field("centerPoint", &E::centerPoint)
        .field("hasRagdoll", &E::hasRagdoll)
        .field("enemyRunning", &E::enemyRunning)
        .field("isRunning", &E::isRunning)
        .op("sawPlayerInRange", &E::sawPlayerInRange)
        .op("startFiringAfterLocking", &E::startFiringAfterLocking)
        .op("stopAndFire", &E::stopAndFire)
        .op("startMovingAgain", &E::startMovingAgain)
        .op("stopRunningAndAim", &E::stopRunningAndAim)
        .op("fireAtPlayer", &E::fireAtPlayer)
        .op("takeHit", &E::takeHit)
        .op("dieEnemy", &E::dieEnemy)
        .op("hitByGrenade", &E::hitByGrenade)
        .op("decreadeHPByGrenade", &E::decreadeHPByGrenade)
        .op("hitByFlash", &E::hitByFlash)
        .op("flashEnemy", &E::flashEnemy)
        .op("removeFlash", &E::removeFlash)
        .op("disableColliders", &E::disableColliders);
}
