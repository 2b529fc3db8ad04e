// EnemyStationary: stands where it is placed and fires every fireSpeed once it has noticed the player.
#pragma once

#include "enemies/enemy_behaviour.h"

class EnemyStationary : public EnemyBehaviour {
public:
    void activateEnemy() override;
};

void registerEnemyStationary();
