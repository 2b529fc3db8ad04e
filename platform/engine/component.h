#pragma once
// Component: the base of every behaviour. Hooks are all optional; the engine calls them in the order
// written in docs/architecture.md (awake, onEnable, start, update, lateUpdate, onDisable, onDestroy).
// Also the per-type bookkeeping the engine needs: type order numbers and which hooks a type overrides.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/engine/ref.h"

namespace physics {
class Collider;
struct Collision;
} // namespace physics

namespace engine {

class SceneObject;
class Engine;
class Transform;
class Routine;
struct RoutineHandle;

// Hooks the engine walks per frame; a component sits in a per-type list only for the ones it overrides.
enum HookBits : uint32_t {
    kHookUpdate = 1u << 0,     // overrides update()
    kHookLateUpdate = 1u << 1, // overrides lateUpdate()
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& object() const;                        // the object it is on (asserts when not added yet)
    Engine& engine() const;                             // the engine of that object
    Transform& transform() const;                       // the object's transform
    bool enabled() const { return enabled_; }           // its own switch
    void setEnabled(bool on);                           // onEnable/onDisable follow when the object is active
    bool isActiveAndEnabled() const { return active_; } // enabled and the object active in the hierarchy

    // The registered name (from the registry), or "Component" for an unregistered type.
    virtual std::string_view typeName() const;

    virtual void awake() {}                            // once, when first active in the hierarchy
    virtual void onEnable() {}                         // each time it becomes active
    virtual void start() {}                            // once, before its first update
    virtual void update();                             // every frame while active (never call the base)
    virtual void lateUpdate();                         // every frame after routines (never call the base)
    virtual void onDisable() {}                        // each time it stops being active
    virtual void onDestroy() {}                        // once, when destroyed, if awake ran
    virtual void onPooled() {} // its pooled copy came back (after onDisable): forget the last use
    // Its object waits switched off (a pooled copy, or a part of a level that woke without it): make
    // room now for what its first waking would otherwise allocate in play. Once, before any awake.
    virtual void prepare() {}
    virtual void onTriggerEnter(physics::Collider&) {} // a trigger started touching
    virtual void onTriggerExit(physics::Collider&) {}  // a trigger stopped touching
    virtual void onCollisionEnter(const physics::Collision&) {} // a solid contact began
    virtual void onApplicationQuit() {}                         // Engine::quit() was called

    // Starts r on the engine's scheduler, owned by this component; refused while the object is inactive.
    RoutineHandle startRoutine(Routine r, std::string_view name = {});
    void stopRoutine(RoutineHandle h);       // stop one routine
    void stopRoutine(std::string_view name); // stop this component's routines of that name
    void stopAllRoutines();                  // stop every routine of this component

    // Calls the registered operation op by name after delay scaled seconds.
    void schedule(std::string_view op, double delay);
    void scheduleRepeating(std::string_view op, double delay, double rate); // then every rate seconds
    void cancelScheduled(std::string_view op);                              // cancel pending calls of op
    void cancelScheduled();                      // cancel every pending call of this component
    bool isScheduled(std::string_view op) const; // a call of op is pending

    uint64_t serial() const { return serial_; }        // creation order number (engine-wide)
    int typeOrderNumber() const { return typeOrder_; } // engine::typeOrder of its dynamic type
    bool awoken() const { return awoken_; }            // awake has run
    bool started() const { return started_; }          // start has run
    // destroy() was called; gone at the end of the frame.
    bool destroyPending() const { return destroyPending_; }

private:
    friend class Engine;
    friend class SceneObject;
    friend class Pools;

    // Hot fields first: the update walk and engine() read them next to the vtable pointer.
    Engine* engine_ = nullptr;      // object_'s engine; objects never change engines
    bool enabled_ = true;           // own switch
    bool active_ = false;           // onEnable ran and onDisable has not
    bool awoken_ = false;           // awake ran
    bool started_ = false;          // start ran
    bool startQueued_ = false;      // waiting in the pending-start list
    bool destroyPending_ = false;   // destroy() called
    bool baseHookRan_ = false;      // a base update/lateUpdate ran: the type does not override it
    uint8_t hooks_ = 0;             // HookBits it overrides (as far as known)
    uint8_t listed_ = 0;            // HookBits it currently sits in lists for
    int typeOrder_ = -1;            // update order of its type
    uint32_t scheduled_ = 0;        // pending scheduled calls
    SceneObject* object_ = nullptr; // set when added
    uint64_t serial_ = 0;           // creation order
};

// Process-wide order number of a component type, given on first sight; update runs type by type in it.
int typeOrder(std::type_index type);
// Name to report for a type (set by the registry); "Component" if none.
void setTypeName(std::type_index type, std::string_view name);
// Records which hooks a type overrides (addComponent<T> does it; the registry may too).
void setTypeHooks(std::type_index type, uint32_t hooks);

// The hooks T overrides, found at compile time; an override it cannot see (private) counts as one.
template <class T> constexpr uint32_t hookMask() {
    uint32_t m = 0;
    if constexpr (requires { &T::update; }) {
        if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) m |= kHookUpdate;
    } else {
        m |= kHookUpdate;
    }
    if constexpr (requires { &T::lateUpdate; }) {
        if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) m |= kHookLateUpdate;
    } else {
        m |= kHookLateUpdate;
    }
    return m;
}

// Registers T's order number and hooks in one go (what the registry's registerType<T> should call).
template <class T> int describeComponentType() {
    static_assert(std::is_base_of_v<Component, T>, "describeComponentType<T>: T must derive from Component");
    setTypeHooks(typeid(T), hookMask<T>());
    return typeOrder(typeid(T));
}

// c as a T (derived types and other bases count), like dynamic_cast but by c's stored type order number:
// the first cast of each type to T is a real dynamic_cast, whose pointer offset is kept for every later one.
namespace detail {
// Per looked-up type, by type order number: 0 not known yet, kCastNone not a T, else the offset plus
// kCastBias. A zero-filled static table, so no lookup ever allocates.
constexpr int32_t kCastNone = INT32_MIN, kCastBias = 1 << 20;
constexpr std::size_t kCastTypes = 1024; // type order numbers beyond this cast the slow way
template <class T> int32_t* castOffsets() {
    static int32_t offsets[kCastTypes];
    return offsets;
}
} // namespace detail

template <class T> T* componentCast(Component* c) {
    if (!c) return nullptr;
    const int order = c->typeOrderNumber();
    if (order < 0 || static_cast<std::size_t>(order) >= detail::kCastTypes) return dynamic_cast<T*>(c);
    int32_t& offset = detail::castOffsets<T>()[static_cast<std::size_t>(order)];
    if (offset == 0) {
        T* t = dynamic_cast<T*>(c);
        offset = t ? static_cast<int32_t>(reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c)) +
                         detail::kCastBias
                   : detail::kCastNone;
        return t;
    }
    if (offset == detail::kCastNone) return nullptr;
    return reinterpret_cast<T*>(reinterpret_cast<char*>(c) + (offset - detail::kCastBias));
}

// Calls the registered no-argument operation `name` on c (starting it as a routine if it returns one).
// False with *error set when there is no such operation or it failed. Defined by the registry.
bool callOperation(Component& c, std::string_view name, std::string* error);

} // namespace engine
