/*
 * Small components that each do one thing when the engine calls them: a trigger entry enables
 * another collider, two update methods move their object a little per frame, and a start sets the
 * time scale to 1. They share no state with each other.
 */
#include "missions/level_props.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/touch/touch_input.h"

void EdgeClimbTriggerActivate::onTriggerEnter(physics::Collider&) {
    if (triggerToActivate) triggerToActivate->setEnabled(true);
}

void RotateFan::update() {
    transform().rotate(engine::Vec3(0.0f, 0.0f, speed));
}

void test::update() {
    if (target.empty() || !target[0]) return;
    const engine::Transform& to = target[0]->transform();
    transform().setPosition(engine::moveTowards(transform().position(), to.position(), kStep));
    const engine::Quat from = transform().rotation(), goal = to.rotation();
    // A rotation and its negated quaternion are the same turn, hence the absolute value; the cap
    // at 1 keeps rounding from pushing acos out of its domain.
    const float dot = std::min(1.0f, std::fabs(glm::dot(from, goal)));
    const float angle = glm::degrees(2.0f * std::acos(dot));
    if (angle <= kStep) {
        transform().setRotation(goal);
        return;
    }
    // Slerp takes a fraction, not degrees: with 10 degrees left, 0.1 / 10 turns 1 percent of the
    // way. The return above also keeps a zero angle out of this division.
    transform().setRotation(glm::slerp(from, goal, kStep / angle));
}

void TimeScaleSetter::start() {
    engine().time().timeScale = 1.0;
}

void UICompatibility::SetCompatibility(bool value) {
    touch::TouchInput::of(engine()).setUICompatibility(value);
}

void registerLevelProps() {
    engine::registerType<EdgeClimbTriggerActivate>("EdgeClimbTriggerActivate")
        .field("triggerToActivate", &EdgeClimbTriggerActivate::triggerToActivate);
    engine::registerType<RotateFan>("RotateFan").field("speed", &RotateFan::speed);
    engine::registerType<test>("test").field("target", &test::target);
    engine::registerType<TimeScaleSetter>("TimeScaleSetter");
    engine::registerType<UICompatibility>("UICompatibility")
        .op("SetCompatibility", &UICompatibility::SetCompatibility);
}
