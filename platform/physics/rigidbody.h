// Rigidbody: makes its object's solid colliders one simulated body (dynamic, or kinematic when moved by
// its transform). Forces and torques are in world axes.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/world.h"

namespace physics {

class Rigidbody : public engine::Component {
public:
    float mass = 1.0f;         // kilograms
    float drag = 0.0f;         // linear damping, 0..1 per second
    float angularDrag = 0.05f; // angular damping, 0..1 per second
    bool useGravity = true;    // off for bodies that must not fall (held props, child parts)
    bool isKinematic = false;  // moved by its transform, pushes others, is not pushed

    engine::Vec3 velocity() const; // units per second
    void setVelocity(engine::Vec3 v);
    engine::Vec3 angularVelocity() const; // radians per second
    void setAngularVelocity(engine::Vec3 w);
    void addForce(engine::Vec3 force, ForceMode mode = ForceMode::Force);
    void addTorque(engine::Vec3 torque, ForceMode mode = ForceMode::Force);
    void addForceAtPosition(engine::Vec3 force, engine::Vec3 position, ForceMode mode = ForceMode::Force);
    // A push away from position, fading to nothing at radius; upwards lifts the point it pushes from.
    void addExplosionForce(float force, engine::Vec3 position, float radius, float upwards = 0.0f,
                           ForceMode mode = ForceMode::Impulse);
    void movePosition(engine::Vec3 world); // teleport (kinematic: the next step moves it there)
    bool isSleeping() const;
    void wakeUp();
    BodyId body() const { return body_; }

    void onEnable() override;
    void prepare() override; // room for its body
    void onDisable() override;
    void onPooled() override { pendingVelocity_ = engine::Vec3(0.0f); } // comes back at rest
    void onDestroy() override;

private:
    friend class PhysicsSystem;
    BodyOwner owner_{nullptr, this};
    BodyId body_;
    bool listed_ = false;
    bool dirty_ = true; // colliders changed: rebuild the body
    // Last values given to the world, to notice field changes.
    float mass_ = -1, drag_ = -1, angularDrag_ = -1;
    bool useGravity_ = true, isKinematic_ = false;
    int layer_ = -1;
    engine::Vec3 writtenPos_{NAN};
    uint64_t syncedStamp_ = ~uint64_t(0); // the transform's world stamp at the last sync
    engine::Quat writtenRot_{1, 0, 0, 0};
    engine::Vec3 pendingVelocity_{0.0f}; // set before the body exists
};

} // namespace physics
