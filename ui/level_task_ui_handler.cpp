// LevelTaskUIHandler: the rows of the in-play task panel, their counters and the completion flourish.
#include "ui/level_task_ui_handler.h"

#include "core/level_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect.h"
#include "ui/hud_format.h"
#include "ui/hud_widgets.h"
#include "ui/ui_element_animation_controller.h"

using hud::setShown;

namespace {

// Puts the level's tasks on screen as rows, copies the level controller's counters into them and
// plays a finished task out. SetLevelTaskUI picks the visible rows and then runs UpdateTaskUI,
// which refreshes the counters and ends in stackRows, so the layout follows whatever is active at
// that moment. A completion runs beside this as a routine: ShowTaskCompletedAnim starts
// TaskCompleted, which waits, enables the flourish, waits again, hides the row and restacks. The
// counter updates share levelController and fetch it again when it is missing.
constexpr double kFlourishDelay = 0.5; // seconds from the completion to the row's flourish
constexpr double kRowLeaves = 1.5;     // seconds from the flourish to the row leaving the panel
constexpr float kRowGap = 8.0f;        // reference pixels between stacked rows

// A row whose label is unset is skipped, so a panel can be built without some of the texts. The
// text is handed over to be written in place.
void showRatio(const engine::Ref<ui::Text>& label, int32_t done, int32_t required) {
    if (label) hud::assignRatio(label->text, done, required);
}

void enable(const engine::Ref<UIElementAnimationController>& anim) {
    if (anim) anim->setEnabled(true);
}

} // namespace

// A panel enabled while another one is registered leaves that one in place.
void LevelTaskUIHandler::onEnable() {
    if (!instance) instance = this;
}

void LevelTaskUIHandler::start() {
    audio::preload(achievementSound);
    levelController = LevelController::instance;
}

// The caller writes nothing in the call that finds the reference missing, even if the instance is
// there by then; its next call goes through.
bool LevelTaskUIHandler::haveLevel() {
    if (levelController) return true;
    levelController = LevelController::instance;
    return false;
}

// The flags are taken as given and not compared with the level's own. The rescue row has no flag
// here, UpdateTaskUI handles it.
void LevelTaskUIHandler::SetLevelTaskUI(bool isBombPlant, bool isTotalEnemies, bool isHeadShot,
                                        bool isSpecialGun, bool isGrenade) {
    setShown(bombPlantUiObj, isBombPlant);
    setShown(totalEnemiesUiObj, isTotalEnemies);
    setShown(headShotsUiObj, isHeadShot);
    setShown(specialGunObj, isSpecialGun);
    setShown(grenadeUiOBj, isGrenade);
    // Comes after the rows are switched, because the stacking at its end measures only active
    // rows.
    UpdateTaskUI();
}

// The bomb update goes first and can restore a missing levelController, so the other counters can
// already be filled in the same pass. The five counted rows are not shown again here, so a
// completed row stays away until SetLevelTaskUI is called.
void LevelTaskUIHandler::UpdateTaskUI() {
    UpdatePlantBombUI();
    UpdateTotalEnemiesUI();
    UpdateHeadShotUI();
    UpdateSpecialGunUI();
    UpdateGrenadeUI();
    // Shown here, never hidden: the rescue stays a task until the mission ends.
    if (levelController && levelController->isRescueHostagesFromFire) setShown(saveHostagesObj, true);
    stackRows();
}

// Unlike the other updates it does not use haveLevel: a missing controller and a level without
// bombs both end in the re-take below.
void LevelTaskUIHandler::UpdatePlantBombUI() {
    if (levelController && levelController->isBombPlant) {
        showRatio(bombPlantText, levelController->plantedBombCount, levelController->totalLevelBombs);
        return;
    }
    // On a level without bombs this runs at each update, which keeps the reference on the current
    // instance. No text is written on this path.
    levelController = LevelController::instance;
}

void LevelTaskUIHandler::UpdateTotalEnemiesUI() {
    if (!haveLevel()) return;
    if (levelController->isShootEnemies)
        showRatio(totalEnemiesText, levelController->killedEnemies, levelController->totalEnemiesCount);
}

void LevelTaskUIHandler::UpdateHeadShotUI() {
    if (!haveLevel()) return;
    if (levelController->isHeadShotKill)
        showRatio(headShotText, levelController->KilledByHeadShots, levelController->headShotCount);
}

