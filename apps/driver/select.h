// Picking scene objects for a request: {"path": "Canvas/HUD/FireBtn"}, {"name": ...}, {"tag": ...},
// {"component": "Button"} (a registered type name; base types match), combined as "all of these",
// with "index" (the k-th match in load order) and "inactive" (also objects not active in the hierarchy).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/json.h"

namespace engine {
class Component;
class Engine;
class SceneObject;
} // namespace engine

namespace driver {

struct Target {
    std::optional<std::string> path;      // absolute, from a root object
    std::optional<std::string> name;      // exact object name
    std::optional<std::string> tag;       // exact tag
    std::optional<std::string> component; // registered type name
    std::optional<long long> index;       // k-th match, 0-based
    bool inactive = false;                // inactive objects match too
    engine::json::Value asWritten;            // as the request wrote it, for messages
};

// Reads a target object; nullopt with error for unknown keys, wrong types or no criterion at all.
std::optional<Target> parseTarget(const engine::json::Value& v, std::string& error);

// Every match in load order: the persistent scene first, then the loaded scenes in order, each depth
// first from its roots. Objects waiting to be destroyed are left out.
std::vector<engine::SceneObject*> findAll(engine::Engine& e, const Target& t);
// The match at the target's index (0 when absent); nullptr with "no object matches {...}" otherwise.
engine::SceneObject* findOne(engine::Engine& e, const Target& t, std::string& error);

// The first component on the object whose registered type is typeName or derives from it.
engine::Component* componentOf(const engine::SceneObject& o, std::string_view typeName);

} // namespace driver
