// Small level props and trigger helpers: a trigger that switches another one on, a fan, a follower, the
// time-scale reset and the joystick's interface-compatibility switch.
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace physics {
class BoxCollider;
}

class EdgeClimbTriggerActivate : public engine::Component {
public:
    engine::Ref<physics::BoxCollider> triggerToActivate;
    void onTriggerEnter(physics::Collider& other) override;
};

// Turns about its own z axis; the speed is per frame, not per second.
class RotateFan : public engine::Component {
public:
    float speed = 0.0f; // degrees per frame
    void update() override;
};

// Follows target[0]: at most 0.1 units and 0.1 degrees a frame.
class test : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> target;
    static constexpr float kStep = 0.1f;
    void update() override;
};

class TimeScaleSetter : public engine::Component {
public:
    void start() override;
};

class UICompatibility : public engine::Component {
public:
    void SetCompatibility(bool value);
};

void registerLevelProps();
