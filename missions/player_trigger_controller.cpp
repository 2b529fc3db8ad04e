/*
 * Passes the player's entry into a trigger zone on to the level that owns the zone. The level
 * components are looked up on the trigger's parent object at each event, so the trigger must be a
 * direct child of the level; without them the event does nothing. The flags set on the trigger
 * choose which level action runs.
 */
#include "missions/player_trigger_controller.h"

#include "core/game_controller.h"
#include "core/level_controller.h"
#include "missions/hostage_level_controller.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"

namespace {
LevelController* parentLevel(engine::SceneObject& self) {
    return self.parent() ? self.parent()->getComponent<LevelController>() : nullptr;
}
} // namespace

void PlayerTriggerController::onTriggerEnter(physics::Collider& other) {
    // A deactivated trigger must not fire again, even if an event for it is still on its way.
    if (!isActiveAndEnabled()) return;
    engine::SceneObject& player = other.object();
    if (!player.compareTag("Player")) return;
    engine::SceneObject* parent = object().parent();
    LevelController* level = parentLevel(object());
    // The order of the tests is the priority: a trigger with both isHostageLevel and
    // isSpecialTrigger set throws the bottle and wakes no enemies from here.
    if (isHostageLevel) {
        if (auto* hostages = parent ? parent->getComponent<HostageLevelController>() : nullptr)
            hostages->fireMolotove();
    } else if (isPlantBombLevel) {
        if (level) level->enablePlantBomb();
    } else if (isSpecialTrigger && level && level->isRescueHostagesFromFire) {
        level->activateCertainEnemies(&player, enemiesToActivate);
    } else if (level) {
        // Also taken by a special trigger whose level does not have isRescueHostagesFromFire set.
        level->playerEnterInRange(&player);
    }
}

void PlayerTriggerController::onTriggerExit(physics::Collider& other) {
    if (!isPlantBombLevel) return;
    LevelController* level = parentLevel(object());
    if (level && level->gc) level->gc->showBombBtn();
}

void registerPlayerTriggerController() {
    engine::registerType<PlayerTriggerController>("PlayerTriggerController")
        .field("isHostageLevel", &PlayerTriggerController::isHostageLevel)
        .field("isPlantBombLevel", &PlayerTriggerController::isPlantBombLevel)
        .field("isSpecialTrigger", &PlayerTriggerController::isSpecialTrigger)
        .field("enemiesToActivate", &PlayerTriggerController::enemiesToActivate);
}
