#include "platform/engine/pool.h"

#include <algorithm>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_impl.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"

namespace engine {

namespace {
void collect(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (SceneObject* c : o.children())
        collect(*c, out);
}
} // namespace

bool Pools::inTree(const Object* o) const {
    for (SceneObject* s : scratch_) {
        if (s == o) return true;
        for (const auto& comp : s->components_)
            if (comp.get() == o) return true;
    }
    return false;
}

void Pools::holdRefs(const Copy& c) {
    struct Holder final : RefVisitor {
        Pools& pools;
        explicit Holder(Pools& p) : pools(p) {}
        void visit(void* ref, const RefCodecBase& codec) override {
            Object* t = codec.target(ref);
            if (t && pools.inTree(t)) pools.held_.push_back({ref, &codec, t});
        }
    } holder(*this);
    held_.clear();
    for (const RefField& f : c.refFields)
        if (inTree(f.owner)) f.field->codec->visitRefs(f.field->address(f.owner), holder);
}

const std::vector<const FieldInfo*>& Pools::refFieldsOf(const TypeInfo& type) {
    for (const auto& [t, fields] : refFieldsOf_)
        if (t == &type) return fields;
    auto& [t, fields] = refFieldsOf_.emplace_back(&type, std::vector<const FieldInfo*>{});
    for (const FieldInfo* f : type.allFields())
        if (f->codec->hasRefs()) fields.push_back(f);
    return fields;
}

Pools& Pools::of(Engine& engine) {
    if (Pools* p = engine.service<Pools>()) return *p;
    return engine.setService(std::make_unique<Pools>(engine));
}

uint32_t Pools::poolFor(std::string_view name) {
    for (uint32_t i = 0; i < pools_.size(); ++i)
        if (pools_[i].name == name) return i;
    pools_.push_back({std::string(name), {}});
    return uint32_t(pools_.size() - 1);
}

uint32_t Pools::adopt(SceneObject& root, uint32_t pool) {
    // A slot left by a copy that died with its scene is used again.
    uint32_t index = 0;
    while (index < copies_.size() && copies_[index].root) ++index;
    if (index == copies_.size()) {
        copies_.emplace_back();
    } else { // its old pool must not hand it out as one of its own
        auto& stale = pools_[copies_[index].pool].waiting;
        stale.erase(std::remove(stale.begin(), stale.end(), index), stale.end());
    }
    Copy& c = copies_[index];
    c.root = &root;
    c.pool = pool;
    c.saved.clear();
    scratch_.clear();
    collect(root, scratch_);
    for (SceneObject* o : scratch_)
        c.saved.push_back({o, o->transform().localPosition(), o->transform().localRotation(),
                           o->transform().localScale(), o == &root || o->activeSelf()});
    // Refs inside the copy must still point into it after a use renews its handles.
    c.refFields.clear();
    for (SceneObject* o : scratch_)
        for (auto& comp : o->components_)
            if (const TypeInfo* info = registry().find(*comp))
                for (const FieldInfo* f : refFieldsOf(*info))
                    c.refFields.push_back({comp.get(), f});
    holdRefs(c);
    held_.reserve(held_.size() * 2 + 8); // room for giving it back in play
    root.poolCopy_ = index + 1;
    uint32_t inPool = 0;
    for (const Copy& other : copies_)
        inPool += other.root && other.pool == pool ? 1 : 0;
    pools_[pool].waiting.reserve(inPool); // every copy can wait at once
    return index;
}

void Pools::reserve(const TemplateRef& ref, int count, Scene* scene) {
    if (!ref) return;
    const uint32_t pool = poolFor(ref.name);
    for (int i = 0; i < count; ++i) {
        SceneObject* root = instantiateInactive(engine_, ref, scene);
        if (!root) return;
        pools_[pool].waiting.push_back(adopt(*root, pool));
        for (SceneObject* o : scratch_) { // the tree adopt collected
            o->prepared_ = true;
            for (auto& comp : o->components_) {
                implOf(engine_).makeListRoom(*comp);
                comp->prepare();
            }
        }
    }
}

SceneObject* Pools::take(const TemplateRef& ref, Vec3 position, Quat rotation) {
    if (!ref) return nullptr;
    ++taken_;
    const uint32_t pool = poolFor(ref.name);
    std::vector<uint32_t>& waiting = pools_[pool].waiting;
    while (!waiting.empty()) {
        Copy& c = copies_[waiting.back()];
        waiting.pop_back();
        SceneObject* root = c.root.get();
        if (!root || root->destroyPending() || !root->scene()->isLoaded()) continue; // went with its scene
        root->transform().setPosition(position);
        root->transform().setRotation(rotation);
        root->setActive(true);
        return root;
    }
    // None waiting: a new copy, which joins the pool when it is destroyed, so the pool grows to what
    // play needs and then stops building.
    SceneObject* root = instantiate(engine_, ref, position, rotation);
    if (root) adopt(*root, pool);
    return root;
}

int Pools::waiting(std::string_view templateName) const {
    int n = 0;
    for (const Pool& p : pools_)
        if (p.name == templateName)
            for (uint32_t i : p.waiting)
                n += copies_[i].root ? 1 : 0;
    return n;
}

bool Pools::pooled(const SceneObject& root) {
    return root.poolCopy_ != 0 && !root.parent() && root.scene() && root.scene()->isLoaded();
}

void Pools::giveBack(SceneObject& root) {
    const uint32_t index = root.poolCopy_ - 1;
    if (index >= copies_.size() || copies_[index].root.get() != &root) {
        root.poolCopy_ = 0; // not ours (another engine's record): let it be destroyed
        engine_.destroyImmediate(root);
        return;
    }
    Copy& c = copies_[index];
    auto& impl = implOf(engine_);
    root.setActive(false); // onDisable, routines stopped
    scratch_.clear();
    collect(root, scratch_);
    holdRefs(c);
    for (SceneObject* o : scratch_) {
        o->destroyPending_ = false;
        for (auto& comp : o->components_) {
            impl.routines->stopOwner(comp.get());
            if (comp->scheduled_) impl.cancel(*comp, {}, true);
            comp->destroyPending_ = false;
            comp->started_ = comp->startQueued_ = false; // start runs again at the next use
            comp->onPooled();
            comp->renewHandle();
        }
        o->renewHandle();
    }
    for (const HeldRef& h : held_) // refs inside the copy follow their targets' new handles
        h.codec->point(h.ref, h.target);
    for (const Saved& s : c.saved) {
        // Objects that left the tree (destroyed or moved away) are not touched.
        bool inTree = false;
        for (SceneObject* o : scratch_)
            if (o == s.object) {
                inTree = true;
                break;
            }
        if (!inTree) continue;
        s.object->transform().setLocalPosition(s.position);
        s.object->transform().setLocalRotation(s.rotation);
        s.object->transform().setLocalScale(s.scale);
        if (s.object != &root) s.object->setActive(s.active);
    }
    c.root = &root; // the renewed handle
    pools_[c.pool].waiting.push_back(index);
}

} // namespace engine
