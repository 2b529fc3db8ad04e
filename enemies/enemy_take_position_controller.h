// EnemyTakePositionController: walks the older scripted enemy sideways to one spot, aiming, and then has
// it fire from there.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"

namespace engine {
class SceneObject;
}

class EnemyTakePositionController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> positionToTake; // the spot; none = it only takes up the walk
    bool moveRight = false;                          // which walk it shows
    float movementSpeed = 1.5f;                      // units per second
    float startWaitTime = 0.5f;                      // seconds before it sets off
    engine::Vec3 initialPos{0.0f};                   // where it stood when it set off

    static constexpr float kArrived = 0.2f;

    engine::Routine moveToTargetPosition();
    engine::Routine startMovingEnemy();

private:
    void setWalk(bool right, bool on);
};

void registerEnemyTakePositionController();
