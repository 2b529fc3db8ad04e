// WeaponPickup: a weapon lying in the level, on a trigger collider. While the player's body is inside it
// offers the pick-up button; the use press takes it: the weapon of its slot becomes carried, full and in
// hand, and the pick-up disappears.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace kit {

class WeaponHolder;

class WeaponPickup : public engine::Component {
public:
    int32_t slot = 1;                 // the holder slot it gives
    std::string label = "Pick up";    // shown on the pick-up button
    engine::Ref<WeaponHolder> holder; // none = the holder's instance

    void update() override;
    void onTriggerEnter(physics::Collider& other) override;
    void onTriggerExit(physics::Collider& other) override;
    void onDisable() override;

    bool inReach() const { return inReach_; }
    bool taken() const { return taken_; }

private:
    WeaponHolder* target() const;
    void offer(bool on);
    bool inReach_ = false;
    bool taken_ = false;
};

} // namespace kit
