// The small pieces of the bomb levels: the obstacle a bomb opens, the bomb spot in front of it and the
// bomb pick-up.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}

// An obstacle a bomb can open; its bomb object stays hidden until the bomb is placed on it.
class HurdleBehaviour : public engine::Component {
public:
    engine::Ref<engine::SceneObject> bomb;
    void onEnable() override;
};

// On a bomb spot's trigger: the obstacle the bomb planted from this spot goes on. The player standing in
// the spot sees the new-bomb button; stepping out hides it.
class TriggerObjectBehaviour : public engine::Component {
public:
    engine::Ref<HurdleBehaviour> hurdleBehaviour;
    void onTriggerEnter(physics::Collider& other) override;
    void onTriggerExit(physics::Collider& other) override;
};

// A bomb to pick up: the player touching it shows the bomb button (not yet pressable).
class BombCollisionController : public engine::Component {
public:
    void onCollisionEnter(const physics::Collision& c) override;
    void onTriggerEnter(physics::Collider& other) override;

private:
    void touched(engine::SceneObject& by);
};

void registerBombProps();