// Fills three widgets of one row: name, count and picture. A level without a gun task leaves them
// as they are.
void LevelTaskUIHandler::UpdateSpecialGunUI() {
    if (!haveLevel()) return;
    if (!levelController->isSpecialGunKill) return;
    // The name is assigned only when it differs, so repeated updates with the same gun leave the
    // text untouched.
    if (specialGunNameText && specialGunNameText->text != levelController->specialGunName)
        specialGunNameText->text = levelController->specialGunName;
    showRatio(specialGunKillCountText, levelController->specialGunKilled, levelController->specialGunCount);
    SetGunImage();
}

void LevelTaskUIHandler::UpdateGrenadeUI() {
    if (!haveLevel()) return;
    if (levelController->isKillWithGrenade)
        showRatio(grenadeText, levelController->killedWithGrenade, levelController->grenadeKillCount);
}

// Slot numbers do not follow the order of the sprite fields: 2 gives mp5Sprite and 4 gives
// mp4Sprite. Slot 6 has no case, so it ends in the default like an unknown number.
void LevelTaskUIHandler::SetGunImage() {
    if (!gunImage || !levelController) return;
    const engine::AssetRef* picture = nullptr;
    switch (levelController->SpecialGunId) {
    case 1: picture = &m1911Sprite; break;
    case 2: picture = &mp5Sprite; break;
    case 3: picture = &ak47Sprite; break;
    case 4: picture = &mp4Sprite; break;
    case 5: picture = &sniperSprite; break;
    case 7: picture = &knifeSprite; break;
    case 8: picture = &shotGunSprite; break;
    default: return; // no picture for that slot: keep the authored one
    }
    // picture is set by now, since the default case has already returned.
    gunImage->sprite = *picture;
}

void LevelTaskUIHandler::ShowTaskPanelAnim() {
    enable(animController);
}

// One sound plays with this call and a second with the flourish 0.5 seconds later. The row leaves
// 2 seconds after the call (0.5 + 1.5).
void LevelTaskUIHandler::ShowTaskCompletedAnim(std::string taskName) {
    startRoutine(TaskCompleted(std::move(taskName)));
    PlayAchievementSound();
}

void LevelTaskUIHandler::PlayAchievementSound() {
    // With no clips there is nothing to draw from; the panel stays silent.
    if (achievementSound.empty()) return;
    // The draw is used as an index unchanged, so the upper bound must be exclusive: three clips
    // need 0, 1 or 2. val is updated even when no audioSource is set.
    val = engine().random().range(0, static_cast<int>(achievementSound.size()));
    if (audioSource) audioSource->playOneShot(achievementSound[static_cast<std::size_t>(val)], 1.0f);
}

// taskName is taken by value because the routine outlives the call that started it; a reference
// could dangle after the first wait.
engine::Routine LevelTaskUIHandler::TaskCompleted(std::string taskName) {
    co_await engine::waitForSeconds(kFlourishDelay);
    engine::Ref<UIElementAnimationController> anim;
    engine::Ref<engine::SceneObject> row;
    if (taskName == "Bomb") {
        anim = bombTaskAnim;
        row = bombPlantUiObj;
    } else if (taskName == "TotalEnemies") {
        anim = totalEnemiesTaskAnim;
        row = totalEnemiesUiObj;
    } else if (taskName == "Head") {
        anim = headShotTaskAnim;
        row = headShotsUiObj;
    } else if (taskName == "SpecialGun") {
        anim = specialGunTaskAnim;
        row = specialGunObj;
    } else if (taskName == "Grenade") {
        anim = grenadeTaskAnim;
        row = grenadeUiOBj;
    } else {
        // An unknown name ends here, with no flourish, no second sound and no change to the rows.
        co_return;
    }
    enable(anim);
    PlayAchievementSound();
    co_await engine::waitForSeconds(kRowLeaves);
    // Hiding has to come before the restack, or the row would still be counted and its gap would
    // stay.
    setShown(row, false);
    stackRows();
}

void LevelTaskUIHandler::stackRows() {
    // Rows sit under one another in task order; a hidden row leaves no gap.
    const engine::Ref<engine::SceneObject>* rows[] = {&bombPlantUiObj, &totalEnemiesUiObj, &headShotsUiObj,
                                                      &specialGunObj,  &grenadeUiOBj,      &saveHostagesObj};
    // top is the height used so far. Rows 40 and 30 high land at 0 and -48, and the next one at
    // -86 (48 + 30 + 8).
    float top = 0.0f;
    for (const auto* row : rows) {
        // A row that is unset, hidden or without a rect is passed over before top grows, so it
        // takes no space.
        if (!*row || !(*row)->activeSelf()) continue;
        auto* rect = (*row)->getComponent<ui::Rect>();
        if (!rect) continue;
        // Only y is written; the authored x stays.
        rect->anchoredPosition.y = -top;
        top += rect->rectSize().y + kRowGap;
    }
}

