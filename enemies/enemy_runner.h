// EnemyRunner: runs its route (its start, then each point in turn, then its start again) and fires while
// it stands at each point; with stopAtLast it stays at the last point and fires from there.
#pragma once

#include <cstdint>
#include <vector>

#include "enemies/enemy_behaviour.h"
#include "platform/engine/math.h"
#include "platform/engine/routine.h"

class EnemyRunner : public EnemyBehaviour {
public:
    std::vector<engine::Vec3> moveToPoints; // world positions; entry 0 becomes the start position
    int32_t currentPointIndex = 0;          // the point it runs to or stands at
    float startDelay = 1.0f;                // seconds before the first run
    float stayTimeMin = 2.0f;               // seconds at each point
    float stayTimeMax = 3.0f;
    bool stopAtLast = false; // stay at the last point instead of looping

    static constexpr float kRunSpeed = 4.0f;
    static constexpr float kArrived = 0.1f;

    void onEnable() override;
    void activateEnemy() override;
    void deadAction() override;
    void flashedEnemy() override;

    engine::Routine runAtPoint(float startWait);
};

void registerEnemyRunner();
