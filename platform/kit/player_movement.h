// PlayerMovement: walks the player's CharacterController (on the same object) by the input's move axes,
// relative to where the body faces: walk, run while sprinting, slower and lower while crouched, falling
// under the physics world's gravity. A landing hands the fall height to the PlayerBody.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace physics {
class CharacterController;
}

namespace kit {

class InputState;
class PlayerBody;

class PlayerMovement : public engine::Component {
public:
    float walkSpeed = 4;           // units per second
    float runSpeed = 7;            // while sprint is held
    float crouchSpeed = 2;         // while crouch is held
    float crouchHeight = 1.2f;     // capsule height while crouched (standing: the controller's own)
    engine::Ref<InputState> input; // the move axes and the sprint / crouch flags
    engine::Ref<PlayerBody> body;  // takes the fall damage; none = the one on this object

    void awake() override;
    void update() override;

    bool crouched() const { return crouched_; }
    bool running() const { return running_; }
    physics::CharacterController* controller() const { return controller_.get(); }

private:
    engine::Ref<physics::CharacterController> controller_;
    float standHeight_ = 2;
    bool crouched_ = false;
    bool running_ = false;
};

} // namespace kit
