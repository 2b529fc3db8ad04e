// The bot's human profile: what it knows of the enemies (those seen within its view, alerted ones heard
// near it), the reaction delay before it goes for one, its hand's aim error, and the search of a level
// while it knows of nobody. The sharp profile never comes here.
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "apps/sim/bot.h"
#include "apps/sim/bot_world.h"
#include "core/game_controller.h"
#include "core/level_controller.h"
#include "enemies/enemy_base.h"
#include "enemies/enemy_controller.h"
#include "enemies/ship_enemy.h"
#include "enemies/terrorist_controller.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/kit/input_state.h"
#include "platform/kit/weapon.h"
#include "platform/kit/weapon_holder.h"
#include "platform/navigation/nav_mesh.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"

namespace bot {

namespace {

using engine::Vec2;
using engine::Vec3;

constexpr uint64_t kSenseFrames = 3;              // sight and hearing are checked this often
constexpr float kLookoutSpacing = 5.0f;           // metres between the points it searches
constexpr float kLookoutReached = 4.0f;           // walked this near, a point counts as looked at
constexpr float kLookoutSeen = 15.0f;             // or seen in the open from this near
constexpr double kLookoutPatience = 20;           // seconds before a point not reached is given up
constexpr std::size_t kLookoutChecksPerSense = 6; // points tested for being looked at per check
constexpr double kNever = 1e300;

// An enemy that has started his fight makes himself heard: a soldier alerted, a terrorist past his
// set-up and alerted, a gunman that has noticed the player.
bool alerted(const engine::Component& enemy) {
    if (auto* t = dynamic_cast<const TerroristController*>(&enemy))
        return !t->canAlertOther && !t->isScheduled("setup");
    if (auto* s = dynamic_cast<const ShipEnemy*>(&enemy)) return s->Alerted;
    if (auto* b = dynamic_cast<const EnemyBase*>(&enemy)) return static_cast<bool>(b->target);
    if (auto* c = dynamic_cast<const EnemyController*>(&enemy)) return static_cast<bool>(c->target);
    return false;
}

// The living enemies of the scene, in load order, into out (cleared first).
void livingEnemies(engine::Engine& e, std::vector<engine::Component*>& out) {
    thread_local std::vector<TerroristController*> terrorists;
    thread_local std::vector<ShipEnemy*> soldiers;
    thread_local std::vector<EnemyBase*> gunmen;
    thread_local std::vector<EnemyController*> older;
    terrorists.clear();
    soldiers.clear();
    gunmen.clear();
    older.clear();
    e.findObjectsOfType(terrorists);
    e.findObjectsOfType(soldiers);
    e.findObjectsOfType(gunmen);
    e.findObjectsOfType(older);
    out.clear();
    out.insert(out.end(), terrorists.begin(), terrorists.end());
    out.insert(out.end(), soldiers.begin(), soldiers.end());
    out.insert(out.end(), gunmen.begin(), gunmen.end());
    out.insert(out.end(), older.begin(), older.end());
    std::erase_if(out, [](engine::Component* c) { return isDown(*c) || c->object().destroyPending(); });
}

// Nothing stands between eye and point on the player's shot layers.
bool openView(engine::Engine& e, Vec3 eye, Vec3 point) {
    const Vec3 d = point - eye;
    const float len = glm::length(d);
    if (!(len > 1e-3f)) return true;
    physics::RaycastHit hit;
    return !physics::raycast(e, eye, d / len, len, physics::kDefaultMask, hit, false, playerBody());
}

} // namespace

void Bot::forgetLevel() {
    known_.clear();
    lookouts_.clear();
    lookedAt_.clear();
    lookCursor_ = 0;
    lookGoal_ = -1;
    nextReadyAt_ = kNever;
    nextAimErrorAt_ = 0;
    nextSenseFrame_ = 0;
    sensedLevel_.reset();
}

Bot::Known* Bot::knownOf(const engine::Component& enemy) {
    for (Known& k : known_)
        if (k.enemy.get() == &enemy) return &k;
    return nullptr;
}

bool Bot::readyFor(const engine::Component& enemy) const {
    for (const Known& k : known_)
        if (k.enemy.get() == &enemy)
            return k.noticed && k.located && engine_.time().time >= k.reactAt && !isDown(enemy);
    return false;
}

void Bot::sense(Vec3 eye, Vec3 forward) {
    GameController* gc = GameController::instance.get();
    LevelController* level = gc ? gc->level.get() : nullptr;
    if (sensedLevel_.get() != level) { // a new mission: nothing is known yet
        forgetLevel();
        sensedLevel_ = level;
    }
    const uint64_t frame = engine_.time().frameCount;
    if (frame < nextSenseFrame_) return;
    nextSenseFrame_ = frame + kSenseFrames;
    const double now = engine_.time().time;

    livingEnemies(engine_, seenScratch_);
    for (engine::Component* enemy : seenScratch_) {
        Known* k = knownOf(*enemy);
        if (!k) {
            Known fresh;
            fresh.enemy = enemy;
            fresh.head = zoneOf(*enemy, "Head");
            fresh.body = zoneOf(*enemy, "Body");
            known_.push_back(std::move(fresh));
            k = &known_.back();
        }
        const Vec3 at = enemy->transform().position();
        bool seen = false;
        for (physics::Collider* zone : {k->body.get(), k->head.get()}) {
            const Vec3 point = zone ? centreOf(*zone) : at + Vec3(0, 1.1f, 0);
            if (inViewCone(eye, forward, point, kHuman.viewHalfAngle, kHuman.viewRange) &&
                inSight(eye, point, *enemy)) {
                seen = true;
                break;
            }
        }
        const bool heard = alerted(*enemy) && glm::length(at - eye) <= kHuman.hearingRange;
        if (!seen && !heard) continue;
        if (!k->noticed || now - k->lastSensed > kHuman.forgetSeconds) {
            k->reactAt = now + rng_.range(kHuman.reactionMin, kHuman.reactionMax);
            nextReadyAt_ = std::min(nextReadyAt_, k->reactAt);
        }
        k->noticed = true;
        k->located = true;
        k->lastSensed = now;
        k->lastAt = at;
    }
}

Vec3 Bot::handAim(Vec3 eye, Vec3 aimPoint, float zoom) {
    const double now = engine_.time().time;
    if (now >= nextAimErrorAt_) {
        const float size = rng_.value(), direction = rng_.value();
        aimError_ = aimError(kHuman.aimErrorMin, kHuman.aimErrorMax, size, direction);
        nextAimErrorAt_ = now + kHuman.aimErrorSeconds;
    }
    return offsetAim(eye, aimPoint, Angles{aimError_.yaw * zoom, aimError_.pitch * zoom});
}

void Bot::zoomTo(bool wanted, const kit::WeaponHolder& holder) {
    const kit::Weapon* w = holder.currentWeapon();
    if (!buttons_.zoom || !holder.input || !w || !w->canZoom()) return;
    const uint64_t frame = engine_.time().frameCount;
    if (holder.input->zoomHold != wanted && frame >= nextPressFrame_ && press(buttons_.zoom, false))
        nextPressFrame_ = frame + 20;
}

void Bot::explore(Vec3 eye, Vec3 forward, Vec3 position, float yaw, const LookModel& model) {
    const Vec3 feet = position - Vec3(0, 1.0f, 0);
    const nav::NavMesh* mesh = activeMesh(engine_);
    if (lookouts_.empty() && mesh) {
        // Points every few metres over the walkable floor that can be reached from here.
        Vec3 lo, hi;
        if (mesh->bounds(lo, hi)) {
            const float midY = (lo.y + hi.y) * 0.5f, reach = (hi.y - lo.y) * 0.5f + 1.5f;
            for (float x = lo.x + kLookoutSpacing * 0.5f; x < hi.x; x += kLookoutSpacing)
                for (float z = lo.z + kLookoutSpacing * 0.5f; z < hi.z; z += kLookoutSpacing) {
                    const std::optional<Vec3> p = mesh->nearestPoint(Vec3(x, midY, z), reach);
                    if (!p || !std::isfinite(mesh->pathLength(feet, *p))) continue;
                    const bool near = std::any_of(lookouts_.begin(), lookouts_.end(),
                                                  [&](Vec3 q) { return glm::length(q - *p) < 2.0f; });
                    if (!near) lookouts_.push_back(*p);
                }
        }
        lookedAt_.assign(lookouts_.size(), 0);
    }
    if (lookouts_.empty()) {
        setStick(Vec2(0, 0));
        pendingNext_ = drag(Vec2(0, 0), model);
        return;
    }
    // A few points a frame count as looked at: walked up to, or seen in the open within the view.
    for (std::size_t n = 0; n < kLookoutChecksPerSense; ++n) {
        const std::size_t i = lookCursor_++ % lookouts_.size();
        if (lookedAt_[i]) continue;
        const Vec3 p = lookouts_[i];
        Vec3 flat = p - feet;
        flat.y = 0;
        const Vec3 view = p + Vec3(0, 1.0f, 0);
        if (glm::length(flat) < kLookoutReached ||
            (inViewCone(eye, forward, view, kHuman.viewHalfAngle, kLookoutSeen) && openView(engine_, eye, view)))
            lookedAt_[i] = 1;
    }
    const double now = engine_.time().time;
    if (lookGoal_ >= 0 && !lookedAt_[lookGoal_] && now - lookGoalSince_ > kLookoutPatience)
        lookedAt_[lookGoal_] = 1; // cannot get there: give it up
    if (lookGoal_ < 0 || lookedAt_[lookGoal_]) {
        if (std::all_of(lookedAt_.begin(), lookedAt_.end(), [](char c) { return c != 0; }))
            std::fill(lookedAt_.begin(), lookedAt_.end(), 0); // looked everywhere: search again
        lookGoal_ = -1;
        float best = std::numeric_limits<float>::infinity();
        for (std::size_t i = 0; i < lookouts_.size(); ++i) {
            if (lookedAt_[i]) continue;
            float d = mesh ? mesh->pathLength(feet, lookouts_[i]) : std::numeric_limits<float>::infinity();
            if (!std::isfinite(d)) d = glm::length(lookouts_[i] - feet) * 3.0f;
            if (d < best) {
                best = d;
                lookGoal_ = static_cast<int>(i);
            }
        }
        lookGoalSince_ = now;
        if (lookGoal_ < 0) return;
    }
    walkRoute(position, yaw, forward, model, lookouts_[static_cast<std::size_t>(lookGoal_)]);
    lastAction_ = "searching";
}

} // namespace bot
