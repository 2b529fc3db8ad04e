// The scene loader: builds objects from content JSON (objects, components with their fields, children,
// template instances with `use` / `set` / extra children) and reports every problem as file:line.
//
// Bad content never stops a load: an unknown component type or a missing template is skipped, a bad
// value leaves the field at its default, an unresolved ref stays null; each such problem is one error
// line (also written to the engine's log) and the rest of the file still loads. tools/content-check
// uses validateFile, which loads into a scratch engine without waking anything and returns every error.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/json.h"

namespace engine {

class Engine;
class Scene;
class SceneObject;
struct TemplateSource;

struct LoadResult {
    std::vector<SceneObject*> roots; // the objects built at the top, in file order
    std::vector<std::string> errors; // "file:line: message", in the order found
    bool ok() const { return errors.empty(); }
};

struct LoadOptions {
    bool holdInactive = false; // roots stay inactive until activate() (staged loads, validation)
    bool logErrors = true;     // each error also goes to the engine's log
    bool checkAssets = true;   // asset and template names are looked up
    bool deferLazy = true;     // inactive children under "lazyChildren" wait unbuilt until activated
};

// Builds content into a scene step by step: build roots (all at once or a few per frame), resolve refs
// once every object exists, then wake. Synchronous loads do it all inside one Engine::LoadBatch.
class SceneBuilder {
public:
    SceneBuilder(Engine& engine, Scene& scene, LoadOptions options = {});
    ~SceneBuilder();
    SceneBuilder(const SceneBuilder&) = delete;
    SceneBuilder& operator=(const SceneBuilder&) = delete;

    // A scene document: an array of root objects, or { "objects": [ ... ] }. False on a syntax error.
    bool readFile(const std::filesystem::path& file);
    bool parse(std::string_view text, std::string_view fileName);
    bool setDocument(json::Value document, std::string_view fileName);
    bool setDocument(std::shared_ptr<const json::Value> document, std::string_view fileName); // read only
    std::size_t rootCount() const;
    std::size_t rootsBuilt() const;
    std::size_t objectsBuilt() const;

    // Builds the next roots until at least `objectBudget` objects were made (always one root at least).
    // True once every root is built.
    bool buildSome(std::size_t objectBudget);
    void buildAll() { buildSome(static_cast<std::size_t>(-1)); }
    // One object tree under parent (nullptr = a root of the scene), from JSON of `file`.
    SceneObject* buildObject(const json::Value& node, std::string_view file, SceneObject* parent);
    // A template's root (with its own file for messages) under parent.
    SceneObject* buildTemplate(const TemplateSource& source, SceneObject* parent);

    void resolveRefs(); // every queued ref, in file order
    void activate();    // held roots take their authored active flag (waking in file order)

    const LoadResult& result() const;
    LoadResult takeResult();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Builds a whole scene file into `scene` and wakes it (inside one LoadBatch).
LoadResult loadSceneFile(Engine& engine, Scene& scene, const std::filesystem::path& file,
                         LoadOptions options = {});
LoadResult loadSceneText(Engine& engine, Scene& scene, std::string_view text, std::string_view fileName,
                         LoadOptions options = {});

// Every error of a scene file (array / "objects") or of a single-object file (template, level), loaded
// into a scratch engine with templates read from contentRoot; nothing wakes. Empty when the file is fine.
std::vector<std::string> validateFile(const std::filesystem::path& file,
                                      const std::filesystem::path& contentRoot);

// A module's own object key (the UI's "rect"): called with the object and the value; false + error
// when the value is bad. Keys the loader knows itself cannot be taken.
using ObjectKeyHandler = std::function<bool(SceneObject& object, const json::Value& value, DecodeContext& ctx,
                                            std::string& error)>;
void addObjectKey(std::string key, ObjectKeyHandler handler);

} // namespace engine
