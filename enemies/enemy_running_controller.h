// EnemyRunningController: runs the older scripted enemy to the next point of its route, then hands back
// to EnemyController, which aims from there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"

class EnemyRunningController : public engine::Component {
public:
    std::vector<engine::Vec3> moveToPoints; // world positions of the route
    int32_t currentPointIndex = -1;         // -1 before the first run, so the first run goes to point 0
    float firstRunDelay = 0.5f;             // seconds before a run to point 0

    static constexpr float kRunSpeed = 3.0f;
    static constexpr float kArrived = 0.1f;

    void moveToNextPoint();
    engine::Routine runTowardsPoint();
};

void registerEnemyRunningController();
