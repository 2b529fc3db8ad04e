/*
 * Each frame settles the stance, builds a level direction from the input, moves the character
 * controller and then reports any landing to the player body. Without a controller on the object
 * nothing happens.
 */
#include "platform/kit/player_movement.h"

#include <glm/geometric.hpp>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/input_state.h"
#include "platform/kit/player_body.h"
#include "platform/physics/character_controller.h"

namespace kit {

void PlayerMovement::awake() {
    controller_ = object().getComponent<physics::CharacterController>();
    // Read before any crouch changes it, since standing up restores this value.
    if (controller_) standHeight_ = controller_->height;
    if (!body) body = object().getComponent<PlayerBody>();
}

void PlayerMovement::update() {
    physics::CharacterController* cc = controller_.get();
    if (!cc || engine().time().deltaTime <= 0) return;
    InputState* in = input.get();

    bool crouch = in && in->crouchHold;
    // The height is written only when the stance changes.
    if (crouch != crouched_) {
        crouched_ = crouch;
        cc->height = crouch ? crouchHeight : standHeight_;
    }
    // Crouching wins over sprinting when both are held.
    running_ = in && in->sprintHold && !crouched_;

    engine::Vec3 move(0.0f);
    if (in) {
        engine::Vec3 fwd = transform().forward();
        engine::Vec3 right = transform().right();
        // Flattened so that a tilted body does not steer the movement up or down.
        fwd.y = 0;
        right.y = 0;
        move = right * in->moveX + fwd * in->moveY;
        float len = glm::length(move);
        if (len > 1) move /= len; // diagonals are no faster
    }
    float speed = crouched_ ? crouchSpeed : (running_ ? runSpeed : walkSpeed);
    // Called even with no input, when the move is zero, so falling and landing carry on.
    cc->simpleMove(move * speed);
    // Must follow the move, as it asks about the landing of that very move.
    if (cc->landedThisMove() && body) body->landed(cc->lastFallDistance());
}

namespace detail {
void registerPlayerMovement() {
    engine::registerType<PlayerMovement>("PlayerMovement")
        .field("walkSpeed", &PlayerMovement::walkSpeed)
        .field("runSpeed", &PlayerMovement::runSpeed)
        .field("crouchSpeed", &PlayerMovement::crouchSpeed)
        .field("crouchHeight", &PlayerMovement::crouchHeight)
        .field("input", &PlayerMovement::input)
        .field("body", &PlayerMovement::body);
}
} // namespace detail

} // namespace kit
