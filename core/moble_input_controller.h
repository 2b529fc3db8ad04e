// The on-screen input: fills the kit's input state every frame from the movement stick and from touch
// drags on the view, and offers the handlers of the run, walk, zoom and grenade buttons.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace kit {
class InputState;
}
namespace touch {
class Joystick;
struct Touch;
} // namespace touch

class MobleInputController : public engine::Component {
public:
    engine::Ref<kit::InputState> input;  // the state it fills
    engine::Ref<touch::Joystick> walker; // the movement stick
    float moveValue = 0.75f;             // nothing reads it
    float sensitivity = 1.0f;            // touch-look sensitivity, 0.2..1.0 (from the store at start)
    bool isRunPress = false;             // the run button is held

    void start() override;
    void update() override;
    void onDisable() override;

    void updateSensitivity();
    void walkBtnPreseed();
    void walkBtnUnPressed();
    void runBtnPressed(bool isRunning);
    void runBtnUnPressed();
    void zoomBtnOnClick();
    void selectGrenade();
    void deselectGrenade();
    void selectNextGrenade();
    void disableSelectGrenade();

    // A touch's movement scaled to this frame, so the look speed does not follow the touch sampling rate.
    engine::Vec2 fixedTouchDelta(const touch::Touch& t) const;

private:
    engine::Routine runRelease();
};

void registerMobleInputController();
