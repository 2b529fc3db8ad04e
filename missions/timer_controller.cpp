/*
 * Counts whole seconds down on a label and reports to the game controller by operation name.
 * Enabling rearms everything from totalTime; update then subtracts frame time, redraws only when
 * the whole second changes, and at zero makes the ending calls once and deactivates its object.
 */
#include "missions/timer_controller.h"

#include <span>

#include "core/game_controller.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"
#include "ui/hud_format.h"

void TimerController::onEnable() {
    if (timerText) hud::assignNumber(timerText->text, totalTime, " sec");
    isCalculateTime = false;
    isCheckForFastBeep = false;
    // With previousTime equal to tempTime the label written above stays until the whole second
    // changes; addtionalText first appears with that redraw.
    tempTime = previousTime = totalTime;
    timeLeft = static_cast<float>(totalTime);
}

void TimerController::prepare() {
    addtionalText.reserve(kTextRoom);
    if (timerText) timerText->text.reserve(kTextRoom + 16); // the seconds and " sec " too
}

void TimerController::update() {
    if (isCalculateTime) return;
    // Tested before the subtraction, so the update that reaches 0 still shows it and the ending
    // runs on the following update. A totalTime of 0 ends on the first one.
    if (tempTime <= 0) {
        callGameController("TimeUpBalstTheBomb");
        isCalculateTime = true;
        object().setActive(false);
        callGameController(detonateBomb ? "detotanteBomb" : "hostagesBurnt");
        return;
    }
    timeLeft -= engine().time().dt();
    tempTime = hud::truncSeconds(timeLeft);
    if (tempTime != previousTime) {
        previousTime = tempTime;
        showSeconds();
    }
    // The flag limits this to one call per enabling. A countdown that starts at 3 is already under
    // the limit, so it beeps on its first update.
    if (tempTime <= kFastBeepSeconds && timerType == TimerType::bombPlantingTimer && !isCheckForFastBeep) {
        isCheckForFastBeep = true;
        callGameController("PlayFastBeep");
    }
}

void TimerController::showSeconds() {
    if (timerText) hud::assignNumber(timerText->text, tempTime, " sec ", addtionalText);
}

void TimerController::callGameController(const char* op) {
    // Without a controller the countdown still runs and ends, silently; a failed call is only
    // logged.
    if (!gc) return;
    std::string error;
    if (!engine::call(*gc, op, std::span<const engine::json::Value>(), error)) engine().log().error(error);
}

void registerTimerController() {
    engine::registerEnum<TimerController::TimerType>(
        "TimerController.TimerType",
        {{"bombPlantingTimer", TimerController::TimerType::bombPlantingTimer},
         {"oneBombPlantingTime", TimerController::TimerType::oneBombPlantingTime}});
    engine::registerType<TimerController>("TimerController")
        .field("timerText", &TimerController::timerText)
        .field("totalTime", &TimerController::totalTime)
        .field("timeLeft", &TimerController::timeLeft)
        .field("tempTime", &TimerController::tempTime)
        .field("previousTime", &TimerController::previousTime)
        .field("gc", &TimerController::gc)
        .field("addtionalText", &TimerController::addtionalText)
        .field("detonateBomb", &TimerController::detonateBomb)
        .field("isCalculateTime", &TimerController::isCalculateTime)
        .field("isCheckForFastBeep", &TimerController::isCheckForFastBeep)
        .field("timerType", &TimerController::timerType);
}
