// WeaponHolder: the player's weapons and what the input does with them. Its list is indexed by slot id
// (which weapon sits in which slot is content's business; empty slots are null), plus the throwables,
// the grenade first and the flash-bang second. Each frame it reads the InputState: switching, reloading,
// zoom, firing (by the fire flags, or by itself while a target is under the crosshair when automatic
// fire is on), raising and throwing the current throwable.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {
class SceneObject;
}
namespace physics {
class Collider;
}
namespace render {
class Camera;
}

namespace kit {

class InputState;
class Throwable;
class ThrownProjectile;
class Weapon;

class WeaponHolder : public engine::Component {
public:
    std::vector<engine::Ref<Weapon>> weapons;       // weapons[k] is slot k; null where there is none
    int32_t currentSlot = 0;                        // the weapon in hand; 0 = none
    int32_t firstSlot = 1;                          // taken in hand at start
    std::vector<engine::Ref<Throwable>> throwables; // 0 = grenade, 1 = flash-bang
    int32_t currentThrowable = 0;                   // index into throwables
    bool isKnife = false;                           // the weapon in hand counts as the knife (each frame)
    int32_t knifeSlot = 7;                          // what the neutral knife check compares with
    std::vector<int32_t> targetLayers;              // layers automatic fire shoots at
    engine::Ref<InputState> input;                  // the commands it follows
    engine::Ref<engine::SceneObject> aim;           // crosshair: shots leave its position along its forward
    engine::Ref<physics::Collider> body;            // the player's own collider, never hit by its shots
    engine::Ref<render::Camera> camera;             // zoom narrows its field of view
    float normalFov = 60;                           // the camera's field of view when not zoomed
    engine::Ref<engine::Component> gc;              // the game's controller, set by the game

    static engine::Ref<WeaponHolder> instance; // the first holder awake

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    Weapon* weapon(int32_t slot) const; // nullptr for an empty or unknown slot
    Weapon* currentWeapon() const { return weapon(currentSlot); }
    Throwable* throwable() const; // the current throwable, or nullptr
    bool isOwned(int32_t slot) const;
    void setOwned(int32_t slot, bool owned);
    int32_t roundsLeft(int32_t slot) const;   // 0 for an empty slot
    int32_t reloadAmount(int32_t slot) const; // 0 for an empty slot
    bool throwableRaised() const { return raised_; }
    bool zoomed() const { return zoomed_; }
    ThrownProjectile* lastThrown() const; // the projectile of the last throw while it lives

    // Takes the weapon of `slot` in hand (it must be carried). offhandThrow raises the current throwable
    // and comes back to `slot` after the throw; offhandCancel lowers a raised throwable without throwing.
    // With neither, a raised throwable is thrown first (the throw completes, then the gun comes back).
    bool selectWeapon(int32_t slot, bool offhandThrow = false, bool offhandCancel = false);
    bool selectNext();                // the next carried weapon by slot id, wrapping
    void pickUp(int32_t slot);        // carried, full magazine, in hand
    void raiseThrowable();            // the current throwable up; the gun waits
    ThrownProjectile* throwNow();     // throws a raised throwable
    void setThrowable(int32_t index); // current throwable; a raised one changes with it

    // By-name forms.
    bool SelectWeapon(int32_t slot) { return selectWeapon(slot); }
    bool SelectWeapon3(int32_t slot, bool offhandThrow, bool offhandCancel) {
        return selectWeapon(slot, offhandThrow, offhandCancel);
    }
    void SetOwned(int32_t slot, bool owned) { setOwned(slot, owned); }
    void SetFirstWeapon(int32_t slot) { firstSlot = slot; }
    void SetThrowable(int32_t index) { setThrowable(index); }
    void PickUp(int32_t slot) { pickUp(slot); }
    int32_t RoundsLeft() { return roundsLeft(currentSlot); }
    int32_t ReloadAmount() { return reloadAmount(currentSlot); }

private:
    void aimRay(engine::Vec3& origin, engine::Vec3& direction) const;
    bool targetInSight(const Weapon& w) const;
    void fireWeapon(Weapon& w, bool pressed);
    void applyZoom(const Weapon* w);

    bool raised_ = false; // a throwable is up
    bool zoomed_ = false;
    bool holdAfterThrow_ = false; // the press that threw does not also fire the gun
    // Input flags as last seen, for presses.
    bool lastTrigger_ = false, lastReload_ = false, lastNext_ = false, lastNextGrenade_ = false;
    bool lastGrenade_ = false, lastWant_ = false;
    engine::Ref<ThrownProjectile> lastThrown_;
};

} // namespace kit
