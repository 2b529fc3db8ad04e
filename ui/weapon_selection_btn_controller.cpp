/*
 * Lights or dims one carousel entry and shows or hides its preview, according to the index the
 * carousel passes to setUpNewIndex. An active entry starts its fade at once; an inactive one keeps
 * the request in pendingFade_ until onEnable starts it. Both directions end in one coroutine that
 * moves the image's opacity a little each frame. Prices, stock and buttons are left to the
 * carousel, which also asks owned whether the item is still for sale.
 */
#include "ui/weapon_selection_btn_controller.h"

#include "platform/engine/engine.h"
#include "platform/engine/math.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/ui/graphic.h"
#include "ui/hud_widgets.h"

namespace {
constexpr const char* kFadeRoutine = "fade";
}

void WeaponSelectionBtnController::onEnable() {
    // The carousel sets its entries up when it is enabled, before its children are.
    if (pendingFade_ != Fade::None) startFade(pendingFade_);
}

// Enabling the entry does not bring the preview back; the next setUpNewIndex does, if this entry
// is in view.
void WeaponSelectionBtnController::onDisable() {
    hud::setShown(gun3D, false);
}

void WeaponSelectionBtnController::setUpNewIndex(int index) {
    // The match is on gunIndex, not on the place in the list, so gunIndex must equal the entry's
    // position in the carousel.
    const bool inView = gunIndex == index;
    hud::setShown(gun3D, inView);
    const Fade f = inView ? Fade::In : Fade::Out;
    if (isActiveAndEnabled())
        startFade(f);
    else
        pendingFade_ = f; // starts when the entry wakes
}

void WeaponSelectionBtnController::startFade(Fade f) {
    // Cleared so that a later enable does not replay a fade already started.
    pendingFade_ = Fade::None;
    // A newer fade replaces the running one, so quick arrow presses do not leave two writing each frame.
    stopRoutine(kFadeRoutine);
    startRoutine(f == Fade::In ? fadeIn() : fadeOut(), kFadeRoutine);
}

engine::Routine WeaponSelectionBtnController::fadeIn() {
    return fade(kDimmed, kLit);
}

engine::Routine WeaponSelectionBtnController::fadeOut() {
    return fade(kLit, kDimmed);
}

engine::Routine WeaponSelectionBtnController::fade(float from, float to) {
    // Each fade starts from its own fixed value, whatever the opacity is now.
    float value = from;
    // Going from 0.5 to 0.9 at 1 per second takes about 0.4 s. moveTowards stops exactly on the
    // target, so the equality test ends the loop. The image is looked up again after every wait
    // because it may have been removed in between.
    for (;;) {
        auto* image = object().getComponent<ui::Image>();
        if (!image) co_return;
        image->setAlpha(value);
        if (value == to) co_return;
        co_await engine::nextFrame();
        value = engine::moveTowards(value, to, engine().time().dt() * kFadeRate);
    }
}

// Ownership is read from the buy button's own active flag, not from the store. An entry without a
// buy button counts as not owned.
bool WeaponSelectionBtnController::owned() const {
    return buyObj && !buyObj->activeSelf();
}

void registerWeaponSelectionBtnController() {
    engine::registerType<WeaponSelectionBtnController>("WeaponSelectionBtnController")
        .field("weaponName", &WeaponSelectionBtnController::weaponName)
        .field("gunIndex", &WeaponSelectionBtnController::gunIndex)
        .field("gunPrice", &WeaponSelectionBtnController::gunPrice)
        .field("selectButton", &WeaponSelectionBtnController::selectButton)
        .field("selectedText", &WeaponSelectionBtnController::selectedText)
        .field("buyObj", &WeaponSelectionBtnController::buyObj)
        .field("gun3D", &WeaponSelectionBtnController::gun3D)
        .field("stockKey", &WeaponSelectionBtnController::stockKey)
        .field("stockText", &WeaponSelectionBtnController::stockText)
        .op("setUpNewIndex", &WeaponSelectionBtnController::setUpNewIndex)
        .op("fadeIn", &WeaponSelectionBtnController::fadeIn)
        .op("fadeOut", &WeaponSelectionBtnController::fadeOut);
}
