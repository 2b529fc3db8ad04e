/*
 * Takes hits on a test target, counting each one and lowering its hit points, and registers the
 * type's fields and by-name calls.
 */
#include "platform/kit/damage_receiver.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"

namespace kit {

void DamageReceiver::takeDamage(float amount) {
    if (dead()) return;
    ++hits_;
    lastDamage_ = amount;
    hitPoints -= amount;
    // Hits after death return early, so only the killing hit gets here.
    if (dead() && destroyOnDeath) engine().destroy(object());
}

namespace detail {
void registerDamageReceiver() {
    engine::registerType<DamageReceiver>("DamageReceiver")
        .field("hitPoints", &DamageReceiver::hitPoints)
        .field("destroyOnDeath", &DamageReceiver::destroyOnDeath)
        .op("ApplyDamage", &DamageReceiver::ApplyDamage)
        .op("Hits", &DamageReceiver::Hits);
}
} // namespace detail

} // namespace kit
