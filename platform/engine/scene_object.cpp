// SceneObject: hierarchy, activity and components. Lifecycle calls go through the engine so that
// batches, lists and routines stay consistent.

#include "platform/engine/scene_object.h"

#include <algorithm>
#include <cassert>
#include <typeinfo>

#include "platform/engine/engine.h"
#include "platform/engine/engine_impl.h"
#include "platform/engine/scene.h"

namespace engine {

// Keeps one node of the scene tree in step with the engine's own records. The object holds its
// flags, child pointers and components, while implOf(engine()) holds the engine-wide side, so a
// change of tag, activity, parent or components updates the fields here and then tells impl. The
// order matters: impl is handed only the object and reads its state from there. Path lookups and
// path building walk the same parent and child links that setParent maintains.
SceneObject::SceneObject(Scene& scene, std::string name, uint64_t serial)
    : name_(std::move(name)), serial_(serial), scene_(&scene) {}

SceneObject::~SceneObject() = default;

Engine& SceneObject::engine() const {
    return scene_->engine();
}

void SceneObject::setTag(std::string tag) {
    if (tag == tag_) return;
    auto& impl = implOf(engine());
    // untag gets only the object, so it has to run while tag_ still holds the old tag; tag then
    // files it under the new one.
    impl.untag(*this);
    tag_ = std::move(tag);
    impl.tag(*this);
}

void SceneObject::setLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "setLayer: layers are 0..31");
    // With asserts compiled out, a bad layer is pulled into range: 40 becomes 31 and -3 becomes 0.
    layer_ = std::clamp(layer, 0, 31);
}

void SceneObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    if (active && deferredBuild_) {
        // Built while the object is still inactive, so the contents wake together with it in
        // refreshActivity below. The build callback may itself change the flag, hence the second
        // test.
        buildDeferred();
        if (activeSelf_ == active) return;
    }
    activeSelf_ = active;
    implOf(engine()).refreshActivity(*this);
}

void SceneObject::buildDeferred() {
    if (!deferredBuild_) return;
    // Taken out of the member before the call, so buildPending() is already false while the
    // callback runs and a nested setActive(true) does not build twice.
    auto build = std::move(deferredBuild_);
    deferredBuild_ = nullptr;
    build(*this);
    prepared_ = false; // a stand-in's contents make ready at their first waking, like any tree's
}

bool SceneObject::isChildOf(const SceneObject& ancestor) const {
    // The walk starts at the object itself, so an object counts as its own child; setParent relies
    // on this to refuse itself as parent.
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

void SceneObject::setParent(SceneObject* parent, bool keepWorldPosition) {
    if (parent == parent_) return;
    assert((!parent || !parent->isChildOf(*this)) && "setParent: the new parent is this object or below it");
    if (parent && parent->isChildOf(*this)) return;
    // World placement is read before relinking, because afterwards the same calls would give the
    // placement under the new parent.
    Vec3 worldPos = transform_.position();
    Quat worldRot = transform_.rotation();
    Vec3 worldScale = transform_.lossyScale();

    auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    auto& impl = implOf(engine());
    // Only a non-null parent can change the scene; a detached object becomes a root of the scene
    // it is already in.
    if (parent && parent->scene_ != scene_) impl.moveTree(*this, *parent->scene_);
    parent_ = parent;
    (parent ? parent->children_ : scene_->roots_).push_back(this);
    ++hierarchyClock_;
    transform_.touch(); // the chain above changed

    if (keepWorldPosition) {
        transform_.setPosition(worldPos);
        transform_.setRotation(worldRot);
        // Local scale is world scale divided by the parent's: world 3 under a parent of 2 gives
        // 1.5. An axis where the parent's scale is 0 takes the world value, avoiding a division by
        // zero.
        Vec3 ps = parent ? parent->transform_.lossyScale() : Vec3(1.0f);
        for (int i = 0; i < 3; ++i)
            ps[i] = ps[i] != 0.0f ? worldScale[i] / ps[i] : worldScale[i];
        transform_.setLocalScale(ps);
    }
    impl.refreshActivity(*this);
}

SceneObject* SceneObject::child(std::string_view name) const {
    for (SceneObject* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

namespace {
// Resolves the rest of a path below any of the candidates, trying every same-named one.
SceneObject* findBelow(const std::vector<SceneObject*>& candidates, std::string_view path) {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (path.empty()) return nullptr;
    std::size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    // The npos case needs its own branch: npos + 1 wraps to 0 and would hand back the whole path.
    std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (SceneObject* c : candidates) {
        if (c->name() != head) continue;
        if (rest.empty()) return c;
        // A failed branch does not end the search: with two siblings named A where only the second
        // has a B, "A/B" is still found.
        if (SceneObject* found = findBelow(c->children(), rest)) return found;
    }
    return nullptr;
}
} // namespace

SceneObject* findPathIn(const std::vector<SceneObject*>& roots, std::string_view path) {
    return findBelow(roots, path);
}

SceneObject* SceneObject::find(std::string_view relPath) const {
    return findBelow(children_, relPath);
}

std::string SceneObject::path() const {
    std::string out;
    pathInto(out);
    return out;
}

void SceneObject::pathInto(std::string& out) const {
    // Sized first, then filled from the end, since the walk goes from leaf to root. For
    // Root/Child, len is 11, out becomes ten slashes, Child lands at 5 and Root at 0, leaving the
    // slash at 4.
    std::size_t len = 0;
    for (const SceneObject* o = this; o; o = o->parent_)
        len += o->name_.size() + 1;
    out.assign(len - 1, '/');
    std::size_t end = out.size();
    for (const SceneObject* o = this; o; o = o->parent_) {
        end -= o->name_.size();
        out.replace(end, o->name_.size(), o->name_);
        if (end > 0) --end;
    }
}

Component& SceneObject::addComponent(std::unique_ptr<Component> c) {
    assert(c && "addComponent: null component");
    // Hooks the type is known to override (recorded by addComponent<T> or the registry), else both:
    // read from the type's record there.
    Component& ref = *c;
    addComponentWithHooks(std::move(c), 0, false);
    return ref;
}

void SceneObject::addComponentWithHooks(std::unique_ptr<Component> c, uint32_t hooks, bool hooksKnown) {
    assert(!c->object_ && "addComponent: this component is already on an object");
    auto& impl = implOf(engine());
    // The dynamic type of the component, so one passed in as a plain Component still gets its own
    // type's record.
    std::type_index type = typeid(*c);
    if (hooksKnown) setTypeHooks(type, hooks);
    c->object_ = this;
    c->engine_ = &impl.self;
    c->serial_ = impl.nextSerial++;
    c->typeOrder_ = typeOrder(type);
    c->hooks_ = static_cast<uint8_t>(hooksKnown ? hooks : typeRecord(c->typeOrder_).hooks);
    Component& added = *c;
    components_.push_back(std::move(c));
    impl.addMember(added);
    impl.componentAdded(added);
}

} // namespace engine
