// The asset catalogue: which named assets of each kind exist ("audio:beep", "sprite:ak47"), so content
// that names a missing one is rejected at load with file:line. Modules fill it for their own kinds.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace engine {

class AssetCatalogue {
public:
    using Exists = std::function<bool(std::string_view name)>;

    // A kind whose names a module answers for (e.g. the audio module looks in its clip table).
    void registerKind(std::string kind, Exists exists);
    // A kind with a fixed set of known names; adds to the set when the kind is already there.
    void addNames(const std::string& kind, std::set<std::string, std::less<>> names);
    void addName(const std::string& kind, std::string name);
    // Forgets one kind, or every kind (tests).
    void removeKind(std::string_view kind);
    void clear();

    bool hasKind(std::string_view kind) const;
    bool exists(std::string_view kind, std::string_view name) const;

private:
    struct Kind {
        Exists exists;                            // set by registerKind
        std::set<std::string, std::less<>> names; // set by addNames
    };
    std::map<std::string, Kind, std::less<>> kinds_;
};

AssetCatalogue& assets(); // process-wide, like the registry

} // namespace engine
