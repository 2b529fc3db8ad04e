#pragma once
// Shared by the loader_* and scenes_* tests: where the content fixtures live and a load helper.

#include <filesystem>

#include "platform/engine/loader.h"
#include "tests/unit/engine/reflect_probe.h"

namespace reflect {

inline std::filesystem::path dataDir() {
    // Tests run from the repository root; fall back to this file's place for runs from elsewhere.
    std::filesystem::path fromRoot = "tests/data/engine";
    if (std::filesystem::exists(fromRoot)) return fromRoot;
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" / "engine";
}
inline std::filesystem::path contentDir() {
    return dataDir() / "content";
}

class LoaderTest : public ReflectTest {
protected:
    LoaderTest() { engine::templateLibrary(engine).setContentRoot(contentDir()); }
    engine::LoadResult load(const std::filesystem::path& file) {
        return engine::loadSceneFile(engine, scene, file);
    }
    SceneObject* find(std::string_view path) { return engine.findByPath(path); }
    template <class T> T* get(std::string_view path) {
        SceneObject* o = find(path);
        return o ? o->getComponent<T>() : nullptr;
    }
};

} // namespace reflect
