/*
 * Compares the button's level with the stored count of cleared levels each time the button is
 * enabled, so a return to the selection picks up new progress. With 4 cleared, button 5 is marked
 * and made current, 6 and up are locked, and 1 to 4 stay open.
 */
#include "ui/level_btn_controller.h"

#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/pref_keys.h"
#include "platform/engine/saturating.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "ui/hud_widgets.h"

void LevelBtnController::onEnable() {
    // Saturating, so a stored count at the int32 maximum does not overflow.
    const int next = engine::addSaturated(storeOf(engine()).getInt(keys::LevelsCleared, 0), 1);
    hud::setShown(lockImage, false);
    if (levelNumber > next) {
        hud::setShown(lockImage, true);
    } else if (levelNumber == next) {
        hud::setShown(selectedCircle, true);
        Globals::currentLevelNumber = levelNumber;
    }
}

void registerLevelBtnController() {
    engine::registerType<LevelBtnController>("LevelBtnController")
        .field("levelNumber", &LevelBtnController::levelNumber)
        .field("selectedCircle", &LevelBtnController::selectedCircle)
        .field("lockImage", &LevelBtnController::lockImage);
}
