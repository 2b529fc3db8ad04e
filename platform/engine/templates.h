// Templates: stored object trees (content/templates/**.json, one root with children) and the copies
// made of them. A template is parsed once and kept as JSON; instantiating builds it like scene content,
// so the copy's refs are resolved inside the copy. A live object can be copied too (fields through the
// registry; refs that point inside the copied tree move to the copy, refs outside stay).
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/codecs.h"
#include "platform/engine/json.h"
#include "platform/engine/math.h"

namespace engine {

class Engine;
class SceneObject;
class Scene;

struct TemplateSource {
    std::string name; // "enemies/bullet"
    std::string file; // for messages
    json::Value root; // the root object
};

// An engine service: the templates of one content root, each read on first use and kept.
class TemplateLibrary {
public:
    explicit TemplateLibrary(std::filesystem::path contentRoot = "content");

    void setContentRoot(std::filesystem::path root); // forgets what was read
    const std::filesystem::path& contentRoot() const { return root_; }
    // "enemies/bullet" is read from templates/enemies/bullet.json, else from the content root itself
    // ("levels/level01" → levels/level01.json). nullptr when missing or broken (error says why).
    const TemplateSource* find(std::string_view name, std::string* error = nullptr);
    bool has(std::string_view name) { return find(name) != nullptr; }
    // A template given in code (tests, tools); replaces one of the same name.
    void define(std::string name, json::Value root, std::string file = "<code>");
    void clear();

private:
    struct Entry {
        std::unique_ptr<TemplateSource> source; // nullptr: missing or broken
        std::string error;
        bool defined = false;  // given in code: kept when the root changes
    };
    std::filesystem::path root_;
    std::map<std::string, Entry, std::less<>> entries_;
};

// The engine's template library, installed on first use.
TemplateLibrary& templateLibrary(Engine& engine);

// Builds a copy of the template at a world position and rotation, under parent (or as a root of the
// active scene). Wakes at once unless authored inactive. nullptr (error set and logged) on failure;
// content errors in the template are logged and the copy is still made.
SceneObject* instantiate(Engine& engine, const TemplateRef& ref, Vec3 position, Quat rotation,
                         SceneObject* parent = nullptr, std::string* error = nullptr);
// The same copy switched off (nothing wakes), at the origin, as a root of scene (null: the active one):
// what pools keep ready (engine/pool.h).
SceneObject* instantiateInactive(Engine& engine, const TemplateRef& ref, Scene* scene = nullptr,
                                 std::string* error = nullptr);
// Deep-copies a live object tree: objects, registered components and their fields.
SceneObject* instantiate(SceneObject& original, Vec3 position, Quat rotation, SceneObject* parent = nullptr,
                         std::string* error = nullptr);

} // namespace engine
