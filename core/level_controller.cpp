/*
 * Turns a level's authored conditions into flags, targets and totals, then measures play against
 * them. onEnable reads the LevelMeta on the same object; after that, reports of kills and bombs
 * raise counters, and a counter that reaches its target latches its task and calls TaskCompleted.
 * Two totals drive the outcome: scenarios (bombs, kills) decide when the mission is judged, tasks
 * decide whether it is won. Each report therefore updates its counters first and calls
 * CheckGameStatus afterwards. The task panel and the popup are fed from the same flags and
 * targets.
 */
#include "core/level_controller.h"

#include "core/game_controller.h"
#include "core/game_kit_hooks.h"
#include "core/level_meta.h"
#include "enemies/enemy_base.h"
#include "missions/player_trigger_controller.h"
#include "platform/engine/saturating.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/input_state.h"
#include "ui/level_task_ui_handler.h"
#include "ui/show_level_tasks_in_ui.h"

#include <glm/geometric.hpp>

void LevelController::onEnable() {
    // The first controller enabled takes the shared slot; later ones do not replace it while it is
    // set.
    if (!instance) instance = this;
    levelMeta = object().getComponent<LevelMeta>();
    // Scheduled by name, so the string has to match the op registered in registerLevelController.
    // The delay lets SetLevelData below fill the flags before they are handed to the panel.
    schedule("SetLeveltaskUI", 1.0);
    SetLevelData();
}

// Bombs and kills each add a scenario and a task; the conditions nested under kills add a task
// only. A level with bombs, kills and head shots ends with totaltask 3 and totalScenerio 2.
void LevelController::SetLevelData() {
    if (!levelMeta) return;
    // Derived afresh each time, so a level object enabled twice does not count its tasks twice.
    totaltask = 0;
    // Only the two totals restart. Progress counters, completion latches and flags raised earlier
    // keep their values.
    totalScenerio = 0;
    const LevelWithConditions& c = levelMeta->levelConditions;
    // A starting weapon is equipment, not a goal, so it changes neither total.
    if (c.isGiveInitialSpecialGun) {
        isGiveInitialGun = true;
        initialGunName = std::string(memberName(levelMeta->initialGun));
        SetInitialGun();
    }
    if (c.isplantBomb) {
        isBombPlant = true;
        totalLevelBombs = c.totalBombCount;
        totaltask += 1;
        totalScenerio += 1;
    }
    // Everything nested here, the hostage rescue included, is ignored when isKillEnemies is off,
    // even if its own flag is set.
    if (c.isKillEnemies) {
        isShootEnemies = true;
        totalScenerio += 1;
        totaltask += 1;
        totalEnemiesCount = c.totalEnemies;
        // The kill conditions only count on a level that asks for kills at all.
        if (c.isKillWithHeadShot) {
            isHeadShotKill = true;
            totaltask += 1;
            headShotCount = c.headShotCount;
        }
        if (c.isKillWithSpecificGun) {
            isSpecialGunKill = true;
            totaltask += 1;
            specialGunName = c.specificGunName;
            specialGunCount = c.specificGunKillCount;
            // The authored name is only for display; kills are matched by the slot that this call
            // derives from gunType.
            SetSpecialGunIndex();
        }
        if (c.isKillWithGrenade) {
            isKillWithGrenade = true;
            totaltask += 1;
            grenadeKillCount = c.grenadeKillEnemyCount;
        }
        // Counted as a task, but the hostage flow ends such a level by itself.
        if (c.isRescueHostages) {
            isRescueHostagesFromFire = true;
            totaltask += 1;
            saveHostagesCount = c.saveHostagesCount;
        }
    }
}

// A gun outside the slot table yields -1, and the field then keeps its previous value, by default
// 1. AK47, for example, gives slot 3.
void LevelController::SetInitialGun() {
    if (!levelMeta) return;
    const int slot = weaponSlotOf(levelMeta->initialGun);
    if (slot >= 0) initialtGunId = slot;
}

