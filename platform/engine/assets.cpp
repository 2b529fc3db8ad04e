/*
 * Maps an asset kind to a set of known names and an optional callback; a lookup tries the set
 * first and asks the callback when the name is not in it.
 */
#include "platform/engine/assets.h"

namespace engine {

AssetCatalogue& assets() {
    static AssetCatalogue instance;
    return instance;
}

void AssetCatalogue::registerKind(std::string kind, Exists exists) {
    // Assignment replaces the whole entry, so names added under this kind earlier are lost; call
    // this before addNames or addName.
    kinds_[std::move(kind)] = Kind{std::move(exists), {}};
}

void AssetCatalogue::addNames(const std::string& kind, std::set<std::string, std::less<>> names) {
    Kind& k = kinds_[kind];
    k.names.merge(names);
}

void AssetCatalogue::addName(const std::string& kind, std::string name) {
    kinds_[kind].names.insert(std::move(name));
}

void AssetCatalogue::removeKind(std::string_view kind) {
    if (auto it = kinds_.find(kind); it != kinds_.end()) kinds_.erase(it);
}

void AssetCatalogue::clear() {
    kinds_.clear();
}

bool AssetCatalogue::hasKind(std::string_view kind) const {
    return kinds_.find(kind) != kinds_.end();
}

bool AssetCatalogue::exists(std::string_view kind, std::string_view name) const {
    auto it = kinds_.find(kind);
    if (it == kinds_.end()) return false;
    if (it->second.names.find(name) != it->second.names.end()) return true;
    return it->second.exists && it->second.exists(name);
}

} // namespace engine
