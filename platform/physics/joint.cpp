/*
 * Lists joints with the physics service and translates their limits into the description the world
 * builds a constraint from. During a flush the service fills in bodies, anchor and axis, then
 * calls describe for the part that differs by joint type, so a joint is made only once its bodies
 * exist.
 */
#include "platform/physics/joint.h"

#include "platform/engine/registry.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigidbody.h"

namespace physics {

void Joint::prepare() {
    PhysicsSystem::of(engine()).expect(0, 1);
}
void Joint::onEnable() {
    PhysicsSystem::of(engine()).attach(*this);
}
void Joint::onDisable() {
    if (auto* s = PhysicsSystem::find(engine())) s->detach(*this);
}
// After a disable the joint is already off the list, so this second detach finds nothing left to
// remove.
void Joint::onDestroy() {
    if (auto* s = PhysicsSystem::find(engine())) s->detach(*this);
}

void CharacterJoint::describe(JointDesc& d) const {
    d.type = JointType::Cone;
    d.swing1 = swing1Limit;
    d.swing2 = swing2Limit;
    d.twist = twistLimit;
}

// Only type and limits are set here; the axis was copied in by the service beforehand.
void HingeJoint::describe(JointDesc& d) const {
    d.type = JointType::Hinge;
    d.lowLimit = minLimit;
    d.highLimit = maxLimit;
}

void FixedJoint::describe(JointDesc& d) const {
    d.type = JointType::Fixed;
}

namespace detail {
void registerJointTypes() {
    engine::registerType<Joint>("Joint")
        .field("connectedBody", &Joint::connectedBody)
        .field("anchor", &Joint::anchor)
        .field("axis", &Joint::axis)
        .field("enableCollision", &Joint::enableCollision);
    engine::registerType<CharacterJoint>("CharacterJoint")
        .base<Joint>()
        .field("swing1Limit", &CharacterJoint::swing1Limit)
        .field("swing2Limit", &CharacterJoint::swing2Limit)
        .field("twistLimit", &CharacterJoint::twistLimit);
    engine::registerType<HingeJoint>("HingeJoint")
        .base<Joint>()
        .field("minLimit", &HingeJoint::minLimit)
        .field("maxLimit", &HingeJoint::maxLimit);
    engine::registerType<FixedJoint>("FixedJoint").base<Joint>();
}
} // namespace detail

} // namespace physics
