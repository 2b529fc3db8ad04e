// EnemyHider: crouches in cover, comes out to fire for a while, and hides again.
#pragma once

#include "enemies/enemy_behaviour.h"

class EnemyHider : public EnemyBehaviour {
public:
    float hideTimeMin = 2.0f; // seconds in cover
    float hideTimeMax = 3.0f;
    float fireTimeMin = 2.0f; // seconds out of cover
    float fireTimeMax = 3.0f;

    void activateEnemy() override;
    void hideBehind();
    void comeOutAndFire();
};

void registerEnemyHider();
