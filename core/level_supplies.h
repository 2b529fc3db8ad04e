// What a level hands the player for its mission on top of the store's stock: the grenades its grenade
// condition needs. They are the first thrown and are the mission's only: what is left of them at the
// end is not kept, and the stored stock changes only once they are gone.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"

class LevelSupplies : public engine::Component {
public:
    static constexpr int32_t kMaxGrenades = 20; // more would not fit the HUD's counter

    int32_t grenades = 0; // handed out at the start of the mission, 0..kMaxGrenades

    // The authored count, clamped to what a mission may hand out.
    int32_t handedGrenades() const;
};

void registerLevelSupplies();
