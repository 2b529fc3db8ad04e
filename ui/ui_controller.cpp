#include "ui/ui_controller.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

engine::Routine UIController::showLevelStartDetails(std::string message) {
    co_return;
}
engine::Routine UIController::showHud() {
    co_return;
}
engine::Routine UIController::showMissionCompleteUI(int enemiesKilled, int enemiesReward, int headShots,
                                                    int headshotsReward, int healthRemaining,
                                                    int healthBonusReward) {
    co_return;
}

void registerUIController() {
    engine::registerType<UIController>("UIController")
        .field("hudParent", &UIController::hudParent)
        .field("hintMenuParent", &UIController::hintMenuParent)
        .field("HPText", &UIController::HPText)
        .field("headShotEffect", &UIController::headShotEffect)
        .field("btnClick", &UIController::btnClick)
        .field("joystickParent", &UIController::joystickParent)
        .field("shieldParent", &UIController::shieldParent)
        .field("shieldCount", &UIController::shieldCount)
        .field("shieldVal", &UIController::shieldVal)
        .field("mediCount", &UIController::mediCount)
        .field("mediVal", &UIController::mediVal)
        .field("mediStore", &UIController::mediStore)
        .field("isContinueGame", &UIController::isContinueGame)
        .op("showLevelStartDetails", &UIController::showLevelStartDetails)
        .op("showHud", &UIController::showHud)
        .op("showMissionCompleteUI", &UIController::showMissionCompleteUI)
        .op("showGameOver", &UIController::showGameOver)
        .op("doubleReward", &UIController::doubleReward)
        .op("updateAmmoInfo", &UIController::updateAmmoInfo)
        .op("updateHealth", &UIController::updateHealth)
        .op("UpdateShieldValue", &UIController::UpdateShieldValue)
        .op("updateGrenadeCounter", &UIController::updateGrenadeCounter)
        .op("updateFlashCounter", &UIController::updateFlashCounter)
        .op("showGrenadeBtns", &UIController::showGrenadeBtns)
        .op("showBombBtn", &UIController::showBombBtn)
        .op("enableBombBtn", &UIController::enableBombBtn)
        .op("showHintAndTimer", &UIController::showHintAndTimer)
        .op("showHintDetails", &UIController::showHintDetails)
        .op("showPauseMenu", &UIController::showPauseMenu)
        .op("hidePauseMenu", &UIController::hidePauseMenu);
}
