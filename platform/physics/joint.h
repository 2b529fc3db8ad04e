// Joints between a rigid body and the one it hangs from (ragdolls, doors). The joint sits on the child part;
// with no connected body it holds the part to the world.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/physics/world.h"

namespace physics {

class Rigidbody;
class PhysicsSystem;

class Joint : public engine::Component {
public:
    engine::Ref<Rigidbody> connectedBody; // the parent part; null = the world
    engine::Vec3 anchor{0.0f};            // pivot, in this object's local space
    engine::Vec3 axis{1, 0, 0};           // twist / hinge axis, local
    bool enableCollision = false;         // let the two parts collide with each other

    void onEnable() override;
    void prepare() override; // room for its constraint
    void onDisable() override;
    void onDestroy() override;

protected:
    virtual void describe(JointDesc& d) const = 0;

private:
    friend class PhysicsSystem;
    JointId joint_;
    bool listed_ = false;
    BodyId a_, b_; // the bodies it was made between
};

// A ball joint with a swing cone and a twist limit: shoulders, hips, neck.
class CharacterJoint : public Joint {
public:
    float swing1Limit = 30.0f; // degrees
    float swing2Limit = 30.0f; // degrees
    float twistLimit = 20.0f;  // degrees, either way
protected:
    void describe(JointDesc& d) const override;
};

// One axis of rotation between two limits: knees, elbows, doors.
class HingeJoint : public Joint {
public:
    float minLimit = -90.0f; // degrees
    float maxLimit = 0.0f;   // degrees
protected:
    void describe(JointDesc& d) const override;
};

// Holds the two parts together rigidly.
class FixedJoint : public Joint {
protected:
    void describe(JointDesc& d) const override;
};

} // namespace physics
