// UIController's flow screens: the level-start briefing, the mission-complete tally that pays the
// mission's Dollars, the double reward, game over with continue by video, the hostage-level complete
// screen and the two exits.
#include "ui/ui_controller.h"

#include <span>
#include <string>

#include "core/game_controller.h"
#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/pref_keys.h"
#include "platform/engine/saturating.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/look_controller.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_holder.h"
#include "platform/tween/tween.h"
#include "platform/ui/button.h"
#include "services/ads_manager.h"
#include "ui/hud_format.h"
#include "ui/hud_widgets.h"
#include "ui/level_task_ui_handler.h"

using hud::secondNetworkHasVideo;
using hud::setNumber;
using hud::setShown;

namespace {

constexpr float kPopInSeconds = 0.2f;
// The level-clear heading starts at 2.5 times its size and shrinks to 1 in kStampSeconds, which
// reads as a stamp hitting the panel.
constexpr float kStampScale = 2.5f;
constexpr float kStampSeconds = 0.05f;
constexpr float kStartButtonSeconds = 0.3f;

// Progress only moves up: with 7 stored, replaying level 3 leaves 7, and finishing level 8 stores
// 8. A missing key counts as 0.
void raiseLevelsCleared(prefs::Store& store) {
    if (store.getInt(keys::LevelsCleared, 0) < Globals::currentLevelNumber)
        store.setInt(keys::LevelsCleared, Globals::currentLevelNumber);
}

} // namespace

// The scale goes to zero before the object is activated, so it is not drawn at full size ahead of
// the tween. The tween ends at scale 1 whatever scale was authored, and an unset target is
// skipped.
void UIController::popIn(const engine::Ref<engine::SceneObject>& target) {
    if (!target) return;
    target->transform().setLocalScale(engine::Vec3(0.0f));
    target->setActive(true);
    tween::scale(engine(), *target, engine::Vec3(1.0f), kPopInSeconds, tween::Ease::OutBack);
}

// ---- Briefing and start of play ----

engine::Routine UIController::showLevelStartDetails(std::string message) {
    if (missionDetailText) missionDetailText->text = message;
    // The button is shrunk now, 4 seconds (1.5 + 2.5) before it grows, so it stays invisible even
    // if it is already active when the panel appears.
    if (startMissionBtn) startMissionBtn->transform().setLocalScale(engine::Vec3(0.0f));
    co_await engine::waitForSeconds(1.5);
    setShown(levelStartParent, true);
    co_await engine::waitForSeconds(2.5);
    if (startMissionBtn) {
        startMissionBtn->setActive(true);
        tween::scale(engine(), *startMissionBtn, engine::Vec3(1.0f), kStartButtonSeconds,
                     tween::Ease::OutBack);
    }
}

engine::Routine UIController::showHud() {
    setShown(levelStartParent, false);
    setShown(hudParent, true);
    setShown(joystickParent, true);
    setUpHUdButton();
    // The animation is called by its registered name; a failed call is only logged, and the HUD is
    // already up by then.
    if (LevelTaskUIHandler::instance) {
        std::string error;
        if (!engine::call(*LevelTaskUIHandler::instance, "ShowTaskPanelAnim", {}, error))
            engine().log().error(error);
    }
    // This await also makes the function a coroutine; without one the body would have no Routine
    // to return.
    co_await engine::nextFrame();
}

// ---- Mission complete ----

