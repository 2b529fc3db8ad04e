#pragma once
// SceneObject: a named node of a scene with a tag, layer, active flag, parent/children, a Transform and
// its components. Owned by its Scene; changes to activity run the lifecycle hooks of its components.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/transform.h"

namespace engine {

class Scene;
class Engine;

class SceneObject : public Object {
public:
    ~SceneObject() override;

    const std::string& name() const { return name_; }           // not unique
    void setName(std::string name) { name_ = std::move(name); } // rename
    const std::string& tag() const { return tag_; }             // "" when untagged
    void setTag(std::string tag);                               // findWithTag sees the new tag at once
    bool compareTag(std::string_view tag) const { return tag_ == tag; } // exact, case-sensitive
    int layer() const { return layer_; }                                // 0..31
    void setLayer(int layer);                                           // 0..31 (asserts)
    bool isStatic() const { return static_; } // part of the static level (navmesh bake)
    void setStatic(bool s) { static_ = s; }   // part of the static level

    bool activeSelf() const { return activeSelf_; } // its own flag
    // Own flag and every ancestor's (false while loading).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active); // runs awake/onEnable or onDisable at once, nested
    // An object waiting inactive whose contents (components, children) are built on its first activation
    // (the loader's "lazyChildren"): a scene with many such objects pays only for the one it wakes.
    void deferBuild(std::function<void(SceneObject&)> build) { deferredBuild_ = std::move(build); }
    bool buildPending() const { return static_cast<bool>(deferredBuild_); }
    void buildDeferred(); // builds the contents now, if they still wait; the object stays as it is

    Transform& transform() { return transform_; }             // placement
    const Transform& transform() const { return transform_; } // placement

    SceneObject* parent() const { return parent_; } // nullptr for a root
    // nullptr makes it a root of its scene; keeps the world placement unless told not to.
    void setParent(SceneObject* parent, bool keepWorldPosition = true);
    const std::vector<SceneObject*>& children() const { return children_; } // in the order they were attached
    SceneObject* child(std::string_view name) const;   // first direct child with that name
    SceneObject* find(std::string_view relPath) const; // descendant by "A/B" path
    std::string path() const;                          // "Root/Child/Grand"
    void pathInto(std::string& out) const;             // the same into out, reusing its storage
    bool isChildOf(const SceneObject& ancestor) const; // ancestor is a parent, grandparent, ... (or itself)
    // Process-wide count of changes to children lists (a child created, attached, moved or destroyed):
    // a reader caching a walk of some tree knows when to walk again.
    static uint64_t hierarchyChanges() { return hierarchyClock_; }

    Scene* scene() const { return scene_; }                 // the scene that owns it
    Engine& engine() const;                                 // the engine of that scene
    uint64_t serial() const { return serial_; }             // creation order number (engine-wide)
    bool destroyPending() const { return destroyPending_; } // destroy() called; gone at the end of the frame

    // In the order added.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // Takes c; awake/onEnable at once if this object is live and active, else when it becomes so.
    Component& addComponent(std::unique_ptr<Component> c);
    // Builds and adds a T; its overridden hooks are read at compile time.
    template <class T, class... A> T& addComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>,
                      "addComponent<T>: T must derive from engine::Component");
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T& c = *owned;
        addComponentWithHooks(std::move(owned), hookMask<T>(), true);
        return c;
    }
    // First component that is a T (derived types count).
    template <class T> T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get())) return t;
        return nullptr;
    }
    // Self first, then children depth first; inactive objects skipped unless asked for.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (SceneObject* ch : children_)
            if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    // Self first, then each parent up to the root.
    template <class T> T* getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    // Appends every T on this object.
    template <class T> void getComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = componentCast<T>(c.get())) out.push_back(t);
    }
    // Appends every T on this object and below, depth first; inactive objects skipped unless asked for.
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        getComponents<T>(out);
        for (SceneObject* ch : children_)
            ch->getComponentsInChildren<T>(out, includeInactive);
    }

private:
    friend class Scene;
    friend class Engine;
    friend class Component;
    friend class Pools;
    SceneObject(Scene& scene, std::string name, uint64_t serial);
    void addComponentWithHooks(std::unique_ptr<Component> c, uint32_t hooks, bool hooksKnown);

    std::string name_;                                   // display and path name
    std::string tag_;                                    // "" = untagged
    int layer_ = 0;                                      // 0..31
    bool static_ = false;                                // static level geometry
    bool activeSelf_ = true;                             // own flag
    bool activeInHierarchy_ = false;                     // own flag and the ancestors', once loaded
    bool loading_ = false;                               // created inside a LoadBatch not finished yet
    bool destroyPending_ = false;                        // destroy() called
    bool destroying_ = false;                            // being torn down now
    uint32_t poolCopy_ = 0;                              // a pooled copy's root: its record + 1
    bool prepared_ = false;                              // its components' prepare ran (or awake did)
    uint64_t serial_ = 0;                                // creation order
    std::size_t sceneSlot_ = 0;                          // index in its scene's storage
    Scene* scene_ = nullptr;                             // owner
    SceneObject* parent_ = nullptr;                      // nullptr for a root
    std::vector<SceneObject*> children_;                 // attach order
    std::vector<std::unique_ptr<Component>> components_; // add order
    Transform transform_{*this};                         // placement
    static inline uint64_t hierarchyClock_ = 0;          // hierarchyChanges()
    std::function<void(SceneObject&)> deferredBuild_;    // deferBuild()
};

} // namespace engine
