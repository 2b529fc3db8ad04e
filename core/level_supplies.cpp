/*
 * Brings the authored count into 0..kMaxGrenades each time it is read: 25 hands out 20, and -3
 * hands out none.
 */
#include "core/level_supplies.h"

#include <algorithm>

#include "platform/engine/registry.h"

int32_t LevelSupplies::handedGrenades() const {
    return std::clamp<int32_t>(grenades, 0, kMaxGrenades);
}

void registerLevelSupplies() {
    using namespace engine;
    registerType<LevelSupplies>("LevelSupplies").field("grenades", &LevelSupplies::grenades);
}
