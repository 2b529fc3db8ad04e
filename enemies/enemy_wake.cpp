// The level's activation waking its scripted enemies: the player walking into the activation trigger, or
// the first shot at an enemy, makes every living scripted enemy of the level notice the player.
#include "core/game_controller.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/enemy_take_position_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace {
// The wake comes in play (the player walks into the level's trigger): its lists keep their room. A
// soldier told here aims and schedules, and never wakes a level, so one pair of lists serves.
template <class T> std::vector<T*> withRoom(std::size_t n) {
    std::vector<T*> v;
    v.reserve(n);
    return v;
}
std::vector<EnemyBase*> gScripted = withRoom<EnemyBase>(128);
std::vector<EnemyController*> gOlder = withRoom<EnemyController>(128);
} // namespace

void wakeScriptedEnemies(engine::SceneObject& level, engine::Ref<engine::SceneObject> player) {
    if (!player && GameController::instance) player = GameController::instance->fpsPlayer;
    if (!player) player = level.engine().findWithTag("Player");

    gScripted.clear();
    level.getComponentsInChildren<EnemyBase>(gScripted);
    for (EnemyBase* e : gScripted)
        if (!e->isDead) e->sawPlayerInRange(player);

    gOlder.clear();
    level.getComponentsInChildren<EnemyController>(gOlder);
    for (EnemyController* e : gOlder) {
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