// Same lookup for the gun whose kills count. A gunType of none maps to slot 1, so pistol kills
// count for it.
void LevelController::SetSpecialGunIndex() {
    if (!levelMeta) return;
    const int slot = weaponSlotOf(levelMeta->gunType);
    if (slot >= 0) SpecialGunId = slot;
}

// Gives slot 1 unless SetInitialGun has stored another one.
int LevelController::GetGunId() {
    return initialtGunId;
}

// Marks the level as awake and switches the trigger object off before the scripted enemies are
// woken on the player's behalf.
void LevelController::playerEnterInRange(engine::Ref<engine::SceneObject> player) {
    allEnemiesActive = true;
    if (activationTrigger) activationTrigger->setActive(false);
    wakeScriptedEnemies(object(), player);
}

// Starts a kill task for a given group: its size replaces the kill target that SetLevelData took
// from the conditions. Neither totaltask nor totalScenerio changes here.
void LevelController::activateCertainEnemies(
    engine::Ref<engine::SceneObject> player,
    const std::vector<engine::Ref<engine::SceneObject>>& enemiesToActivate) {
    const int count = static_cast<int>(enemiesToActivate.size());
    // In play (the player walks into the trigger).
    const std::string_view tag = player ? std::string_view(player->tag()) : std::string_view();
    // A string_view carries no guaranteed terminator, so the tag is printed with an explicit
    // length.
    engine().log().infof("enemies to activate: %d player :%.*s", count, static_cast<int>(tag.size()),
                         tag.data());
    isShootEnemies = true;
    totalEnemiesCount = count;
    for (const auto& e : enemiesToActivate)
        if (e) e->setActive(true);
}

// The order matters, because one kill can finish several tasks. With 5 kills and 2 head shots
// required, a fifth kill that is also the second head shot brings taskCompleted to 2 before the
// check, and the mission is won. Checking before headShotUpdate would see 1 of 2 and end the game.
void LevelController::EnemyKilled(engine::Ref<engine::SceneObject> enemy, std::string hitAtBodyPartName,
                                  int playerGunName, bool isDieWithGrenade) {
    // Counted even when the level has no kill task; only the task logic below depends on
    // isShootEnemies.
    killedEnemies = engine::addSaturated(killedEnemies, 1);
    if (isShootEnemies) {
        // The latch keeps kills beyond the target from adding a second scenario and task.
        if (killedEnemies >= totalEnemiesCount && !isEnemyTaskComplete) {
            isEnemyTaskComplete = true;
            currentScenerioCount = engine::addSaturated(currentScenerioCount, 1);
            TaskCompleted("TotalEnemies");
        }
        if (isHeadShotKill) headShotUpdate(hitAtBodyPartName, isDieWithGrenade);
        if (isSpecialGunKill) specialGunUpdate(playerGunName);
        // Unlike the two calls above, this one is filtered here, so grenadeUpdate can count
        // unconditionally.
        if (isKillWithGrenade && isDieWithGrenade) grenadeUpdate();
    }
    CheckGameStatus();
    refreshTaskPanel();
    playDeathSound(enemy);
}

// Terrorists and scripted enemies report through this one; their deaths count toward no task.
void LevelController::EnemyKilled(engine::Ref<engine::SceneObject> enemy) {}

// Runs for every kill while the head-shot task is present, and tests the target even if this kill
// did not qualify. A target of 0 is therefore met by the first kill of any sort.
void LevelController::headShotUpdate(const std::string& hitAtBodyPartName, bool byGrenade) {
    // A blast that reached the head zone is no head shot, nor is the knife.
    if (hitAtBodyPartName == "Head" && !byGrenade && !playerHoldsKnife(engine())) {
        KilledByHeadShots = engine::addSaturated(KilledByHeadShots, 1);
        engine().log().info("Killed bt head shot");
    }
    if (HeadShotsTaskComplete() && !isHeadShotTaskCompleted) {
        isHeadShotTaskCompleted = true;
        TaskCompleted("Head");
    }
    refreshTaskPanel();
}