void registerLevelTaskUIHandler() {
    // The strings are the names under which the registry knows the members, odd capitals included,
    // so renaming a member does not rename its entry. The private helpers and the static instance
    // are not registered.
    engine::registerType<LevelTaskUIHandler>("LevelTaskUIHandler")
        .field("bombPlantUiObj", &LevelTaskUIHandler::bombPlantUiObj)
        .field("totalEnemiesUiObj", &LevelTaskUIHandler::totalEnemiesUiObj)
        .field("headShotsUiObj", &LevelTaskUIHandler::headShotsUiObj)
        .field("specialGunObj", &LevelTaskUIHandler::specialGunObj)
        .field("grenadeUiOBj", &LevelTaskUIHandler::grenadeUiOBj)
        .field("saveHostagesObj", &LevelTaskUIHandler::saveHostagesObj)
        .field("bombPlantText", &LevelTaskUIHandler::bombPlantText)
        .field("totalEnemiesText", &LevelTaskUIHandler::totalEnemiesText)
        .field("headShotText", &LevelTaskUIHandler::headShotText)
        .field("specialGunNameText", &LevelTaskUIHandler::specialGunNameText)
        .field("specialGunKillCountText", &LevelTaskUIHandler::specialGunKillCountText)
        .field("grenadeText", &LevelTaskUIHandler::grenadeText)
        .field("hostagesTarget", &LevelTaskUIHandler::hostagesTarget)
        .field("levelController", &LevelTaskUIHandler::levelController)
        .field("animController", &LevelTaskUIHandler::animController)
        .field("bombTaskAnim", &LevelTaskUIHandler::bombTaskAnim)
        .field("totalEnemiesTaskAnim", &LevelTaskUIHandler::totalEnemiesTaskAnim)
        .field("headShotTaskAnim", &LevelTaskUIHandler::headShotTaskAnim)
        .field("specialGunTaskAnim", &LevelTaskUIHandler::specialGunTaskAnim)
        .field("grenadeTaskAnim", &LevelTaskUIHandler::grenadeTaskAnim)
        .field("gunImage", &LevelTaskUIHandler::gunImage)
        .field("knifeSprite", &LevelTaskUIHandler::knifeSprite)
        .field("m1911Sprite", &LevelTaskUIHandler::m1911Sprite)
        .field("ak47Sprite", &LevelTaskUIHandler::ak47Sprite)
        .field("mp4Sprite", &LevelTaskUIHandler::mp4Sprite)
        .field("mp5Sprite", &LevelTaskUIHandler::mp5Sprite)
        .field("sniperSprite", &LevelTaskUIHandler::sniperSprite)
        .field("shotGunSprite", &LevelTaskUIHandler::shotGunSprite)
        .field("achievementSound", &LevelTaskUIHandler::achievementSound)
        .field("audioSource", &LevelTaskUIHandler::audioSource)
        .field("val", &LevelTaskUIHandler::val)
        .op("SetLevelTaskUI", &LevelTaskUIHandler::SetLevelTaskUI)
        .op("UpdateTaskUI", &LevelTaskUIHandler::UpdateTaskUI)
        .op("UpdatePlantBombUI", &LevelTaskUIHandler::UpdatePlantBombUI)
        .op("UpdateTotalEnemiesUI", &LevelTaskUIHandler::UpdateTotalEnemiesUI)
        .op("UpdateHeadShotUI", &LevelTaskUIHandler::UpdateHeadShotUI)
        .op("UpdateSpecialGunUI", &LevelTaskUIHandler::UpdateSpecialGunUI)
        .op("UpdateGrenadeUI", &LevelTaskUIHandler::UpdateGrenadeUI)
        .op("SetGunImage", &LevelTaskUIHandler::SetGunImage)
        .op("ShowTaskPanelAnim", &LevelTaskUIHandler::ShowTaskPanelAnim)
        .op("ShowTaskCompletedAnim", &LevelTaskUIHandler::ShowTaskCompletedAnim)
        .op("PlayAchievementSound", &LevelTaskUIHandler::PlayAchievementSound)
        .op("TaskCompleted", &LevelTaskUIHandler::TaskCompleted);
}
