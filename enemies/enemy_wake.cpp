// The level's activation waking its scripted enemies: the player walking into the activation trigger, or
// the first shot at an enemy, makes every living scripted enemy of the level notice the player.
#include "core/game_controller.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/enemy_take_position_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

void wakeScriptedEnemies(engine::SceneObject& level, engine::Ref<engine::SceneObject> player) {
    if (!player && GameController::instance) player = GameController::instance->fpsPlayer;
    if (!player) player = level.engine().findWithTag("Player");

    // Once per level activation: fresh lists are fine.
    std::vector<EnemyBase*> scripted;
    level.getComponentsInChildren<EnemyBase>(scripted);
    for (EnemyBase* e : scripted)
        if (!e->isDead) e->sawPlayerInRange(player);

    std::vector<EnemyController*> older;
    level.getComponentsInChildren<EnemyController>(older);
    for (EnemyController* e : older) {
        if (e->isDead) continue;
        e->sawPlayerInRange(player);
        // One that takes a position walks there (or, without a spot, only takes up the walk).
        if (auto* spot = e->object().getComponent<EnemyTakePositionController>()) {
            spot->stopAllRoutines();
            if (spot->positionToTake)
                spot->startRoutine(spot->moveToTargetPosition(), "moveToTargetPosition");
            else
                spot->startRoutine(spot->startMovingEnemy(), "startMovingEnemy");
        }
    }
}