// The argument is a weapon slot despite its name. If the required gun is MP5, SpecialGunId is 2
// and only kills reported with 2 count. As with head shots, a target of 0 is met by the first
// kill.
void LevelController::specialGunUpdate(int playerGunName) {
    if (playerGunName == SpecialGunId) specialGunKilled = engine::addSaturated(specialGunKilled, 1);
    if (SpecialGunTaskComplete() && !isSpeciaGunTaskCompleted) {
        isSpeciaGunTaskCompleted = true;
        TaskCompleted("SpecialGun");
    }
    refreshTaskPanel();
}

// Expects to be called for grenade kills only. Even a target of 0 thus needs one grenade kill
// before the task completes.
void LevelController::grenadeUpdate() {
    killedWithGrenade = engine::addSaturated(killedWithGrenade, 1);
    if (GrenadeTaskComplete() && !isGrenadeTaskCompleted) {
        isGrenadeTaskCompleted = true;
        TaskCompleted("Grenade");
    }
    refreshTaskPanel();
}

// Bombs form a scenario of their own. With totalLevelBombs at 2, the second call completes the
// task; further calls still raise the count, but the latch stops them from completing it again.
void LevelController::UpdateBombPlantedStatus() {
    plantedBombCount = engine::addSaturated(plantedBombCount, 1);
    if (isBombPlant && plantedBombCount >= totalLevelBombs && !isBombTaskCompleted) {
        isBombTaskCompleted = true;
        currentScenerioCount = engine::addSaturated(currentScenerioCount, 1);
        TaskCompleted("Bomb");
    }
    CheckGameStatus();
    refreshTaskPanel();
}

// Judges the mission only once all scenarios are done. With bombs and kills required, finishing
// the kills leaves 1 of 2 and returns here; planting the last bomb then leads to the verdict.
void LevelController::CheckGameStatus() {
    if (currentScenerioCount < totalScenerio) return;
    // Has to stay ahead of the task comparison. A rescue task raises totaltask, but no counter in
    // this class completes it, so the comparison would find a task open and end the game.
    if (activationTrigger) {
        auto* trigger = activationTrigger->getComponent<PlayerTriggerController>();
        if (trigger && trigger->isSpecialTrigger) return; // ended by the hostage flow
    }
    // The scenarios are over, so an unmet side condition loses the mission: 5 of 5 kills with 1 of
    // 2 head shots gives taskCompleted 1 against totaltask 2.
    if (taskCompleted < totaltask) {
        engine().log().info("check the game status");
        if (gc) gc->setGameOver();
        return;
    }
    // A game already marked as over is not turned into a completed mission by a later report.
    if (gc && !gc->isGameover) gc->setMissionCompleted();
}

void LevelController::enablePlantBomb() {
    if (gc) gc->enablePlantBomb();
}

void LevelController::pickupBomb() {
    if (gc) gc->showBombBtn();
}

// Passes only which tasks exist, without targets. It does nothing if the panel has no instance at
// that moment.
void LevelController::SetLeveltaskUI() {
    if (LevelTaskUIHandler::instance)
        LevelTaskUIHandler::instance->SetLevelTaskUI(isBombPlant, isShootEnemies, isHeadShotKill,
                                                     isSpecialGunKill, isKillWithGrenade);
}

void LevelController::SetPopUi() {
    SetTaskPopUpUI();
}

// Passes targets, not progress. The arguments are positional runs of bools and ints, so two
// swapped ones could still compile; note that the rescue flag sits between isSpecialGunKill and
// specialGunCount.
void LevelController::SetTaskPopUpUI() {
    if (ShowLevelTasksInUI::instance)
        ShowLevelTasksInUI::instance->SetTaskUI(isBombPlant, totalLevelBombs, isShootEnemies,
                                                totalEnemiesCount, isHeadShotKill, headShotCount,
                                                isSpecialGunKill, isRescueHostagesFromFire, specialGunCount,
                                                specialGunName, isKillWithGrenade, grenadeKillCount);
}

