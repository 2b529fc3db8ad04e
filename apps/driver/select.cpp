/*
 * Reads a request's target object and finds the scene objects it describes. parseTarget checks the
 * JSON and fills a Target; findAll walks the persistent scene and the loaded scenes with a Walk
 * that collects matches; findOne picks one of them by index. Component names are resolved through
 * the engine registry, both when a target is parsed and when an object is tested.
 */
#include "apps/driver/select.h"

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"

namespace driver {

namespace json = engine::json;
using engine::SceneObject;

namespace {

// Empty parts are kept, so "/A" gives "" and "A", and parseTarget can refuse them. The parts are
// views into path, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = path.find('/', start);
        out.push_back(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

bool hasComponent(const SceneObject& o, std::string_view typeName) {
    return componentOf(o, typeName) != nullptr;
}

struct Walk {
    const Target& t;
    std::vector<std::string_view> segments; // empty when no path
    std::vector<SceneObject*>& out;

    bool matches(const SceneObject& o) const {
        if (!t.inactive && !o.activeInHierarchy()) return false;
        if (t.name && o.name() != *t.name) return false;
        if (t.tag && o.tag() != *t.tag) return false;
        if (t.component && !hasComponent(o, *t.component)) return false;
        return true;
    }

    // depth = segments matched by the ancestors; with a path only that branch is walked.
    void visit(SceneObject& o, std::size_t depth) {
        // Returning here leaves out the whole subtree, not just this object.
        if (o.destroyPending()) return;
        if (!segments.empty()) {
            // For "Canvas/HUD", a root named Canvas passes at depth 0 and its child HUD at depth
            // 1, where 1 + 1 equals the part count, so HUD is tested against the other criteria
            // and the walk goes no deeper. Siblings that share a name are each followed.
            if (depth >= segments.size() || o.name() != segments[depth]) return;
            if (depth + 1 == segments.size()) {
                if (matches(o)) out.push_back(&o);
                return;
            }
        } else if (matches(o)) {
            out.push_back(&o);
        }
        for (SceneObject* c : o.children())
            visit(*c, depth + 1);
    }
};

} // namespace

std::optional<Target> parseTarget(const json::Value& v, std::string& error) {
    if (!v.isObject()) {
        error = "\"target\" must be an object like {\"path\": \"Canvas/HUD\"}, got " + json::write(v);
        return std::nullopt;
    }
    Target t;
    t.asWritten = v;
    for (const auto& [key, value] : v.members()) {
        // The four text keys share one check; text stays null for index and inactive, which have
        // their own types, and for unknown keys.
        std::optional<std::string>* text = key == "path"        ? &t.path
                                           : key == "name"      ? &t.name
                                           : key == "tag"       ? &t.tag
                                           : key == "component" ? &t.component
                                                                : nullptr;
        if (text) {
            if (!value.isString() || value.asString().empty()) {
                error = "target \"" + key + "\" must be a non-empty string, got " + json::write(value);
                return std::nullopt;
            }
            *text = value.asString();
        } else if (key == "index") {
            if (!value.isInteger() || value.asInt() < 0) {
                error = "target \"index\" must be a whole number from 0, got " + json::write(value);
                return std::nullopt;
            }
            t.index = value.asInt();
        } else if (key == "inactive") {
            if (!value.isBool()) {
                error = "target \"inactive\" must be true or false, got " + json::write(value);
                return std::nullopt;
            }
            t.inactive = value.asBool();
        } else {
            error = "unknown target key \"" + key + "\" (path, name, tag, component, index, inactive)";
            return std::nullopt;
        }
    }
    // index and inactive only narrow or widen a search, so they do not count as a criterion.
    if (!t.path && !t.name && !t.tag && !t.component) {
        error = "a target needs a path, name, tag or component: " + json::write(v);
        return std::nullopt;
    }
    if (t.path) {
        for (std::string_view s : splitPath(*t.path))
            if (s.empty()) {
                error = "target path \"" + *t.path + "\" has an empty part";
                return std::nullopt;
            }
    }
    // An unregistered type name is an error here; otherwise a misspelt name would look like an
    // object that is not in the scene.
    if (t.component && !engine::registry().find(*t.component)) {
        error = "no component type '" + *t.component + "' is registered";
        return std::nullopt;
    }
    return t;
}

std::vector<SceneObject*> findAll(engine::Engine& e, const Target& t) {
    std::vector<SceneObject*> out;
    Walk walk{t, t.path ? splitPath(*t.path) : std::vector<std::string_view>{}, out};
    auto scene = [&](engine::Scene& s) {
        if (!s.isLoaded()) return;
        for (SceneObject* r : s.roots())
            walk.visit(*r, 0);
    };
    scene(e.persistentScene());
    for (const auto& s : e.scenes())
        scene(*s);
    return out;
}

SceneObject* findOne(engine::Engine& e, const Target& t, std::string& error) {
    std::vector<SceneObject*> all = findAll(e, t);
    // parseTarget has refused negative indexes, so the cast keeps the value. Index 5 with 3
    // matches returns nullptr and adds "(3 matches)" to the message.
    const auto k = static_cast<std::size_t>(t.index.value_or(0));
    if (k < all.size()) return all[k];
    error = "no object matches " + json::write(t.asWritten);
    if (!all.empty())
        error += " (" + std::to_string(all.size()) + (all.size() == 1 ? " match)" : " matches)");
    return nullptr;
}

engine::Component* componentOf(const SceneObject& o, std::string_view typeName) {
    for (const auto& c : o.components()) {
        const engine::TypeInfo* info = engine::registry().find(*c);
        // A component that is being destroyed is passed over, so a later one of the same type can
        // still be found.
        if (info && info->isA(typeName) && !c->destroyPending()) return c.get();
    }
    return nullptr;
}

} // namespace driver
