/*
 * Two timed steps schedule each other: hideBehind crouches and sets up comeOutAndFire, which
 * stands up, starts the firing and sets up hideBehind. The loop is entered at hiding, so a noticed
 * enemy takes cover before its first shot.
 */
#include "enemies/enemy_hider.h"

#include "enemies/enemy_base.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_object.h"

void EnemyHider::activateEnemy() {
    canLookAtPlayer = true;
    enemyBase = object().getComponent<EnemyBase>();
    hideBehind();
}

void EnemyHider::hideBehind() {
    // It also clears the loop's own timers, so a second noticing restarts one loop.
    cancelScheduled(); // ends the firing
    setBool("crouch", true);
    schedule("comeOutAndFire", engine().random().range(hideTimeMin, hideTimeMax));
}

void EnemyHider::comeOutAndFire() {
    setBool("crouch", false);
    // With fireSpeed at 1 and 2.5 s out of cover, shots fall at 1 and 2 s.
    schedule("Fire", 1.0);
    schedule("hideBehind", engine().random().range(fireTimeMin, fireTimeMax));
}

void registerEnemyHider() {
    using H = EnemyHider;
    registerEnemyBehaviour<H>("EnemyHider")
        .field("hideTimeMin", &H::hideTimeMin)
        .field("hideTimeMax", &H::hideTimeMax)
        .field("fireTimeMin", &H::fireTimeMin)
        .field("fireTimeMax", &H::fireTimeMax)
        .op("hideBehind", &H::hideBehind)
        .op("comeOutAndFire", &H::comeOutAndFire);
}
