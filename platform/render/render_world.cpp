/*
 * Holds the per-engine lists of enabled cameras, mesh renderers, emitters and figures, and steps
 * the emitters once per presentation pass. Components call expect while being prepared, which
 * reserves list space, then add and remove as they are switched on and off. The lists hold plain
 * pointers and own nothing, so a component has to be removed before it is destroyed. Removing an
 * emitter during the pass leaves a null that run sweeps out afterwards.
 */
#include "platform/render/render_world.h"

#include <algorithm>

#include "platform/engine/registry.h"
#include "platform/render/camera.h"
#include "platform/render/figure.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/particle_emitter.h"
#include "platform/render/screen.h"

namespace render {

namespace {
// Adding a listed component again changes nothing, so it keeps its original place in the order.
// The search is linear in the list's length.
template <class T> void addOnce(std::vector<T*>& v, T* x) {
    if (std::find(v.begin(), v.end(), x) == v.end()) v.push_back(x);
}
// Room for every component that may join: those listed and every one made ready for the list (an
// over-count, since a ready one may be listed already), growing by doubling.
template <class T> void makeRoom(std::vector<T*>& v, std::size_t& expected) {
    // The count is raised before it is used, and nothing lowers it again. Starting from an empty
    // list, three calls need 1, 2 and 3 places and request capacities of 1, 2 and max(3, 4) = 4,
    // so a fourth call reserves nothing.
    const std::size_t need = v.size() + ++expected;
    if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
}
// Erasing keeps the remaining order. During a walk the slot is only nulled, because erasing would
// shift later entries down by one and the index loop would skip the next one.
template <class T> void removeFrom(std::vector<T*>& v, T* x, bool walking, bool& holes) {
    auto it = std::find(v.begin(), v.end(), x);
    if (it == v.end()) return;
    if (walking) {
        *it = nullptr;
        holes = true;
    } else {
        v.erase(it);
    }
}
} // namespace

// Creates the Screen on the first request, so callers get a reference and need no null check.
Screen& screen(engine::Engine& e) {
    if (auto* s = e.service<Screen>()) return *s;
    return e.setService(std::make_unique<Screen>());
}

RenderWorld& RenderWorld::of(engine::Engine& e) {
    if (auto* w = e.service<RenderWorld>()) return *w;
    auto& w = e.setService(std::make_unique<RenderWorld>());
    // Reached only when the service was just created, so the system is registered once per engine.
    // Registering it on each call would step the particles several times a frame.
    e.addSystem(engine::Engine::Phase::Presentation, &w, 0);
    return w;
}

void RenderWorld::add(Camera* c) {
    addOnce(cameras_, c);
}
void RenderWorld::remove(Camera* c) {
    // Passes false because run walks only the emitters; this list is erased from at once and gets
    // no nulls from removal.
    removeFrom(cameras_, c, false, holes_);
}
void RenderWorld::add(MeshRenderer* r) {
    addOnce(renderers_, r);
}
void RenderWorld::remove(MeshRenderer* r) {
    removeFrom(renderers_, r, false, holes_);
}
void RenderWorld::add(Figure* f) {
    addOnce(figures_, f);
}
void RenderWorld::remove(Figure* f) {
    removeFrom(figures_, f, false, holes_);
}
void RenderWorld::add(ParticleEmitter* p) {
    addOnce(emitters_, p);
}
void RenderWorld::remove(ParticleEmitter* p) {
    // The one list that run walks, so the live walking_ flag decides between erasing and leaving a
    // hole.
    removeFrom(emitters_, p, walking_, holes_);
}

void RenderWorld::expect(const Camera*) {
    makeRoom(cameras_, expected_[0]);
}
void RenderWorld::expect(const MeshRenderer*) {
    makeRoom(renderers_, expected_[1]);
}
void RenderWorld::expect(const ParticleEmitter*) {
    makeRoom(emitters_, expected_[2]);
}
void RenderWorld::expect(const Figure*) {
    makeRoom(figures_, expected_[3]);
}

void RenderWorld::run(engine::Engine& e, engine::Engine::Phase) {
    const float dt = e.time().dt();
    walking_ = true;
    // Indexes and re-reads the size on each turn because an add or expect during the walk may
    // reallocate the vector. An emitter appended meanwhile is stepped in this same pass.
    for (std::size_t i = 0; i < emitters_.size(); ++i)
        if (ParticleEmitter* p = emitters_[i]) e.guarded(*p, "simulate", [&] { p->simulate(dt); });
    walking_ = false;
    // Compaction waits until the walk is over, when shifting entries can no longer disturb the
    // index. Readers that go through emitters() while the walk is running can meet nulls.
    if (holes_) {
        emitters_.erase(std::remove(emitters_.begin(), emitters_.end(), nullptr), emitters_.end());
        holes_ = false;
    }
}

// Binds the names used for lookup to the members. Figure's motion is left out, being per-frame
// state and not a setting, and so are the emitter's private pool and counters.
void registerTypes() {
    engine::registerEnum<Shape>("Shape", {{"Box", Shape::Box},
                                          {"Sphere", Shape::Sphere},
                                          {"Capsule", Shape::Capsule},
                                          {"Cylinder", Shape::Cylinder},
                                          {"Plane", Shape::Plane},
                                          {"Quad", Shape::Quad}});
    engine::registerType<Camera>("Camera")
        .field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background)
        .field("depth", &Camera::depth);
    engine::registerType<MeshRenderer>("MeshRenderer")
        .field("shape", &MeshRenderer::shape)
        .field("color", &MeshRenderer::color)
        .field("material", &MeshRenderer::material)
        .field("castShadows", &MeshRenderer::castShadows);
    engine::registerEnum<Headwear>("Headwear", {{"Helmet", Headwear::Helmet},
                                                {"Cap", Headwear::Cap},
                                                {"Balaclava", Headwear::Balaclava},
                                                {"Bare", Headwear::Bare}});
    engine::registerType<Figure>("Figure")
        .field("uniform", &Figure::uniform)
        .field("trousers", &Figure::trousers)
        .field("vest", &Figure::vest)
        .field("skin", &Figure::skin)
        .field("boots", &Figure::boots)
        .field("headgear", &Figure::headgear)
        .field("headwear", &Figure::headwear)
        .field("ragdoll", &Figure::ragdoll)
        .field("gun", &Figure::gun);
    engine::registerType<ParticleEmitter>("ParticleEmitter")
        .field("rate", &ParticleEmitter::rate)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("speed", &ParticleEmitter::speed)
        .field("spread", &ParticleEmitter::spread)
        .field("size", &ParticleEmitter::size)
        .field("gravity", &ParticleEmitter::gravity)
        .field("color", &ParticleEmitter::color)
        .field("maxParticles", &ParticleEmitter::maxParticles)
        .field("playOnAwake", &ParticleEmitter::playOnAwake)
        .field("loop", &ParticleEmitter::loop)
        .field("duration", &ParticleEmitter::duration)
        .field("burst", &ParticleEmitter::burst)
        .op("Play", &ParticleEmitter::play)
        .op("Stop", &ParticleEmitter::stop)
        .op("Clear", &ParticleEmitter::clear)
        .op("Emit", &ParticleEmitter::opEmit)
        .op("IsPlaying", &ParticleEmitter::opIsPlaying);
}

} // namespace render
