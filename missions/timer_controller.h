// The countdown on the HUD's timer object: the bomb countdown of the bomb levels and the fire countdown of
// the hostage levels. It shows the whole seconds left, starts the fast beep at 5 and, at zero, blows the
// bomb or burns the hostages once, then switches itself off.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace ui {
class Text;
}
class GameController;

class TimerController : public engine::Component {
public:
    enum class TimerType : int32_t {
        bombPlantingTimer = 0,   // plays the fast beep in the last seconds
        oneBombPlantingTime = 1, // no fast beep
    };

    engine::Ref<ui::Text> timerText; // the remaining seconds
    int32_t totalTime = 0;           // seconds to count down; set by the HUD or in content
    float timeLeft = 0;              // seconds left
    int32_t tempTime = 0;            // whole seconds left (truncated)
    int32_t previousTime = 0;        // whole seconds last shown
    engine::Ref<GameController> gc;  // the game controller
    std::string addtionalText;       // appended after the seconds
    bool detonateBomb = false;       // at zero: true blows the bomb, false burns the hostages
    bool isCalculateTime = false;    // the countdown has finished
    bool isCheckForFastBeep = false; // the fast beep has been started
    TimerType timerType = TimerType::bombPlantingTimer; // the fast beep only plays for bombPlantingTimer

    static constexpr int32_t kFastBeepSeconds = 5; // whole seconds left when the fast beep starts

    // Room for the longest label, before play (the HUD prepares the timer panel when it wakes): the
    // timer is first shown in play, and its label then changes every second.
    void prepare() override;
    void onEnable() override;
    void update() override;
    static constexpr std::size_t kTextRoom = 64;

private:
    void showSeconds(); // tempTime + " sec " + addtionalText, reusing the label's storage
    void callGameController(const char* op);
};

void registerTimerController();
