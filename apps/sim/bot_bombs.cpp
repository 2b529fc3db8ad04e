// The autoplay bot on bomb levels: the bomb picked up, the plant button pressed inside the bomb zone or
// the bomb taken in hands at a bomb spot and the plant button held until it is armed, then a run back
// to the level's start until the blast. Still only the finger and the stick.
#include <algorithm>

#include <glm/geometric.hpp>

#include "apps/sim/bot.h"
#include "core/game_controller.h"
#include "core/level_controller.h"
#include "missions/bomb_props.h"
#include "missions/player_trigger_controller.h"
#include "missions/timer_controller.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/button.h"
#include "ui/ui_controller.h"

namespace bot {

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr float kSafeDistance = 24.0f; // beyond the blast's 20 m, with room for the last steps

bool visible(const engine::Ref<SceneObject>& o) {
    return o && o->activeInHierarchy();
}

bool pressable(const engine::Ref<SceneObject>& o) {
    if (!visible(o)) return false;
    auto* b = o->getComponent<ui::Button>();
    return b && b->interactable;
}

} // namespace

bool Bot::bombCountdownRunning(const UIController& ui) const {
    if (!visible(ui.timerObj)) return false;
    const auto* timer = ui.timerObj->getComponent<TimerController>();
    return timer && timer->detonateBomb && !timer->isCalculateTime;
}

bool Bot::holdBombInHands(const UIController& ui) {
    if (!visible(ui.bombHUD)) {
        if (holding(buttons_.plant)) letGo(buttons_.plant);
        return false;
    }
    setStick(Vec2(0, 0));
    liftFinger();
    // Held while the spot still waits for its bomb; the plant switches the spot off once armed.
    if (visible(ui.bombTrigger) && buttons_.plant) {
        if (!holding(buttons_.plant)) press(buttons_.plant, true);
    } else if (holding(buttons_.plant)) {
        letGo(buttons_.plant);
    }
    return true;
}

bool Bot::bombWork(Vec3 position, float yaw, Vec3 forward, const LookModel& model) {
    GameController& gc = *GameController::instance;
    LevelController* level = gc.level.get();
    UIController* ui = gc.ui.get();
    if (!level || !ui || !gc.levelObj || level->plantedBomb.empty()) return false;
    const uint64_t frame = engine_.time().frameCount;
    const Vec3 feet = position - Vec3(0, 1.0f, 0);
    auto walkTo = [&](Vec3 goal) {
        letGo(buttons_.fire);
        target_.reset();
        goal.y = feet.y;
        walkRoute(position, yaw, forward, model, goal);
        lastAction_ = "bomb: walking";
    };

    if (bombCountdownRunning(*ui)) {
        float nearest = 1e9f;
        for (const auto& b : level->plantedBomb)
            if (b) nearest = std::min(nearest, glm::length(b->transform().position() - position));
        if (nearest < kSafeDistance && level->playerStartingPosition) {
            walkTo(level->playerStartingPosition->transform().position());
            lastAction_ = "bomb: getting clear";
        } else {
            setStick(Vec2(0, 0));
            pendingNext_ = drag(Vec2(0, 0), model);
        }
        return true;
    }
    if (level->plantedBombCount > 0) return false; // blown: what is left is the fight
    // Kills first when the mission counts them; a mission of the bomb alone goes straight for it.
    if (level->isShootEnemies && !level->isEnemyTaskComplete) return false;

    bombProps_.clear();
    gc.levelObj->getComponentsInChildren<BombCollisionController>(bombProps_);
    for (BombCollisionController* pickup : bombProps_) {
        walkTo(pickup->transform().position());
        return true;
    }
    if (visible(ui->bombBtn)) {
        if (pressable(ui->bombBtn)) {
            setStick(Vec2(0, 0));
            if (frame >= nextPressFrame_) {
                press(ui->bombBtn, false);
                nextPressFrame_ = frame + 20;
            }
            return true;
        }
        zones_.clear();
        gc.levelObj->getComponentsInChildren<PlayerTriggerController>(zones_);
        for (PlayerTriggerController* zone : zones_)
            if (zone->isPlantBombLevel) {
                walkTo(zone->transform().position());
                return true;
            }
        return false;
    }
    if (pressable(ui->newBombButton)) {
        setStick(Vec2(0, 0));
        if (frame >= nextPressFrame_) {
            press(ui->newBombButton, false);
            nextPressFrame_ = frame + 60;
        }
        return true;
    }
    spots_.clear();
    gc.levelObj->getComponentsInChildren<TriggerObjectBehaviour>(spots_);
    for (TriggerObjectBehaviour* spot : spots_) {
        walkTo(spot->transform().position());
        return true;
    }
    return false;
}

} // namespace bot
