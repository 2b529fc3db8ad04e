/*
 * Turns button calls into the flags that the kit reads, and pushes weapon state out to the HUD.
 * Pick-ups and the end of firing go on to the engine's hooks, so the game decides what follows.
 * The HUD references are optional: each is tested before use, and an unset one is skipped.
 */
#include "platform/kit/input_state.h"

#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/kit/hooks.h"
#include "platform/ui/graphic.h"

namespace kit {

// Press and release both land here. Only a press schedules the ammunition update, and a release
// cancels nothing, so a quick tap still gets it.
void InputState::PickWeapon(bool value) {
    usePress = value;
    useHold = value;
    // Scheduled by name, so this string has to match the op registered below.
    if (value) schedule("UpdateAmo", kUpdateAmoDelay);
}

void InputState::UpdateAmo() {
    hooks(engine()).ammoUpdate(*this);
}

// The shoot button is hidden while automatic fire is on. canShoot is left as it was.
void InputState::WeaponOperateState(bool value) {
    autoShoot = value;
    if (shootButton) shootButton->setActive(!value);
}

// The label is replaced even when the button is being hidden.
void InputState::ShowPickUpButton(bool value, std::string text) {
    if (pickUpButton) pickUpButton->setActive(value);
    if (pickUpText) pickUpText->text = std::move(text);
}

void InputState::setBulletInfo(int32_t totalInClip, int32_t remainingInMag) {
    // With 12 rounds left of 30 the text reads "12/30" and the bar fills to 0.4.
    if (bulletText) bulletText->text = std::to_string(remainingInMag) + "/" + std::to_string(totalInClip);
    // A weapon without a magazine shows an empty bar rather than dividing by zero.
    if (bulletBar)
        bulletBar->setFillAmount(totalInClip > 0 ? float(remainingInMag) / float(totalInClip) : 0.0f);
}

// The neutral hook clears canShoot unless autoShoot is set; an installed override may do
// otherwise.
void InputState::StopFire() {
    hooks(engine()).stopFire(*this);
}

namespace detail {
void registerInputState() {
    engine::registerType<InputState>("InputState")
        .field("fireHold", &InputState::fireHold)
        .field("reloadPress", &InputState::reloadPress)
        .field("sprintHold", &InputState::sprintHold)
        .field("zoomHold", &InputState::zoomHold)
        .field("crouchHold", &InputState::crouchHold)
        .field("grenadeHold", &InputState::grenadeHold)
        .field("selectNextPress", &InputState::selectNextPress)
        .field("selectGrenadePress", &InputState::selectGrenadePress)
        .field("usePress", &InputState::usePress)
        .field("useHold", &InputState::useHold)
        .field("moveX", &InputState::moveX)
        .field("moveY", &InputState::moveY)
        .field("lookX", &InputState::lookX)
        .field("lookY", &InputState::lookY)
        .field("autoShoot", &InputState::autoShoot)
        .field("canShoot", &InputState::canShoot)
        .field("shootButton", &InputState::shootButton)
        .field("pickUpButton", &InputState::pickUpButton)
        .field("pickUpText", &InputState::pickUpText)
        .field("bulletText", &InputState::bulletText)
        .field("bulletBar", &InputState::bulletBar)
        .op("Shoot", &InputState::Shoot)
        .op("Crouch", &InputState::Crouch)
        .op("Zoom", &InputState::Zoom)
        .op("Reload", &InputState::Reload)
        .op("SelectGrenade", &InputState::SelectGrenade)
        .op("SwitchWeapon", &InputState::SwitchWeapon)
        .op("PickWeapon", &InputState::PickWeapon)
        .op("UpdateAmo", &InputState::UpdateAmo)
        .op("WeaponOperateState", &InputState::WeaponOperateState)
        .op("ShowPickUpButton", &InputState::ShowPickUpButton)
        .op("setBulletInfo", &InputState::setBulletInfo)
        .op("StopFire", &InputState::StopFire);
}
} // namespace detail

} // namespace kit
