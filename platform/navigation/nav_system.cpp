// The navigation service: agent placement and movement, the load stage that bakes or restores navmeshes,
// and the queries.
#include "platform/navigation/nav_system.h"

#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_mesh_surface.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nav {

namespace detail {
// Defined beside the component classes they register, and called from registerTypes() below.
void registerSurfaceTypes();
void registerAgentTypes();
} // namespace detail

NavSystem::NavSystem(engine::Engine& engine)
    : engine_(engine), cacheDir_(std::filesystem::temp_directory_path() / "strikepoint-navmesh") {
    agents_.reserve(64);
}

// Clearing listed_ matters because attach() does not add an agent that is already marked as
// listed.
NavSystem::~NavSystem() {
    engine_.removeSystem(this);
    for (NavMeshAgent* a : agents_)
        a->listed_ = false;
}

namespace {

// Switched on by its own flag and every ancestor's (nothing is active in the hierarchy while loading).
bool switchedOn(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (!p->activeSelf()) return false;
    return true;
}

// One navmesh per carrying object that is switched on, a few per frame of a staged load (each bake or
// restore is one call). Objects waiting inactive, the levels not being played, bake when switched on.
bool bakeStage(engine::LoadStageContext& ctx) {
    // The list is gathered anew on each call and ctx.step indexes into it, so the same surfaces
    // must turn up in the same order from step to step.
    std::vector<NavMeshSurface*> all;
    for (engine::SceneObject* root : ctx.scene.roots())
        root->getComponentsInChildren<NavMeshSurface>(all, true);
    std::erase_if(all, [](NavMeshSurface* s) { return !s->enabled() || !switchedOn(s->object()); });
    // Covers a scene with no surface to bake, which finishes on the first call and never reaches
    // the division by all.size().
    if (ctx.step >= int(all.size())) {
        ctx.progress = 1;
        return true;
    }
    NavSystem& sys = NavSystem::of(ctx.engine);
    NavMeshSurface* s = all[std::size_t(ctx.step)];
    std::string error;
    if (s->bakeOrRestore(sys.cacheDir(), &error) == NavMesh::Source::Failed)
        ctx.engine.log().error("NavMeshSurface on " + s->object().path() + ": bake failed: " + error);
    // Advances after a failure too, so one bad surface cannot hold up the load. With three
    // surfaces progress goes 0.33, 0.67, 1, and the third call reports the stage done.
    ++ctx.step;
    ctx.progress = float(ctx.step) / float(all.size());
    return ctx.step >= int(all.size());
}

} // namespace

// Creates the service on first use and hooks it into the frame and the scene load at the same
// time; later calls return early, so neither is registered twice. find() is for callers that must
// not create it.
NavSystem& NavSystem::of(engine::Engine& engine) {
    if (auto* s = engine.service<NavSystem>()) return *s;
    auto& s = engine.setService(std::make_unique<NavSystem>(engine));
    engine.addSystem(engine::Engine::Phase::AfterRoutines, &s);
    engine::SceneManager::install(engine).addLoadStage("navmesh", bakeStage);
    return s;
}

NavSystem* NavSystem::find(const engine::Engine& engine) {
    return engine.service<NavSystem>();
}

// Safe to repeat: listed_ prevents a second entry, and place() returns at once for an agent that
// already has a slot.
void NavSystem::attach(NavMeshAgent& a) {
    if (!a.listed_) {
        agents_.push_back(&a);
        a.listed_ = true;
    }
    place(a);
}

void NavSystem::detach(NavMeshAgent& a) {
    unplace(a);
    if (a.listed_) agents_.erase(std::remove(agents_.begin(), agents_.end(), &a), agents_.end());
    a.listed_ = false;
}

// Agents are not placed here. The flag makes the next run() try those without a slot.
void NavSystem::attach(NavMeshSurface& s) {
    if (std::find(surfaces_.begin(), surfaces_.end(), &s) == surfaces_.end()) surfaces_.push_back(&s);
    unplaced_ = true; // waiting agents may stand on it
}

// Agents lose their slot but stay in agents_, so the next run() can look for another surface for
// them. This must happen before the surface's crowd is destroyed, since unplace() frees the slot
// through it.
void NavSystem::detach(NavMeshSurface& s) {
    for (NavMeshAgent* a : agents_)
        if (a->surface_ == &s) {
            unplace(*a);
            unplaced_ = true;
        }
    surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), &s), surfaces_.end());
}

