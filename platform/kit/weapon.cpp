/*
 * Fires hit-scan shots and times the pauses between shots and the reloads. fire refuses during a
 * reload, before the next shot is due or with an empty magazine; otherwise it takes a round, bends
 * the aim within the spread cone, casts one ray and passes a hit to strike. A reload needs two
 * calls: startReload sets its end time, and updateReload must be called repeatedly, since the
 * magazine is filled only there.
 */
#include "platform/kit/weapon.h"

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/random.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/damage_receiver.h"
#include "platform/kit/hooks.h"
#include "platform/kit/query.h"
#include "platform/physics/collider.h"
#include "platform/render/overlays.h"
#include "platform/render/particle_emitter.h"

namespace kit {

namespace {
constexpr double kTimeEpsilon = 1e-6; // the engine's own tolerance for "time reached"

// A direction inside a cone of half-angle `degrees` around `dir` (the engine's seeded generator, so a
// run replays the same spray).
engine::Vec3 spreadDirection(engine::Engine& e, engine::Vec3 dir, float degrees) {
    if (degrees <= 0) return dir;
    // Up crossed with a nearly vertical direction is close to zero and can't be normalised
    // reliably, so the right axis takes over there.
    engine::Vec3 side = std::abs(dir.y) < 0.99f ? glm::normalize(glm::cross(engine::kUp, dir))
                                                : glm::normalize(glm::cross(engine::kRight, dir));
    engine::Vec3 up = glm::cross(dir, side);
    // The offset is measured one unit along dir, which must have unit length. At 5 degrees tan
    // gives about 0.087, the widest offset from a point in the unit circle.
    glm::vec2 p = e.random().insideUnitCircle() * std::tan(glm::radians(degrees));
    return glm::normalize(dir + side * p.x + up * p.y);
}
} // namespace

double Weapon::now() const {
    return engine().time().time;
}

uint32_t Weapon::hitMask() const {
    return detail::maskWithout(ignoreLayers);
}

void Weapon::awake() {
    audio::preload(fireSound);
    audio::preload(reloadSound);
    if (kind == WeaponKind::Gun) render::Overlays::of(engine()); // its shots are drawn there: made now
}

FireResult Weapon::fire(engine::Vec3 origin, engine::Vec3 direction, physics::BodyId ignore) {
    if (reloading_) return FireResult::Reloading;
    // Tested before the magazine, so an empty weapon answers NotReady until its pause is over and
    // Empty only then.
    if (now() + kTimeEpsilon < nextShot_) return FireResult::NotReady;
    const int32_t left = roundsLeft();
    if (capacity() > 0 && left <= 0) return FireResult::Empty;
    // Counted from this shot and not from the old deadline, so late frames are never made up by a
    // burst: due at 1.20 but fired at 1.21 with fireRate 0.2, the next is due at 1.41.
    nextShot_ = now() + fireRate;
    // Stored from left because rounds may still be -1 for full: the first shot from a magazine of
    // 12 stores 11.
    if (capacity() > 0) rounds = left - 1;

    engine::Vec3 dir = spreadDirection(engine(), glm::normalize(direction), spread);
    if (fireSound) audio::Audio::of(engine()).playAt(fireSound.name, origin);
    if (muzzleFlash) muzzleFlash->emit(3);
    physics::RaycastHit hit;
    const bool struck = detail::castRay(engine(), origin, dir, range, hitMask(), hit, ignore);
    // hit is read only when something was struck; a miss is drawn to the end of the range with
    // layer 0.
    if (kind == WeaponKind::Gun) // drawn as a tracer and an impact; nothing reads it back
        render::Overlays::of(engine()).markShot(engine(), origin, struck ? hit.point : origin + dir * range, struck,
                                                struck ? hit.collider->object().layer() : 0);
    if (struck) strike(*hit.collider, hit.point, dir);
    return FireResult::Fired;
}

// The hook gets the damage cut to a whole number and the receiver gets it as it is: 12.7 arrives
// as 12 and as 12.7. The receiver is looked up through the parents, so a limb's collider can hurt
// the whole character.
void Weapon::strike(physics::Collider& collider, engine::Vec3 point, engine::Vec3 direction) {
    WeaponHit h;
    h.weapon = this;
    h.collider = &collider;
    h.point = point;
    h.direction = direction;
    h.damage = integerDamage();
    hooks(engine()).weaponHit(h);
    // The kit's own receivers are test targets; game objects are hurt through the hook alone.
    if (auto* r = collider.object().getComponentInParent<DamageReceiver>()) r->takeDamage(damage);
}

bool Weapon::startReload() {
    if (reloading_ || capacity() == 0 || roundsLeft() >= capacity()) return false;
    reloading_ = true;
    reloadEnds_ = now() + reloadTime;
    if (reloadSound) audio::Audio::of(engine()).playAt(reloadSound.name, transform().position());
    return true;
}

void Weapon::cancelReload() {
    // The rounds stay as they were before the reload, and the next startReload waits the full time
    // again.
    reloading_ = false;
}

bool Weapon::updateReload() {
    if (!reloading_ || now() + kTimeEpsilon < reloadEnds_) return false;
    // Cleared and refilled before the hook runs, so the hook sees a full weapon that is ready to
    // reload again.
    reloading_ = false;
    rounds = capacity();
    hooks(engine()).reloadEnded(*this);
    return true;
}

namespace detail {
void registerWeapon() {
    engine::registerEnum<WeaponKind>("WeaponKind", {{"Gun", WeaponKind::Gun}, {"Knife", WeaponKind::Knife}});
    engine::registerType<Weapon>("Weapon")
        .field("slot", &Weapon::slot)
        .field("kind", &Weapon::kind)
        .field("owned", &Weapon::owned)
        .field("damage", &Weapon::damage)
        .field("fireRate", &Weapon::fireRate)
        .field("range", &Weapon::range)
        .field("spread", &Weapon::spread)
        .field("magazine", &Weapon::magazine)
        .field("rounds", &Weapon::rounds)
        .field("reloadTime", &Weapon::reloadTime)
        .field("automatic", &Weapon::automatic)
        .field("zoomFov", &Weapon::zoomFov)
        .field("ignoreLayers", &Weapon::ignoreLayers)
        .field("fireSound", &Weapon::fireSound)
        .field("reloadSound", &Weapon::reloadSound)
        .field("muzzleFlash", &Weapon::muzzleFlash)
        .op("Reload", &Weapon::Reload)
        .op("RoundsLeft", &Weapon::RoundsLeft)
        .op("ReloadAmount", &Weapon::ReloadAmount);
}
} // namespace detail

} // namespace kit
