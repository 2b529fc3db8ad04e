// GameController: the hostage level's side of the mission — the player held still while the fire starts,
// the shot at the pipe, and the two endings (hostages saved, hostages burnt).
#include "core/game_controller.h"

#include <string>

#include "core/globals.h"
#include "core/level_controller.h"
#include "core/moble_input_controller.h"
#include "missions/hostage_level_controller.h"
#include "missions/timer_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_object.h"
#include "services/ads_manager.h"
#include "ui/hud_widgets.h"
#include "ui/ui_controller.h"

void GameController::takePlayerInput() {
    if (input) {
        input->walkBtnUnPressed();
        input->runBtnUnPressed();
    }
    if (ui) hud::setShown(ui->hudParent, false);
}

void GameController::hitPipe() {
    // A mission already decided stays decided: a late shot at the pipe must not end it a second time.
    if (isGameover || missionCompleted_ || !levelObj) return;
    auto* hostages = levelObj->getComponent<HostageLevelController>();
    if (!hostages || !hostages->molotovFired || hostages->pipeBroken()) return;
    if (ui) hud::setShown(ui->timerObj, false); // hiding the countdown stops it
    hostages->startRoutine(hostages->breakThePipe(), "breakThePipe");
}

void GameController::setHostageLevelCompleted() {
    if (isGameover || missionCompleted_) return;
    missionCompleted_ = true; // no tally: a rescue pays no Dollars
    setTimeScale(0.0);
    if (ui) ui->showHostageLevelComplete();
    if (AdsManager::Instance)
        AdsManager::Instance->SetEvent("LevelStatus_Completed_" + std::to_string(Globals::currentLevelNumber));
}

void GameController::hostagesBurnt() {
    setGameOver();
}
