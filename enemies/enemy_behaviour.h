// EnemyBehaviour: what the four scripted behaviours (EnemyStationary, EnemyStrafer, EnemyRunner,
// EnemyHider) share: facing the target every frame while canLookAtPlayer, the repeating Fire timer, and
// the steps EnemyBase calls at noticing, death, a flash-bang and recovery. Each behaviour sits on the same
// object as its EnemyBase; all its timing is named timers and routines on itself.
#pragma once

#include <string_view>

#include "enemies/enemy_base.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/registry.h"

class EnemyBehaviour : public engine::Component {
public:
    bool canLookAtPlayer = false;     // turn toward the target every frame
    engine::Ref<EnemyBase> enemyBase; // on the same object, taken when enabled

    void onEnable() override;
    void update() override;

    // Noticing: starts this behaviour's loop (the target is EnemyBase's business).
    virtual void activateEnemy() {}
    // One shot, and the next one fireSpeed later.
    void Fire();
    virtual void deadAction();
    virtual void flashedEnemy();
    virtual void recoverFromFlash();

protected:
    float fireSpeed() const; // EnemyBase's, 1 s without one
    void setBool(std::string_view name, bool value);
};

// The fields and operations every behaviour registers under its own type name.
template <class T> engine::TypeBuilder<T> registerEnemyBehaviour(std::string_view name) {
    auto b = engine::registerType<T>(name);
    b.field("canLookAtPlayer", &T::canLookAtPlayer)
        .field("enemyBase", &T::enemyBase)
        .op("activateEnemy", &T::activateEnemy)
        .op("Fire", &T::Fire)
        .op("deadAction", &T::deadAction)
        .op("flashedEnemy", &T::flashedEnemy)
        .op("recoverFromFlash", &T::recoverFromFlash);
    return b;
}
