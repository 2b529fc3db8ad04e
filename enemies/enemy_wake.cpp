// The level's activation waking its scripted enemies: the player walking into the activation trigger, or
// the first shot at an enemy, makes every living scripted enemy of the level notice the player.
#include "core/game_controller.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/enemy_take_position_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"

namespace {
// The wake comes in play (the player walks into the level's trigger): its lists have their room from
// the start, and are not shared by a wake inside a wake.
template <class T> struct Scratch {
    std::vector<T*> list;
    bool busy = false;
    Scratch() { list.reserve(128); }
};
Scratch<EnemyBase> gScripted;
Scratch<EnemyController> gOlder;

template <class T> struct Borrowed {
    Scratch<T>& s;
    std::vector<T*> own; // when the scratch is in use
    std::vector<T*>& list;
    explicit Borrowed(Scratch<T>& from) : s(from), list(from.busy ? own : from.list) {
        if (&list == &s.list) s.busy = true;
        list.clear();
    }
    ~Borrowed() {
        if (&list == &s.list) s.busy = false;
    }
};
} // namespace

void wakeScriptedEnemies(engine::SceneObject& level, engine::Ref<engine::SceneObject> player) {
    if (!player && GameController::instance) player = GameController::instance->fpsPlayer;
    if (!player) player = level.engine().findWithTag("Player");

    Borrowed<EnemyBase> scripted(gScripted);
    level.getComponentsInChildren<EnemyBase>(scripted.list);
    for (EnemyBase* e : scripted.list)
        if (!e->isDead) e->sawPlayerInRange(player);

    Borrowed<EnemyController> older(gOlder);
    level.getComponentsInChildren<EnemyController>(older.list);
    for (EnemyController* e : older.list) {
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
