#include "platform/kit/kit.h"

namespace kit::detail {
void registerInputState();
void registerWeaponHolder();
void registerWeapon();
void registerThrowables();
void registerPlayerBody();
void registerLookController();
void registerPlayerMovement();
void registerBodyRemover();
void registerRagdollSwitch();
void registerPositionalSound();
void registerArrow();
void registerWeaponPickup();
void registerDamageReceiver();
} // namespace kit::detail

namespace kit {

void registerTypes() {
    // Update order follows registration: input first, then movement and look, then the weapons, so a
    // shot leaves from where the player stands and faces this frame.
    detail::registerInputState();
    detail::registerPlayerMovement();
    detail::registerLookController();
    detail::registerWeapon();
    detail::registerWeaponHolder();
    detail::registerThrowables();
    detail::registerPlayerBody();
    detail::registerBodyRemover();
    detail::registerRagdollSwitch();
    detail::registerPositionalSound();
    detail::registerArrow();
    detail::registerWeaponPickup();
    detail::registerDamageReceiver();
}

} // namespace kit