// Has no guard against repeats. Callers set their own latch first, otherwise one task would count
// twice and taskCompleted could reach totaltask with another task still open.
void LevelController::TaskCompleted(std::string taskName) {
    taskCompleted = engine::addSaturated(taskCompleted, 1);
    if (LevelTaskUIHandler::instance) {
        LevelTaskUIHandler::instance->UpdateTaskUI();
        LevelTaskUIHandler::instance->ShowTaskCompletedAnim(taskName);
    }
}

// Raises the task total but no scenario, so the verdict does not wait for the added task: it must
// be completed before the last scenario ends. A later SetLevelData resets the total and drops the
// addition.
void LevelController::AddATask() {
    totaltask += 1;
}

// The three tests compare with <=, so overshooting the target still counts as complete and a
// target of 0 is complete from the start.
bool LevelController::HeadShotsTaskComplete() {
    return headShotCount <= KilledByHeadShots;
}
bool LevelController::SpecialGunTaskComplete() {
    return specialGunCount <= specialGunKilled;
}
bool LevelController::GrenadeTaskComplete() {
    return grenadeKillCount <= killedWithGrenade;
}

void LevelController::refreshTaskPanel() {
    if (LevelTaskUIHandler::instance) LevelTaskUIHandler::instance->UpdateTaskUI();
}

// Picks a random clip and plays it near the player instead of at the body.
void LevelController::playDeathSound(const engine::Ref<engine::SceneObject>& enemy) {
    // Nothing to play without the controller's clips; an empty list would have no clip to draw.
    if (!gc || gc->deathClips.empty() || !gc->fpsPlayer) return;
    const auto& clips = gc->deathClips;
    const auto& clip =
        clips[static_cast<std::size_t>(engine().random().range(0, static_cast<int>(clips.size())))];
    // The offset runs along z whatever the enemy's direction and is a tenth of the real distance:
    // an enemy 30 units away sounds from 3 units off. Without an enemy the clip plays at the
    // player's position.
    engine::Vec3 at = gc->fpsPlayer->transform().position();
    if (enemy) at.z += glm::distance(at, enemy->transform().position()) * 0.1f;
    audio::Audio::of(engine()).playAt(clip.name, at, 1.0f);
}

