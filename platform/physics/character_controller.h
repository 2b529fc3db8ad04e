// CharacterController: the player's capsule. Moves by sweep-and-slide (walls slide, steps up to stepOffset
// are climbed, slopes steeper than slopeLimit block), keeps its own gravity in simpleMove, and reports the
// height of a fall when it lands. It is a collider, so triggers it walks into see it.
#pragma once

#include "platform/physics/collider.h"

namespace physics {

class CharacterController : public Collider {
public:
    float radius = 0.5f;      // local units
    float height = 2.0f;      // tip to tip
    float stepOffset = 0.3f;  // tallest step climbed by walking
    float slopeLimit = 45.0f; // degrees
    float skinWidth = 0.02f;  // gap kept to surfaces

    // Moves by delta (world units) with no gravity of its own; returns CollisionFlags.
    uint8_t move(engine::Vec3 delta);
    // Walks at speed (horizontal, units per second) over this frame, falling under the world's gravity.
    bool simpleMove(engine::Vec3 speed);
    bool isGrounded() const { return motor_.grounded; }
    uint8_t collisionFlags() const { return flags_; }
    engine::Vec3 velocity() const { return velocity_; } // of the last move
    float verticalSpeed() const { return motor_.verticalSpeed; }
    void setVerticalSpeed(float v) { motor_.verticalSpeed = v; } // jumps
    bool landedThisMove() const { return motor_.landed; }
    float lastFallDistance() const { return motor_.lastFallDistance; } // height of the last fall, on landing
    void teleport(engine::Vec3 position);                              // moves without sweeping

    void shapes(std::vector<Shape>& out, engine::Vec3 scale) const override;

private:
    friend class PhysicsSystem;
    uint8_t moveBy(engine::Vec3 delta, bool gravity);
    CharacterMotor motor_;
    uint8_t flags_ = 0;
    engine::Vec3 velocity_{0.0f};
};

} // namespace physics
