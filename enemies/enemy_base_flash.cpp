// EnemyBase: blinded by a flash-bang, and back on its feet afterwards.
#include <glm/geometric.hpp>

#include "core/game_controller.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_behaviour.h"
#include "enemies/scripted_enemy_parts.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"

// Stops the behaviour at once and leaves the rest to two timers. flashEnemy reacts within half a
// second and removeFlash ends the blinding; since that lasts at least 2 s, the reaction comes
// before the recovery.
void EnemyBase::hitByFlash(engine::Vec3 flashPosition) {
    // A corpse is not blinded: its recovery would have it fire again.
    if (isDead) return;
    engine().log().info("Hit by flash");
    isFlashed = true;
    if (EnemyBehaviour* b = behaviour()) b->flashedEnemy();
    flashDuration = scripted::flashSeconds(glm::distance(transform().position(), flashPosition),
                                           Globals::currentLevelNumber);
    schedule("flashEnemy", engine().random().range(0.0f, 0.5f));
    schedule("removeFlash", flashDuration);
}

void EnemyBase::flashEnemy() {
    if (levelController && levelController->gc) levelController->gc->showFlashEffect();
    giveRandomRotation();
    setAim(false);
    if (animator) animator->setTrigger("flashed");
}

// Picks a point up to 100 units from the world origin on each axis and faces it. From (10, 0, 0) a
// pick of x 40, z 30 gives the direction (30, 0, 30).
void EnemyBase::giveRandomRotation() {
    const int x = engine().random().range(-100, 100);
    const int z = engine().random().range(-100, 100);
    engine::Vec3 d =
        engine::Vec3(static_cast<float>(x), 0.0f, static_cast<float>(z)) - transform().position();
    d.y = 0.0f;
    if (glm::dot(d, d) < 1e-10f) return;
    transform().setRotation(engine::lookRotation(d));
}

void EnemyBase::removeFlash() {
    isFlashed = false;
    setAim(true);
    // Clears timers left by an overlapping flash-bang, which would blind or recover the enemy a
    // second time.
    cancelScheduled();
    // An enemy that had not noticed the player before gets its target here, so it comes out of the
    // flash fighting.
    if (levelController && levelController->gc)
        target = levelController->gc->fpsPlayer;
    else if (GameController::instance)
        target = GameController::instance->fpsPlayer;
    if (EnemyBehaviour* b = behaviour()) b->recoverFromFlash();
}
