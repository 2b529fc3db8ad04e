// The process-wide slot table behind Object handles and Ref<T>.

#include "platform/engine/ref.h"

#include <cassert>
#include <limits>
#include <vector>

namespace engine {

namespace detail {
SlotTable gSlots;

namespace {
struct Slots {
    std::vector<uint32_t> generations{0}; // slot 0 stays unused so a default Handle is null
    std::vector<uint32_t> free;           // slots ready for their next generation
};
// Function-local so objects built during static initialisation still find it.
Slots& slots() {
    static Slots s;
    return s;
}
} // namespace

void throwNullRef() {
    throw NullRefError("null reference (the target was destroyed or never set)");
}
} // namespace detail

Object::Object() {
    auto& s = detail::slots();
    uint32_t index;
    if (!s.free.empty()) {
        index = s.free.back();
        s.free.pop_back();
    } else {
        index = static_cast<uint32_t>(s.generations.size());
        s.generations.push_back(1);
        detail::gSlots.generations = s.generations.data();
        detail::gSlots.size = static_cast<uint32_t>(s.generations.size());
        // Never more free slots than slots: freeing one in play (a destroy) then never grows the list.
        if (s.free.capacity() < s.generations.capacity()) s.free.reserve(s.generations.capacity());
    }
    handle_ = {index, s.generations[index]};
}

void Object::renewHandle() {
    auto& s = detail::slots();
    uint32_t& g = s.generations[handle_.index];
    if (g + 1 != std::numeric_limits<uint32_t>::max()) {
        handle_.generation = ++g;
        return;
    }
    // The slot would wrap: retire it and take another.
    ++g;
    uint32_t index;
    if (!s.free.empty()) {
        index = s.free.back();
        s.free.pop_back();
    } else {
        index = static_cast<uint32_t>(s.generations.size());
        s.generations.push_back(1);
        detail::gSlots.generations = s.generations.data();
        detail::gSlots.size = static_cast<uint32_t>(s.generations.size());
        // Never more free slots than slots: freeing one in play (a destroy) then never grows the list.
        if (s.free.capacity() < s.generations.capacity()) s.free.reserve(s.generations.capacity());
    }
    handle_ = {index, s.generations[index]};
}

Object::~Object() {
    auto& s = detail::slots();
    assert(detail::slotAlive(handle_) && "Object destroyed twice?");
    uint32_t& g = s.generations[handle_.index];
    ++g;
    // A slot whose generation would wrap is retired, so no pair ever comes back.
    if (g != std::numeric_limits<uint32_t>::max()) s.free.push_back(handle_.index);
}

} // namespace engine
