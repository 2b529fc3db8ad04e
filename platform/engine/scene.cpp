// Scene: object storage in creation order (holes until compacted) and root list.

#include "platform/engine/scene.h"

#include <algorithm>
#include <cassert>

#include "platform/engine/engine.h"
#include "platform/engine/engine_impl.h"

namespace engine {

// Keeps owning pointers in a vector of slots, while roots and children are plain pointers, so
// ownership and hierarchy are changed separately. Adopting appends an object and records its slot,
// releasing empties that slot without shifting the others, and compacting closes the gaps later.
// Creation fills both sides and takes the owning scene from the parent when there is one.
SceneObject* findPathIn(const std::vector<SceneObject*>& roots, std::string_view path);

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

SceneObject& Scene::createObject(std::string name, SceneObject* parent) {
    Scene& target = parent ? *parent->scene_ : *this;
    auto& impl = implOf(*engine_);
    std::unique_ptr<SceneObject> owned(new SceneObject(target, std::move(name), impl.nextSerial++));
    SceneObject& o = *owned;
    target.adopt(std::move(owned));
    o.parent_ = parent;
    (parent ? parent->children_ : target.roots_).push_back(&o);
    if (parent) ++SceneObject::hierarchyClock_;
    // Inside a batch the object is only marked and queued, and its activeInHierarchy_ is not
    // worked out here.
    if (impl.batchDepth > 0) {
        o.loading_ = true;
        impl.batchEntries.push_back({&o, {}});
    } else {
        // No components yet, so nothing to call: awake comes with the first addComponent.
        o.activeInHierarchy_ = Engine::Impl::shouldBeActive(o);
    }
    return o;
}

SceneObject* Scene::findByPath(std::string_view path) const {
    return findPathIn(roots_, path);
}

void Scene::adopt(std::unique_ptr<SceneObject> o) {
    o->scene_ = this;
    o->sceneSlot_ = objects_.size();
    objects_.push_back(std::move(o));
}

std::unique_ptr<SceneObject> Scene::release(SceneObject& o) {
    assert(o.scene_ == this && o.sceneSlot_ < objects_.size() && objects_[o.sceneSlot_].get() == &o);
    ++holes_;
    return std::move(objects_[o.sceneSlot_]);
}

void Scene::compact() {
    if (holes_ == 0) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < objects_.size(); ++r) {
        if (!objects_[r]) continue;
        // With slots A, null, B the pass moves B from slot 2 to 1 and rewrites its sceneSlot_; the
        // resize then drops the emptied tail.
        if (w != r) objects_[w] = std::move(objects_[r]);
        objects_[w]->sceneSlot_ = w;
        ++w;
    }
    objects_.resize(w);
    holes_ = 0;
}

} // namespace engine
