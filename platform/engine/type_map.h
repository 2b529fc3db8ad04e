// TypeMap: values by C++ type, looked up first by the address of the type's name. A type_index hashes and
// compares the name's text; within one copy of the name its address is enough, so that is the quick path.
// The full comparison still decides for a name living in another copy, which is then kept under its
// address too.
#pragma once

#include <typeindex>
#include <unordered_map>

namespace engine {

template <class V> class TypeMap {
public:
    const V* find(std::type_index type) const {
        if (auto quick = byName_.find(type.name()); quick != byName_.end()) return &quick->second;
        auto it = byType_.find(type);
        if (it == byType_.end()) return nullptr;
        byName_.emplace(type.name(), it->second);
        return &it->second;
    }
    // Adds the type's value unless it has one already (that one stays).
    void insert(std::type_index type, const V& value) {
        if (byType_.emplace(type, value).second) byName_.emplace(type.name(), value);
    }

private:
    std::unordered_map<std::type_index, V> byType_;
    mutable std::unordered_map<const char*, V> byName_;
};

} // namespace engine
