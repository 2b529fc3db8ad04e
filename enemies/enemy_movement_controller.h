// EnemyMovementController: walks the older scripted enemy back and forth between where it stood and
// maxMoveTo while it aims, as EnemyController's fire and move cycle switches it on and off.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"

class EnemyMovementController : public engine::Component {
public:
    engine::Vec3 maxMoveTo{0.0f};  // world position: the other end of the line
    engine::Vec3 initialPos{0.0f}; // where it stood when enabled
    float movementSpeed = 1.0f;    // units per second
    float startWait = 0.5f;        // seconds before the first move
    bool canMove = false;          // moving now
    bool isMoveRight = false;      // direction of the current move
    engine::Vec3 targetPos{0.0f};  // the end it walks to

    static constexpr float kTurnDistance = 0.2f;

    void onEnable() override;
    void update() override;

    engine::Routine startChangingPos();
    void startMoving();
    void stopMoving();

private:
    void setWalk(bool right, bool on);
};

void registerEnemyMovementController();
