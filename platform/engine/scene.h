#pragma once
// Scene: owns a set of scene objects (in creation order) and knows its roots.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/scene_object.h"

namespace engine {

class Engine;

class Scene {
public:
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; } // as listed in build.json
    int buildIndex() const { return buildIndex_; }    // -1 when not in the build list
    SceneObject& createObject(std::string name, SceneObject* parent = nullptr); // parent's scene when given
    const std::vector<SceneObject*>& roots() const { return roots_; }           // in creation order
    SceneObject* findByPath(std::string_view path) const; // "Root/Child", inactive objects included
    bool isLoaded() const { return loaded_; }             // false once unloading began
    Engine& engine() const { return *engine_; }           // owner
    std::size_t objectCount() const { return objects_.size() - holes_; } // live objects it owns
    // This many more objects will become roots in play (a dead soldier's dropped gun): room for them now.
    void expectRoots(std::size_t more) {
        expectedRoots_ += more;
        roots_.reserve(roots_.size() + expectedRoots_);
    }

private:
    friend class Engine;
    friend class SceneObject;
    Scene(Engine& engine, std::string name, int buildIndex);
    void adopt(std::unique_ptr<SceneObject> o);           // take ownership (creation or move between scenes)
    std::unique_ptr<SceneObject> release(SceneObject& o); // give it up, leaving a hole
    void compact();                                       // drop holes, keeping order

    Engine* engine_;                                    // owner
    std::string name_;                                  // scene name
    int buildIndex_ = -1;                               // index in the build list
    bool loaded_ = true;                                // unloadScene clears it
    std::vector<std::unique_ptr<SceneObject>> objects_; // every object it owns, nullptr holes until compacted
    std::size_t holes_ = 0;                             // nullptr entries in objects_
    std::vector<SceneObject*> roots_;                   // objects without a parent
    std::size_t expectedRoots_ = 0;                     // what expectRoots asked for so far
};

} // namespace engine
