/*
 * Turns the static colliders under an object into boxes, bakes or restores a navmesh from them and
 * sets up a crowd on it. Both bakeOrRestore() and onEnable() go through build(), which replaces
 * the current mesh and crowd only once the new mesh has succeeded. Switching the surface off just
 * detaches it from NavSystem, so its mesh and crowd are there for the next time it is switched on.
 */
#include "platform/navigation/nav_mesh_surface.h"

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/nav_system.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"

namespace nav {

namespace {
constexpr int kMinCrowd = 16; // agents a crowd has room for at least
} // namespace

BakeSettings NavMeshSurface::settings() const {
    BakeSettings s;
    s.agentRadius = agentRadius;
    s.agentHeight = agentHeight;
    s.agentMaxClimb = agentMaxClimb;
    s.agentMaxSlope = agentMaxSlope;
    // A cell size of 0.01 or less, zero and negatives included, falls back to 0.2. Cell height
    // follows at half of it, so 0.2 gives 0.1.
    s.cellSize = cellSize > 0.01f ? cellSize : 0.2f;
    s.cellHeight = s.cellSize * 0.5f;
    return s;
}

void NavMeshSurface::collectGeometry(Geometry& out) const {
    std::vector<physics::Collider*> colliders;
    object().getComponentsInChildren<physics::Collider>(colliders, true); // levels wait inactive
    std::vector<physics::Shape> shapes;
    for (physics::Collider* c : colliders) {
        const engine::SceneObject& o = c->object();
        // A CharacterController is itself a Collider, so it needs its own test or its body would
        // be baked in as an obstacle.
        if (!o.isStatic() || c->isTrigger || !c->enabled() || dynamic_cast<physics::CharacterController*>(c))
            continue;
        shapes.clear();
        // Scale is handed to shapes() because the placement below applies only position and
        // rotation; abs keeps a mirrored object from passing negative factors.
        c->shapes(shapes, glm::abs(o.transform().lossyScale()));
        engine::Vec3 pos = o.transform().position();
        engine::Quat rot = o.transform().rotation();
        for (const physics::Shape& s : shapes) {
            // Round shapes go in as their boxes: close enough for where feet can stand.
            engine::Vec3 half = s.halfExtents;
            if (s.type == physics::ShapeType::Sphere) half = engine::Vec3(s.radius);
            if (s.type == physics::ShapeType::Capsule) {
                half = engine::Vec3(s.radius);
                // The long axis gets half the full height: radius 0.5, height 2 and axis 1 make
                // half extents (0.5, 1, 0.5). The clamp keeps the index inside the vector.
                half[std::clamp(s.axis, 0, 2)] = s.height * 0.5f;
            }
            out.addBox(pos + rot * s.center, half, rot * s.rotation);
        }
    }
}

NavMesh::Source NavMeshSurface::bakeOrRestore(const std::filesystem::path& cacheDir, std::string* error) {
    NavSystem& sys = NavSystem::of(engine());
    // An inactive surface is not attached here; its onEnable() does that later. The hooks run
    // inside build(), around the swap, so a failed bake leaves the agents on the old crowd.
    bool wasActive = isActiveAndEnabled();
    return build(cacheDir, error, [&] {
        if (wasActive) sys.detach(*this); // agents let go of the old crowd first
    }, [&] {
        if (wasActive) sys.attach(*this);
    });
}

template <class Before, class After>
NavMesh::Source NavMeshSurface::build(const std::filesystem::path& cacheDir, std::string* error, Before before,
                                      After after) {
    Geometry g;
    collectGeometry(g);
    auto mesh = std::make_unique<NavMesh>();
    source_ = mesh->loadOrBake(g, settings(), cacheDir, error);
    if (source_ == NavMesh::Source::Failed) return source_;
    before();
    // The crowd stands on the mesh, so it has to go before the mesh it was built from is released.
    crowd_.reset();
    mesh_ = std::move(mesh);
    // Room for the agents its tree holds and as many again (the crowd's update walks every slot each frame);
    // more arriving than that grow it.
    std::vector<NavMeshAgent*> agents;
    // Inactive agents count too. Five agents would ask for 10 and get the minimum of 16; twenty
    // get 40.
    object().getComponentsInChildren<NavMeshAgent>(agents, true);
    crowd_ = std::make_unique<Crowd>(*mesh_, std::max(kMinCrowd, int(agents.size()) * 2), maxAgentRadius());
    after();
    return source_;
}

// Four times the baked radius, but at least 2: 0.4 gives 1.6 and so 2, while 0.6 gives 2.4.
float NavMeshSurface::maxAgentRadius() const {
    return std::max(2.0f, agentRadius * 4);
}

// All slot indices die with the old crowd, so NavSystem::grow() clears them in the agents before
// calling this and places the agents again afterwards.
void NavMeshSurface::growCrowd() {
    if (!mesh_ || !crowd_) return;
    const int room = crowd_->capacity() * 2;
    crowd_.reset();
    crowd_ = std::make_unique<Crowd>(*mesh_, room, maxAgentRadius());
}

void NavMeshSurface::onEnable() {
    NavSystem& sys = NavSystem::of(engine());
    // A level that waited inactive through the scene load gets its mesh when it is switched on.
    if (!mesh()) {
        std::string error;
        // Empty hooks will do: without a mesh no agent can hold a slot here. After a failure the
        // surface is still attached but has no crowd, and the next onEnable() tries again.
        if (build(sys.cacheDir(), &error, [] {}, [] {}) == NavMesh::Source::Failed)
            engine().log().error("NavMeshSurface on " + object().path() + ": bake failed: " + error);
    }
    sys.attach(*this);
}
void NavMeshSurface::onDisable() {
    if (auto* s = NavSystem::find(engine())) s->detach(*this);
}
void NavMeshSurface::onDestroy() {
    if (auto* s = NavSystem::find(engine())) s->detach(*this);
}

namespace detail {
// These fields are inputs to the bake, read when build() runs; changing one later leaves the
// existing mesh as it is.
void registerSurfaceTypes() {
    engine::registerType<NavMeshSurface>("NavMeshSurface")
        .field("agentRadius", &NavMeshSurface::agentRadius)
        .field("agentHeight", &NavMeshSurface::agentHeight)
        .field("agentMaxClimb", &NavMeshSurface::agentMaxClimb)
        .field("agentMaxSlope", &NavMeshSurface::agentMaxSlope)
        .field("cellSize", &NavMeshSurface::cellSize);
}
} // namespace detail

} // namespace nav
