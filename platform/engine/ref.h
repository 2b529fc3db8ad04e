#pragma once
// Object identity and Ref<T>: every SceneObject and Component takes a slot in one process-wide table;
// freeing a slot bumps its generation, so an (index, generation) pair is never handed out twice, not even
// by a later engine. A Ref keeps the pointer and the pair and reads as null once they no longer match.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <type_traits>

namespace engine {

// Thrown by Ref::operator-> and operator* on a null or destroyed target; callback boundaries catch it.
class NullRefError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A slot of the process-wide table; index 0 is never used, so a default Handle is null.
struct Handle {
    uint32_t index = 0;      // slot number
    uint32_t generation = 0; // bumped every time the slot is freed
    // Same slot and generation.
    bool operator==(const Handle&) const = default;
};

namespace detail {
// The generation each slot holds now (read inline by Ref::get; written only by Object).
struct SlotTable {
    uint32_t* generations = nullptr; // one per slot
    uint32_t size = 0;               // slots in use or freed so far
};
extern SlotTable gSlots;
// True while the slot still holds that generation.
inline bool slotAlive(Handle h) noexcept {
    return h.index != 0 && h.index < gSlots.size && gSlots.generations[h.index] == h.generation;
}
// Throws NullRefError with a message that says what to check.
[[noreturn]] void throwNullRef();
} // namespace detail

// Base of SceneObject and Component: owns a slot for as long as the C++ object lives.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    // This object's slot and generation.
    Handle handle() const { return handle_; }
    // True until the object is deleted (destroy() takes effect at the end of the frame).
    bool alive() const { return detail::slotAlive(handle_); }
    // A new identity for an object that lives on (a pooled copy handed back): every Ref to it reads null,
    // as after a destroy.
    void renewHandle();

protected:
    Object();
    virtual ~Object();

private:
    Handle handle_; // taken in the constructor, freed in the destructor
};

// A reference to a scene object or component that reads as null once its target is gone.
// Works with a forward-declared T wherever it is only copied, tested or dereferenced; building one from a
// T* needs T complete (it converts to Object to read the handle).
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}          // NOLINT: a null Ref
    Ref(T* target) : ptr_(target) { // NOLINT: implicit, like a pointer
        if (target) handle_ = static_cast<const Object*>(target)->handle();
    }
    // From a Ref to a derived type.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other) : ptr_(other.get()) { // NOLINT
        if (ptr_) handle_ = other.handle();
    }

    // The target, or nullptr once it has been destroyed (or was never set).
    T* get() const { return detail::slotAlive(handle_) ? ptr_ : nullptr; }
    // The target; throws NullRefError when null.
    T* operator->() const {
        T* p = get();
        if (!p) detail::throwNullRef();
        return p;
    }
    // The target; throws NullRefError when null.
    T& operator*() const { return *operator->(); }
    // True while the target is alive.
    explicit operator bool() const { return get() != nullptr; }
    // Equal when both resolve to the same live target, or both read null (a dead Ref equals nullptr).
    bool operator==(const Ref& other) const { return get() == other.get(); }
    // Same, against a raw pointer (nullptr included).
    bool operator==(const T* other) const { return get() == other; }
    // Back to null.
    void reset() {
        ptr_ = nullptr;
        handle_ = {};
    }
    // The slot it points at (kept after the target dies).
    Handle handle() const { return handle_; }

private:
    T* ptr_ = nullptr; // valid only while handle_ is alive
    Handle handle_;    // what ptr_ was when it was set
};

} // namespace engine
