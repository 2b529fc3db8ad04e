// EnemyStrafer: walks sideways between where it stands and maxMoveToPos while it aims, and stops to fire.
// Strafing and firing take turns: startStrafing cancels the Fire timer that stopStraffing started.
#pragma once

#include "enemies/enemy_behaviour.h"
#include "platform/engine/math.h"

class EnemyStrafer : public EnemyBehaviour {
public:
    float strafeSpeed = 1.0f;     // units per second
    float fireIntervalMin = 2.0f; // seconds of firing between strafes
    float fireIntervalMax = 3.0f;
    float strafIntervalMin = 1.5f; // seconds of strafing
    float strafIntervalMax = 2.5f;
    engine::Vec3 initialPos{0.0f};   // where it stood when enabled
    engine::Vec3 maxMoveToPos{0.0f}; // world position: the other end of the strafe line
    bool isMoveRight = false;        // direction of the current strafe
    float startWait = 1.0f;          // seconds before the first strafe
    engine::Vec3 targetPos{0.0f};    // the end it walks to
    bool canMove = false;            // strafing now

    static constexpr float kTurnDistance = 0.2f;

    void onEnable() override;
    void update() override;
    void activateEnemy() override;
    void deadAction() override;
    void flashedEnemy() override;
    void recoverFromFlash() override;

    void startStrafing();
    void stopStraffing();

private:
    void setWalk(bool right, bool on);
};

void registerEnemyStrafer();
