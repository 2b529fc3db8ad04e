/*
 * Being activated lets it turn to the player and starts its Fire timer, one fireSpeed() away.
 */
#include "enemies/enemy_stationary.h"

void EnemyStationary::activateEnemy() {
    canLookAtPlayer = true;
    schedule("Fire", fireSpeed());
}

void registerEnemyStationary() {
    registerEnemyBehaviour<EnemyStationary>("EnemyStationary");
}
