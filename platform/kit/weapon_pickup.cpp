/*
 * A PlayerBody entering or leaving the trigger sets and clears an in-reach flag, and only while it
 * is set does the per-frame update look for a use press. A take passes the slot to the holder,
 * withdraws the button and destroys the pick-up's object.
 */
#include "platform/kit/weapon_pickup.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/input_state.h"
#include "platform/kit/player_body.h"
#include "platform/kit/weapon_holder.h"
#include "platform/physics/collider.h"

namespace kit {

WeaponHolder* WeaponPickup::target() const {
    return holder ? holder.get() : WeaponHolder::instance.get();
}

void WeaponPickup::offer(bool on) {
    WeaponHolder* h = target();
    if (h && h->input) h->input->ShowPickUpButton(on, on ? label : std::string());
}

void WeaponPickup::onTriggerEnter(physics::Collider& other) {
    if (taken_ || !other.object().getComponentInParent<PlayerBody>()) return;
    inReach_ = true;
    offer(true);
}

void WeaponPickup::onTriggerExit(physics::Collider& other) {
    if (!inReach_ || !other.object().getComponentInParent<PlayerBody>()) return;
    inReach_ = false;
    offer(false);
}

void WeaponPickup::onDisable() {
    // The button belongs to the holder's input, not to this component, so it must be withdrawn
    // here or it could stay up.
    if (inReach_) offer(false);
    inReach_ = false;
}

void WeaponPickup::update() {
    if (!inReach_ || taken_) return;
    WeaponHolder* h = target();
    if (!h || !h->input || !h->input->usePress) return;
    // Latched before destroy, so a further update or trigger enter cannot offer or give the weapon
    // again.
    taken_ = true;
    h->pickUp(slot);
    offer(false);
    inReach_ = false;
    engine().destroy(object());
}

namespace detail {
void registerWeaponPickup() {
    engine::registerType<WeaponPickup>("WeaponPickup")
        .field("slot", &WeaponPickup::slot)
        .field("label", &WeaponPickup::label)
        .field("holder", &WeaponPickup::holder);
}
} // namespace detail

} // namespace kit