engine::Routine UIController::showMissionCompleteUI(int enemiesKilled, int enemiesReward, int headShots,
                                                    int headshotsReward, int healthRemaining,
                                                    int healthBonusReward) {
    // totalRewardVal is both the number on screen and the sum paid at the end. With 300 for kills,
    // 150 for head shots and 80 for health it counts up to 300, jumps to 450, counts on to 530,
    // and 530 is credited.
    int32_t totalRewardVal = 0;
    float tempVal = 0;
    int32_t targetVal = 0;
    setShown(hudParent, false);
    setShown(joystickParent, false);
    co_await engine::waitForSeconds(2.5);

    setShown(missionCompleteParent, true);
    setNumber(enemiesKilledVal, enemiesKilled);
    setNumber(enemiesKilledBonus, enemiesReward);
    setNumber(headShotsVal, headShots);
    setNumber(headShotsBonus, headshotsReward);
    if (healthRemainingVal) hud::assignNumber(healthRemainingVal->text, healthRemaining, "%");
    setNumber(healthRemainingBonus, healthBonusReward);
    co_await engine::waitForSeconds(1.0);

    if (levelClearHeading) {
        levelClearHeading->transform().setLocalScale(engine::Vec3(kStampScale));
        levelClearHeading->setActive(true);
        tween::scale(engine(), *levelClearHeading, engine::Vec3(1.0f), kStampSeconds, tween::Ease::Linear);
    }
    co_await engine::waitForSeconds(0.5);
    popIn(totalRewardParent);
    co_await engine::waitForSeconds(0.5);
    popIn(centerLine);
    co_await engine::waitForSeconds(0.4);
    popIn(enemiesKilledRow);
    co_await engine::waitForSeconds(0.2);

    // Kills count up at 500 a second; the fraction carries over, so any frame rate gets there.
    if (counterSound) counterSound->play();
    // The loop ends only on exact equality, so the step must land on enemiesReward and never pass
    // it. A reward of 0 skips the loop, and the total text is then first written with the head
    // shots.
    while (totalRewardVal != enemiesReward) {
        totalRewardVal = hud::tallyCarryStep(tempVal, enemiesReward, engine().time().dt());
        setNumber(totalRewardText, totalRewardVal);
        co_await engine::nextFrame();
    }
    if (counterSound) counterSound->stop();
    co_await engine::waitForSeconds(0.3);

    popIn(headShotsRow);
    co_await engine::waitForSeconds(0.2);
    // The head-shot reward is added in one jump, without counting; the saturating add keeps a huge
    // sum from wrapping to a negative payment.
    totalRewardVal = engine::addSaturated(totalRewardVal, headshotsReward);
    targetVal = totalRewardVal;
    setNumber(totalRewardText, totalRewardVal);
    co_await engine::waitForSeconds(0.3);

    popIn(healtBonusRow);
    co_await engine::waitForSeconds(0.2);
    targetVal = engine::addSaturated(totalRewardVal, healthBonusReward);
    if (counterSound) counterSound->play();
    // Counts from the total already shown to the total with the health bonus. As above, the step
    // has to hit targetVal exactly for the routine to go on.
    while (totalRewardVal != targetVal) {
        totalRewardVal = hud::tallyWholeStep(totalRewardVal, targetVal, engine().time().dt());
        setNumber(totalRewardText, totalRewardVal);
        co_await engine::nextFrame();
    }
    if (counterSound) counterSound->stop();
    co_await engine::waitForSeconds(0.3);

    // Pay-out.
    popIn(buttonParent);
    // Without an ads manager the tally still pays; the double-reward button just stays disabled.
    AdsManager* ads = AdsManager::Instance.get();
    if (ads) ads->OnGameComplete();
    if (doubleRewardBtn) {
        bool ready = false;
        if (ads) {
            // The second network is asked first; either network's video makes the offer available.
            ready = secondNetworkHasVideo(engine());
            // The call stands left of the || so that this manager is asked even when the second
            // network already said yes; the other order would skip it.
            ready = ads->HasRewardedVideo() || ready;
        }
        doubleRewardBtn->interactable = ready;
    }
    // doubleReward reads this amount and this flag. No wait lies between enabling the button and
    // these lines, so a click cannot meet the previous tally's values.
    totalRewardEarned = totalRewardVal;
    rewardDoubled_ = false;
    prefs::Store& store = storeOf(engine());
    creditDollars(totalRewardVal);
    // Progress is raised before the event below is built, so the reported count includes the level
    // just finished.
    raiseLevelsCleared(store);
    ads = AdsManager::Instance.get(); // the placement calls above may have replaced it
    if (ads) {
        ads->SetEvent("Level Status_Completed_Levels Cleared_" +
                      std::to_string(store.getInt(keys::LevelsCleared, 0)));
        ads->OnGameComplete();
        // The rating prompt comes after odd levels only: 1, 3 and 5 ask, 2 and 4 do not.
        if (Globals::currentLevelNumber % 2 != 0) ads->ShowRateUsPopUp();
    }
    co_await engine::nextFrame();
}

// Adds to the stored balance, with a missing key as 0 and saturation in place of overflow. Both
// the tally and the double reward pay through here.
void UIController::creditDollars(int32_t amount) {
    prefs::Store& store = storeOf(engine());
    store.setInt(keys::Dollars, engine::addSaturated(store.getInt(keys::Dollars, 0), amount));
}

void UIController::doubleReward() {
    // The offer is taken once per tally, and the extra half is paid, not only shown.
    if (rewardDoubled_) return;
    rewardDoubled_ = true;
    // Taken before the doubling, because the tally has already credited this amount once. After a
    // tally of 530 the screen shows 1060 and another 530 is credited; crediting the doubled figure
    // would bring the payment to 1590.
    const int32_t extra = totalRewardEarned;
    totalRewardEarned = engine::mulSaturated(totalRewardEarned, 2);
    setNumber(totalRewardText, totalRewardEarned);
    if (doubleRewardBtn) doubleRewardBtn->interactable = false;
    creditDollars(extra);
}

// ---- Game over and continue ----

