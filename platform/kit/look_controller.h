// LookController: turns the body about the vertical axis and the head (camera) up and down by the look
// inputs of this frame, scaled by the sensitivity. Inputs are per-frame deltas, not speeds.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

namespace kit {

class InputState;

class LookController : public engine::Component {
public:
    float sensitivity = 1.75f;     // degrees per unit of look input
    float horizontal = 0;          // look input of this frame, to the right (touch look writes it)
    float vertical = 0;            // look input of this frame, upwards
    bool canLook = true;           // looking allowed (a drag is under way, not paused)
    engine::Ref<InputState> input; // its lookX / lookY add to the inputs above
    engine::Ref<engine::SceneObject> yawTarget;   // turned about the vertical; none = this object
    engine::Ref<engine::SceneObject> pitchTarget; // tilted up and down (the camera); none = no tilt
    float minPitch = -80;                         // degrees, looking up
    float maxPitch = 80;                          // degrees, looking down

    void start() override;
    void update() override;

    float yaw() const { return yaw_; }
    float pitch() const { return pitch_; }
    void resetView(); // straight ahead, level

    // By-name forms.
    void ReadSensitivity(); // sensitivity from the look-sensitivity hook
    void SetLook(bool value) { canLook = value; }

private:
    float yaw_ = 0;
    float pitch_ = 0;
};

} // namespace kit