// Names are plain strings, so renaming a member in C++ leaves them unchanged, and the scheduled
// SetLeveltaskUI relies on its spelling here. EnemyKilled is overloaded, so each registration
// needs a cast to select one signature.
void registerLevelController() {
    engine::registerType<LevelController>("LevelController")
        .field("startRotationAngles", &LevelController::startRotationAngles)
        .field("enemies", &LevelController::enemies)
        .field("allEnemiesActive", &LevelController::allEnemiesActive)
        .field("missionDetails", &LevelController::missionDetails)
        .field("gc", &LevelController::gc)
        .field("activationTrigger", &LevelController::activationTrigger)
        .field("hintText", &LevelController::hintText)
        .field("plantedBomb", &LevelController::plantedBomb)
        .field("bombParticles", &LevelController::bombParticles)
        .field("isSaperatelyTriggered", &LevelController::isSaperatelyTriggered)
        .field("playerPoints", &LevelController::playerPoints)
        .field("playerIndexWise", &LevelController::playerIndexWise)
        .field("currentPointIndex", &LevelController::currentPointIndex)
        .field("currentPointPlayers", &LevelController::currentPointPlayers)
        .field("inputController", &LevelController::inputController)
        .field("playerStartingPosition", &LevelController::playerStartingPosition)
        .field("levelMeta", &LevelController::levelMeta)
        .field("isGiveInitialGun", &LevelController::isGiveInitialGun)
        .field("initialGunName", &LevelController::initialGunName)
        .field("initialtGunId", &LevelController::initialtGunId)
        .field("isBombPlant", &LevelController::isBombPlant)
        .field("totalLevelBombs", &LevelController::totalLevelBombs)
        .field("plantedBombCount", &LevelController::plantedBombCount)
        .field("isShootEnemies", &LevelController::isShootEnemies)
        .field("totalEnemiesCount", &LevelController::totalEnemiesCount)
        .field("killedEnemies", &LevelController::killedEnemies)
        .field("isHeadShotKill", &LevelController::isHeadShotKill)
        .field("headShotCount", &LevelController::headShotCount)
        .field("KilledByHeadShots", &LevelController::KilledByHeadShots)
        .field("isSpecialGunKill", &LevelController::isSpecialGunKill)
        .field("specialGunName", &LevelController::specialGunName)
        .field("specialGunCount", &LevelController::specialGunCount)
        .field("specialGunKilled", &LevelController::specialGunKilled)
        .field("SpecialGunId", &LevelController::SpecialGunId)
        .field("grenadeKillCount", &LevelController::grenadeKillCount)
        .field("isKillWithGrenade", &LevelController::isKillWithGrenade)
        .field("killedWithGrenade", &LevelController::killedWithGrenade)
        .field("taskCompleted", &LevelController::taskCompleted)
        .field("totaltask", &LevelController::totaltask)
        .field("totalScenerio", &LevelController::totalScenerio)
        .field("currentScenerioCount", &LevelController::currentScenerioCount)
        .field("saveHostagesCount", &LevelController::saveHostagesCount)
        .field("isRescueHostagesFromFire", &LevelController::isRescueHostagesFromFire)
        .field("RescuedHostagesCount", &LevelController::RescuedHostagesCount)
        .field("isBombTaskCompleted", &LevelController::isBombTaskCompleted)
        .field("isEnemyTaskComplete", &LevelController::isEnemyTaskComplete)
        .field("isHeadShotTaskCompleted", &LevelController::isHeadShotTaskCompleted)
        .field("isSpeciaGunTaskCompleted", &LevelController::isSpeciaGunTaskCompleted)
        .field("isGrenadeTaskCompleted", &LevelController::isGrenadeTaskCompleted)
        .op("SetLevelData", &LevelController::SetLevelData)
        .op("SetInitialGun", &LevelController::SetInitialGun)
        .op("SetSpecialGunIndex", &LevelController::SetSpecialGunIndex)
        .op("GetGunId", &LevelController::GetGunId)
        .op("playerEnterInRange", &LevelController::playerEnterInRange)
        .op("activateCertainEnemies", &LevelController::activateCertainEnemies)
        .op("EnemyKilled",
            static_cast<void (LevelController::*)(engine::Ref<engine::SceneObject>, std::string, int, bool)>(
                &LevelController::EnemyKilled))
        .op("EnemyKilled", static_cast<void (LevelController::*)(engine::Ref<engine::SceneObject>)>(
                               &LevelController::EnemyKilled))
        .op("UpdateBombPlantedStatus", &LevelController::UpdateBombPlantedStatus)
        .op("CheckGameStatus", &LevelController::CheckGameStatus)
        .op("enablePlantBomb", &LevelController::enablePlantBomb)
        .op("pickupBomb", &LevelController::pickupBomb)
        .op("SetLeveltaskUI", &LevelController::SetLeveltaskUI)
        .op("SetPopUi", &LevelController::SetPopUi)
        .op("SetTaskPopUpUI", &LevelController::SetTaskPopUpUI)
        .op("TaskCompleted", &LevelController::TaskCompleted)
        .op("AddATask", &LevelController::AddATask)
        .op("HeadShotsTaskComplete", &LevelController::HeadShotsTaskComplete)
        .op("SpecialGunTaskComplete", &LevelController::SpecialGunTaskComplete)
        .op("GrenadeTaskComplete", &LevelController::GrenadeTaskComplete);
}