// The surface of an enclosing object first; otherwise any active surface with mesh under the agent.
void NavSystem::place(NavMeshAgent& a) {
    if (a.index_ >= 0) return;
    engine::Vec3 pos = a.transform().position() - engine::Vec3(0, a.baseOffset, 0);
    NavMeshSurface* chosen = nullptr;
    // A surface keeps its crowd while switched off, so having a crowd is not enough and the active
    // check is needed too.
    for (engine::SceneObject* o = &a.object(); o && !chosen; o = o->parent())
        if (auto* s = o->getComponent<NavMeshSurface>(); s && s->isActiveAndEnabled() && s->crowd())
            chosen = s;
    if (!chosen)
        for (NavMeshSurface* s : surfaces_)
            if (s->crowd() && s->mesh()->nearestPoint(pos, std::max(a.height, 2.0f))) {
                chosen = s;
                break;
            }
    if (!chosen) {
        unplaced_ = true;
        return;
    }
    a.applied_ = a.params();
    int i = chosen->crowd()->add(pos, a.applied_);
    // add() returns -1 both for a full crowd and for a spot away from the mesh. Only the full
    // crowd is worth growing, and the count tells the two apart.
    if (i < 0 && chosen->crowd()->count() >= chosen->crowd()->capacity()) {
        grow(*chosen);
        i = chosen->crowd()->add(pos, a.applied_);
    }
    if (i < 0) {
        unplaced_ = true;
        return;
    }
    a.surface_ = chosen;
    a.index_ = i;
    a.written_ = pos; // from here on a transform that moves without us is a teleport
    // Replays what the agent was told while it had no slot, or before it lost its last one.
    if (a.stopped_) chosen->crowd()->setStopped(i, true);
    if (a.hasDestination_) chosen->crowd()->setDestination(i, a.destination_);
}

void NavSystem::grow(NavMeshSurface& s) {
    // Placed again in slot order, so each gets its slot back; their paths are asked for again.
    std::vector<NavMeshAgent*> on;
    for (NavMeshAgent* a : agents_)
        if (a->surface_ == &s && a->index_ >= 0) on.push_back(a);
    std::sort(on.begin(), on.end(), [](const NavMeshAgent* x, const NavMeshAgent* y) { return x->index_ < y->index_; });
    // With index_ still set, place() would return at once and leave the agent pointing at a slot
    // of the destroyed crowd.
    for (NavMeshAgent* a : on) {
        a->surface_ = nullptr;
        a->index_ = -1;
    }
    s.growCrowd();
    engine_.log().info("NavMeshSurface on " + s.object().path() + ": room for " +
                       std::to_string(s.crowd()->capacity()) + " agents");
    // place() can call grow(), but these agents all fitted in the old crowd and the new one has
    // twice the room, so it does not recurse again from here.
    for (NavMeshAgent* a : on)
        place(*a);
}

void NavSystem::unplace(NavMeshAgent& a) {
    if (a.surface_ && a.index_ >= 0 && a.surface_->crowd()) a.surface_->crowd()->remove(a.index_);
    a.surface_ = nullptr;
    a.index_ = -1;
}

