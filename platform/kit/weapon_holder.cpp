/*
 * Turns input into weapon use: switching, reloading, zooming, firing and throwing. Each update
 * finishes a due reload, handles selection, then the throwable, and last the weapon in hand.
 * Presses are found by comparing a button with its value from an earlier update, kept in the
 * last... fields, so these must be refreshed after each comparison. A raised throwable takes over
 * the trigger and ends the update before the weapon is handled. Shots, throws and the target check
 * all use the ray from aimRay and skip the holder's own body.
 */
#include "platform/kit/weapon_holder.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/hooks.h"
#include "platform/kit/input_state.h"
#include "platform/kit/query.h"
#include "platform/kit/throwable.h"
#include "platform/kit/weapon.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"

namespace kit {

engine::Ref<WeaponHolder> WeaponHolder::instance;

void WeaponHolder::awake() {
    // The first holder to wake keeps the place; later ones leave it alone.
    if (!instance) instance = this;
}

void WeaponHolder::onDestroy() {
    // Only the registered holder clears the reference, so destroying a second one doesn't take
    // away the first.
    if (instance.get() == this) instance.reset();
}

void WeaponHolder::start() {
    // The first weapon is carried by definition; a slot already chosen by content or the game stays.
    if (Weapon* first = weapon(firstSlot)) first->owned = true;
    Weapon* held = currentWeapon();
    // Taking the first weapon in hand is no switch: nothing was firing to stop.
    if (!held || !held->owned) currentSlot = isOwned(firstSlot) ? firstSlot : 0;
}

// Null for a slot outside the list, which lets the methods below take any slot number and test
// only the pointer.
Weapon* WeaponHolder::weapon(int32_t slot) const {
    if (slot < 0 || slot >= static_cast<int32_t>(weapons.size())) return nullptr;
    return weapons[slot].get();
}

Throwable* WeaponHolder::throwable() const {
    if (currentThrowable < 0 || currentThrowable >= static_cast<int32_t>(throwables.size())) return nullptr;
    return throwables[currentThrowable].get();
}

ThrownProjectile* WeaponHolder::lastThrown() const {
    return lastThrown_.get();
}

bool WeaponHolder::isOwned(int32_t slot) const {
    Weapon* w = weapon(slot);
    return w && w->owned;
}

void WeaponHolder::setOwned(int32_t slot, bool owned) {
    if (Weapon* w = weapon(slot)) w->owned = owned;
}

int32_t WeaponHolder::roundsLeft(int32_t slot) const {
    Weapon* w = weapon(slot);
    return w ? w->roundsLeft() : 0;
}

int32_t WeaponHolder::reloadAmount(int32_t slot) const {
    Weapon* w = weapon(slot);
    return w ? w->reloadAmount() : 0;
}

bool WeaponHolder::selectWeapon(int32_t slot, bool offhandThrow, bool offhandCancel) {
    // A cancel lowers the throwable without throwing it, even if offhandThrow is set too.
    // Otherwise a raised one is thrown as soon as a call comes without offhandThrow, and before
    // the switch, so raising and throwing take two calls.
    if (offhandCancel)
        raised_ = false;
    else if (raised_ && !offhandThrow)
        throwNow();
    Weapon* w = weapon(slot);
    bool taken = w && w->owned;
    // Choosing the weapon already in hand still returns true, but its reload goes on and firing
    // isn't stopped.
    if (taken && slot != currentSlot) {
        // Has to come before currentSlot changes, or the new weapon's reload would be cancelled
        // instead of the old one's.
        if (Weapon* old = currentWeapon()) old->cancelReload();
        currentSlot = slot;
        if (input) input->StopFire();
    }
    if (offhandThrow) raiseThrowable();
    return taken;
}

bool WeaponHolder::selectNext() {
    const int32_t n = static_cast<int32_t>(weapons.size());
    for (int32_t step = 1; step < n; ++step) {
        // Wraps round the list: with 3 weapons and slot 2 in hand, step 1 gives slot 0. The second
        // modulo brings a negative currentSlot into range: -2 of 4 with step 1 gives -1, then 3.
        // An empty list never enters the loop, so n is not zero here.
        int32_t slot = ((currentSlot + step) % n + n) % n;
        if (isOwned(slot)) return selectWeapon(slot);
    }
    return false;
}

void WeaponHolder::pickUp(int32_t slot) {
    Weapon* w = weapon(slot);
    if (!w) return;
    // Must come before selectWeapon, which refuses a weapon that isn't owned.
    w->owned = true;
    w->rounds = w->capacity();
    selectWeapon(slot);
}

void WeaponHolder::raiseThrowable() {
    if (!throwable()) return;
    raised_ = true;
    if (Weapon* w = currentWeapon()) w->cancelReload();
}

ThrownProjectile* WeaponHolder::throwNow() {
    if (!raised_) return nullptr;
    // Lowered before anything else, so one raise gives at most one throw, and a throwable that has
    // gone missing doesn't stay raised.
    raised_ = false;
    Throwable* t = throwable();
    if (!t) return nullptr;
    engine::Vec3 origin, dir;
    aimRay(origin, dir);
    ThrownProjectile* p = t->throwFrom(origin, dir, detail::bodyOf(body.get()));
    lastThrown_ = p;
    holdAfterThrow_ = true;
    return p;
}

void WeaponHolder::setThrowable(int32_t index) {
    // An index outside the list is ignored and the current choice stays.
    if (index >= 0 && index < static_cast<int32_t>(throwables.size())) currentThrowable = index;
}

void WeaponHolder::aimRay(engine::Vec3& origin, engine::Vec3& direction) const {
    const engine::Transform& t = aim ? aim->transform() : transform();
    origin = t.position();
    direction = t.forward();
}

bool WeaponHolder::targetInSight(const Weapon& w) const {
    uint32_t targets = detail::maskOf(targetLayers);
    // With no target layers nothing can match, so the ray is saved.
    if (!targets) return false;
    engine::Vec3 origin, dir;
    aimRay(origin, dir);
    physics::RaycastHit hit;
    // The first thing along the crosshair decides: a target behind a wall is not in sight.
    return detail::castRay(engine(), origin, dir, w.range, w.hitMask(), hit, detail::bodyOf(body.get())) &&
           (physics::layerBit(hit.collider->object().layer()) & targets) != 0;
}

void WeaponHolder::fireWeapon(Weapon& w, bool pressed) {
    // A weapon that isn't automatic fires only in the update where the press begins.
    if (!w.automatic && !pressed) return;
    engine::Vec3 origin, dir;
    aimRay(origin, dir);
    // An empty magazine starts its own reload, and the input is told to stop firing. Other
    // refusals change nothing, so a held automatic simply tries again in the next update.
    if (w.fire(origin, dir, detail::bodyOf(body.get())) == FireResult::Empty) {
        w.startReload();
        if (input) input->StopFire();
    }
}

void WeaponHolder::applyZoom(const Weapon* w) {
    bool z = input && input->zoomHold && w && w->canZoom();
    // The camera is written only when zoom starts or ends. A null weapon always means no zoom,
    // which is how a raised throwable ends it.
    if (z == zoomed_) return;
    zoomed_ = z;
    if (camera) camera->fieldOfView = z ? w->zoomFov : normalFov;
}

void WeaponHolder::update() {
    isKnife = hooks(engine()).knifeCheck(*this);
    if (engine().time().deltaTime <= 0) return; // paused: presses wait for the game to go on
    // Done before the input is read, so a weapon whose reload ends now can fire in this same
    // update.
    if (Weapon* w = currentWeapon()) w->updateReload();
    InputState* in = input.get();
    if (!in) return;

    if (in->selectNextPress && !lastNext_) selectNext();
    lastNext_ = in->selectNextPress;
    // The check for an empty list also guards the modulo. With 3 throwables, index 2 goes on to 0.
    if (in->selectGrenadePress && !lastNextGrenade_ && !throwables.empty())
        setThrowable((currentThrowable + 1) % static_cast<int32_t>(throwables.size()));
    lastNextGrenade_ = in->selectGrenadePress;

    // Pressing raises and letting go throws. If the trigger has already thrown it, raised_ is
    // false and letting go does nothing.
    if (in->grenadeHold && !lastGrenade_)
        raiseThrowable();
    else if (!in->grenadeHold && lastGrenade_ && raised_)
        throwNow();
    lastGrenade_ = in->grenadeHold;

    const bool trigger = in->fireHold || in->canShoot;
    const bool triggerPressed = trigger && !lastTrigger_;
    // Refreshed before the early return below, so a trigger held while the throwable is up counts
    // as one press.
    lastTrigger_ = trigger;
    if (raised_) {
        applyZoom(nullptr);
        if (triggerPressed) throwNow();
        return;
    }

    // Fetched again because the selection above may have changed the slot.
    Weapon* w = currentWeapon();
    if (in->reloadPress && !lastReload_ && w && w->startReload()) in->StopFire();
    lastReload_ = in->reloadPress;
    applyZoom(w);
    if (!w) return;
    // With autoShoot on, the trigger is ignored and a target under the crosshair decides.
    bool want = in->autoShoot ? targetInSight(*w) : trigger;
    // Keeps the press that threw from also firing the weapon. While the trigger stays down, want
    // is forced to false; the update that finds it up clears the flag, and the next press fires.
    // With autoShoot the target has to leave the crosshair first.
    if (holdAfterThrow_) {
        if (!want) holdAfterThrow_ = false;
        want = false;
    }
    // Worked out after the hold above, so the first shot after a throw counts as a new press,
    // which a weapon that isn't automatic needs.
    const bool pressed = want && !lastWant_;
    const bool released = !want && lastWant_;
    lastWant_ = want;
    if (want)
        fireWeapon(*w, pressed);
    else if (released)
        in->StopFire(); // the trigger let go, or the target left the crosshair
}

namespace detail {
void registerWeaponHolder() {
    engine::registerType<WeaponHolder>("WeaponHolder")
        .field("weapons", &WeaponHolder::weapons)
        .field("currentSlot", &WeaponHolder::currentSlot)
        .field("firstSlot", &WeaponHolder::firstSlot)
        .field("throwables", &WeaponHolder::throwables)
        .field("currentThrowable", &WeaponHolder::currentThrowable)
        .field("isKnife", &WeaponHolder::isKnife)
        .field("knifeSlot", &WeaponHolder::knifeSlot)
        .field("targetLayers", &WeaponHolder::targetLayers)
        .field("input", &WeaponHolder::input)
        .field("aim", &WeaponHolder::aim)
        .field("body", &WeaponHolder::body)
        .field("camera", &WeaponHolder::camera)
        .field("normalFov", &WeaponHolder::normalFov)
        .field("gc", &WeaponHolder::gc)
        .op("SelectWeapon", &WeaponHolder::SelectWeapon)
        .op("SelectWeapon", &WeaponHolder::SelectWeapon3)
        .op("SetOwned", &WeaponHolder::SetOwned)
        .op("SetFirstWeapon", &WeaponHolder::SetFirstWeapon)
        .op("SetThrowable", &WeaponHolder::SetThrowable)
        .op("PickUp", &WeaponHolder::PickUp)
        .op("RoundsLeft", &WeaponHolder::RoundsLeft)
        .op("ReloadAmount", &WeaponHolder::ReloadAmount);
}
} // namespace detail

} // namespace kit