void UIController::showGameOver() {
    // One failure is counted and reported once, however many paths ask for its screen.
    if (gameOverShown) return;
    // Stays set until WatchVideoCallBack clears it on a successful continue, so a second failure
    // after continuing is shown and counted again.
    gameOverShown = true;
    // Stops scaled game time behind the panel; WatchVideoCallBack sets it back to 1.
    engine().time().timeScale = 0;
    setShown(hudParent, false);
    setShown(joystickParent, false);
    setShown(gameOverParent, true);
    Globals::levelsFailedOnTrot = hud::nextFailedOnTrot(Globals::levelsFailedOnTrot);
    if (AdsManager::Instance) {
        AdsManager::Instance->SetEvent("Level Status_Failed_Levels_Cleared_" +
                                       std::to_string(Globals::currentLevelNumber));
        AdsManager::Instance->OnGameFail();
    }
}

// Passes the failure to the ads manager except when the failure streak stands at exactly 3;
// showGameOver makes its own call without that condition.
void UIController::playVideoAd() {
    if (Globals::levelsFailedOnTrot != 3 && AdsManager::Instance) AdsManager::Instance->OnGameFail();
}

void UIController::WatchVideoToContinue() {
    if (!AdsManager::Instance) return;
    // The second network is only asked; its answer does not decide anything.
    if (!AdsManager::Instance->HasRewardedVideo()) (void)secondNetworkHasVideo(engine());
    // The video is requested even if neither network reported one. The 100 goes along as the
    // reward amount, and WatchVideoCallBack uses its val as the new health.
    AdsManager::Instance->ShowRewardedVideo(RewardType::ContinueGame, 100);
}

// Puts the failed player back into the same mission. All conditions are checked before anything
// changes, so an unfinished video, another reward type or a missing player body leaves the
// game-over screen and the stopped clock as they are.
void UIController::WatchVideoCallBack(RewardVideoResults result, RewardType type, int val) {
    if (result != RewardVideoResults::Completed || type != RewardType::ContinueGame || !gc) return;
    kit::PlayerBody* body = gc->fpsPlayer ? gc->fpsPlayer->getComponent<kit::PlayerBody>() : nullptr;
    if (!body) return;

    engine().time().timeScale = 1;
    // Health is held in the body, in the game controller and on the HUD; all three are set from
    // val so that they agree when play resumes.
    body->hitPoints = static_cast<float>(val);
    gc->playerHP = val;
    updateHealth(val);
    setShown(gameOverParent, false);

    LevelController* level = gc->level.get();
    // If the level or its starting position is missing, the main player stays where it is and the
    // rest of the recovery still runs.
    if (gc->mainPlayer && level && level->playerStartingPosition)
        gc->mainPlayer->transform().setPosition(level->playerStartingPosition->transform().position());
    engine::SceneObject* weaponsObj = gc->playerWeapons ? &gc->playerWeapons->object() : nullptr;
    // Clears the offset and rotation left on the body and weapons objects; the quaternion with w =
    // 1 means no rotation. Either object may be absent and is then skipped.
    for (engine::SceneObject* o : {static_cast<engine::SceneObject*>(gc->fpsPlayer.get()), weaponsObj}) {
        if (!o) continue;
        o->transform().setPosition(engine::Vec3(0.0f));
        o->transform().setRotation(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    // The look keeps its own yaw and pitch: reset them with the body, or the first drag swings the view
    // back to where the player fell.
    kit::LookController* look = smoothMouseLook.get();
    // Falls back to the look controller below the player body when the scene field is not set.
    if (!look && gc->fpsPlayer) look = gc->fpsPlayer->getComponentInChildren<kit::LookController>();
    if (look) {
        look->resetView();
        look->setEnabled(true);
    }
    // The level's gun is set up before weapon 1 is selected; without a level only the selection
    // takes place.
    if (level) gc->SetInitialGun(level->GetGunId());
    if (gc->playerWeapons) gc->playerWeapons->selectWeapon(1, false);

    setShown(joystickParent, true);
    setShown(hudParent, true);
    isContinueGame = true;
    // Both game-over flags are cleared last, once health, position and weapons are restored, which
    // opens the way for the next failure to be handled.
    gameOverShown = false;
    gc->isGameover = false;
}

// ---- Hostage level ----

void UIController::showHostageLevelComplete() {
    setShown(hudParent, false);
    setShown(joystickParent, false);
    // A hostage level raises progress like the tally does, but this path credits no Dollars.
    raiseLevelsCleared(storeOf(engine()));
    setShown(hostageLevelCompleteParent, true);
}

// ---- Exits ----

void UIController::exitTo(const char* sceneName) {
    playClick();
    // The cover goes up before the load is requested, since the old scene remains until the staged
    // switch.
    setShown(loadingScreen, true);
    if (AdsManager::Instance) AdsManager::Instance->ShowBannerBottom();
    // Staged: the scene switches at the end of a frame, not under this button's callback.
    engine::SceneManager::install(engine()).loadSceneAsync(sceneName);
}

void UIController::loadMainMenu() {
    exitTo("MainMenu");
}
// A restart loads the gameplay scene afresh; the failure streak in Globals is not reset here.
void UIController::restartLevel() {
    exitTo("Gameplay");
}