void NavSystem::run(engine::Engine& engine, engine::Engine::Phase phase) {
    if (phase != engine::Engine::Phase::AfterRoutines) return;
    if (unplaced_) {
        // Cleared before the loop because place() sets it again for an agent that finds no mesh,
        // which makes it retry next frame.
        unplaced_ = false;
        for (NavMeshAgent* a : agents_)
            if (a->index_ < 0) place(*a);
    }
    float dt = engine.time().dt();
    // Moves and parameter changes for all agents go in before any crowd is stepped, and positions
    // are read back only after all have been, so each agent is steered against the others' current
    // state.
    for (NavMeshAgent* a : agents_) {
        if (a->index_ < 0) continue;
        Crowd& c = *a->surface_->crowd();
        // Game code moved the object: take the agent there (onto the mesh).
        engine::Vec3 p = a->transform().position();
        if (a->updatePosition && glm::length(p - a->written_) > 1e-3f) c.warp(a->index_, p);
        AgentParams want = a->params();
        if (!(want == a->applied_)) {
            c.setParams(a->index_, want);
            a->applied_ = want;
        }
    }
    // Comes after the loop above, so teleports and parameter changes still reach the crowd while
    // time stands still.
    if (dt <= 0) return; // time scale 0: agents hold still
    // An update walks every slot, used or not, so empty crowds are skipped.
    for (NavMeshSurface* s : surfaces_)
        if (s->crowd() && s->crowd()->count() > 0) s->crowd()->update(dt);
    for (NavMeshAgent* a : agents_) {
        if (a->index_ < 0) continue;
        Crowd& c = *a->surface_->crowd();
        engine::Transform& t = a->transform();
        if (a->updatePosition) {
            // An agent standing still with nothing above it moved would get the very placement it has:
            // left alone, its transform does not read as moved.
            const engine::Vec3 at = c.position(a->index_) + engine::Vec3(0, a->baseOffset, 0);
            // set_ starts as NaN, which equals nothing, so the first pass writes. After that
            // either a new crowd position or a changed world stamp, such as from a moved parent,
            // causes a write.
            if (at != a->set_ || t.worldStamp() != a->setStamp_) {
                t.setPosition(at);
                // Read back instead of copied from at, so rounding inside the transform is not
                // taken for a move by game code next frame. The stamp is likewise taken after the
                // write, or our own change would look like someone else's.
                a->written_ = t.position();
                a->set_ = at;
                a->setStamp_ = t.worldStamp();
            }
        }
        engine::Vec3 v = c.velocity(a->index_);
        v.y = 0;
        // Below 0.1 units per second the agent keeps its facing, which also keeps a zero vector
        // out of normalize().
        if (a->updateRotation && glm::length(v) > 0.1f) {
            engine::Quat want = engine::lookRotation(glm::normalize(v));
            float angle = engine::angle(t.forward(), glm::normalize(v));
            float step = a->angularSpeed * dt;
            // Turns by at most step degrees. At 120 degrees per second and a dt of 0.05 the step
            // is 6, so a 90 degree turn covers 6/90 of the way this frame. Once the rest fits in
            // one step it snaps to the target, and tiny angles never reach the division.
            t.setRotation(angle <= step || angle < 1e-3f ? want
                                                         : engine::slerp(t.rotation(), want, step / angle));
        }
    }
}

// ---------------------------------------------------------------- load-time bake

void install(engine::Engine& engine, std::filesystem::path cacheDir) {
    // of() creates the service if needed, which also registers the load stage. The directory is
    // read at each bake, so this affects only surfaces built after the call.
    NavSystem::of(engine).setCacheDir(std::move(cacheDir));
}

// Unlike the load stage, this takes in inactive surfaces as well and does them all in one call.
// Failures are logged and passed over; two restored and one baked return 2.
int bakeOrRestore(engine::Engine& engine, engine::SceneObject& root, const std::filesystem::path& cacheDir) {
    std::vector<NavMeshSurface*> all;
    root.getComponentsInChildren<NavMeshSurface>(all, true);
    int restored = 0;
    for (NavMeshSurface* s : all) {
        std::string error;
        NavMesh::Source src = s->bakeOrRestore(cacheDir, &error);
        if (src == NavMesh::Source::Restored) ++restored;
        if (src == NavMesh::Source::Failed)
            engine.log().error("NavMeshSurface on " + s->object().path() + ": bake failed: " + error);
    }
    return restored;
}

// ---------------------------------------------------------------- queries

bool samplePosition(engine::Engine& engine, engine::Vec3 point, float radius, engine::Vec3& out) {
    NavSystem* sys = NavSystem::find(engine);
    if (!sys) return false;
    // Doubles as the "nothing found" mark: if no surface beats it, the result is false and out is
    // left untouched. On a tie the surface attached first wins.
    float best = std::numeric_limits<float>::max();
    for (NavMeshSurface* s : sys->surfaces()) {
        if (!s->mesh()) continue;
        if (auto p = s->mesh()->nearestPoint(point, radius)) {
            float d = glm::length(*p - point);
            if (d < best) {
                best = d;
                out = *p;
            }
        }
    }
    return best < std::numeric_limits<float>::max();
}

bool randomPointInSphere(engine::Engine& engine, engine::Vec3 center, float radius, engine::Vec3& out) {
    // The search radius is measured from the random sample, not from center, so with radius 5 the
    // result can lie up to 10 away from center.
    return samplePosition(engine, center + engine.random().insideUnitSphere() * radius, radius, out);
}

// Each surface is asked on its own and the shortest answer wins. A surface without a path answers
// infinity, so it never displaces a real length.
float pathLength(engine::Engine& engine, engine::Vec3 from, engine::Vec3 to) {
    NavSystem* sys = NavSystem::find(engine);
    float best = std::numeric_limits<float>::infinity();
    if (!sys) return best;
    for (NavMeshSurface* s : sys->surfaces())
        if (s->mesh()) best = std::min(best, s->mesh()->pathLength(from, to));
    return best;
}

void registerTypes() {
    detail::registerSurfaceTypes();
    detail::registerAgentTypes();
}

} // namespace nav
