#pragma once
// Engine: one instance owns the loaded scenes, the persistent scene, time, the per-type lists of live
// components, scheduled calls, routines and the services of the platform modules. engine.frame(dt) runs
// one frame in the order written in docs/architecture.md.

#include <atomic>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/time.h"

namespace engine {

class Log;
class Random;
class RoutineScheduler;
struct RoutineClock;

class Engine {
public:
    Engine();
    ~Engine(); // destroys every object (onDisable/onDestroy run); refs read null afterwards
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // One frame: time, input, physics, starts, update, scheduled calls, routines, ..., destroys.
    void frame(double dt);

    Time& time() { return time_; }             // this frame's timing; game code sets timeScale here
    const Time& time() const { return time_; } // this frame's timing
    const RoutineClock& clock() const;         // what the routine scheduler reads
    RoutineScheduler& routines(); // the one scheduler; owners must be components (errors name them)
    Log& log();                   // information and error lines
    Random& random();             // the seedable generator

    Scene& createScene(std::string name, int buildIndex = -1); // loaded at once; the first becomes active
    void unloadScene(Scene& scene); // destroys its objects (deferred to the end of a frame inside one)
    const std::vector<std::unique_ptr<Scene>>& scenes() const; // loaded scenes, persistent one excluded
    Scene* activeScene() const { return activeScene_; }        // where new objects go by default
    void setActiveScene(Scene* scene);                         // must be one of scenes()
    Scene& persistentScene();                                  // objects kept across scene loads live here
    void keepAcrossScenes(SceneObject& object); // moves object's whole tree (from its root) there

    // Both: at the end of this frame, or of the frame in which delay scaled seconds have passed.
    void destroy(SceneObject& object, double delay = 0);
    void destroy(Component& component, double delay = 0);
    void destroyImmediate(SceneObject& object); // now; loaders and teardown only

    // Makes a tree waiting switched off ready for its first waking in play (Component::prepare, its
    // place in the update lists), as a level's switched-off parts are when the level wakes: for what a
    // load leaves unprepared and play shows (the HUD's timer panel). Once per object.
    void prepare(SceneObject& tree);

    SceneObject* findWithTag(std::string_view tag) const; // first active object with it
    // Appends every active object with that tag, in creation order.
    void findAllWithTag(std::string_view tag, std::vector<SceneObject*>& out) const;
    // First active component that is a T, in creation order.
    template <class T> T* findObjectOfType() const {
        Component* c = firstActive([](Component* x) { return componentCast<T>(x) != nullptr; });
        return componentCast<T>(c);
    }
    // Appends every component that is a T on an active object, in creation order.
    template <class T> void findObjectsOfType(std::vector<T*>& out) const {
        thread_local std::vector<Component*> found; // reused: callers run this every frame
        found.clear();
        collectActive([](Component* x) { return componentCast<T>(x) != nullptr; }, found);
        for (Component* c : found)
            out.push_back(componentCast<T>(c));
    }
    SceneObject*
    findByPath(std::string_view path) const; // persistent scene first, then loaded scenes in order

    // While one is alive nothing created or added gets awake/onEnable; the outermost finish() (or its
    // destructor) runs them for the active objects in creation order, depth first.
    class LoadBatch {
    public:
        explicit LoadBatch(Engine& engine);
        ~LoadBatch();
        LoadBatch(const LoadBatch&) = delete;
        LoadBatch& operator=(const LoadBatch&) = delete;
        void finish(); // run the deferred lifecycle (once)

    private:
        Engine* engine_; // nullptr once finished
    };
    bool loading() const; // a LoadBatch is open

    // The service of type T, or nullptr. Asked many times a frame, so the last answer for each type is
    // kept until some engine is made or destroyed or installs a service.
    template <class T> T* service() const {
        thread_local const Engine* askedOf = nullptr;
        thread_local uint64_t askedAt = 0;
        thread_local T* answer = nullptr;
        const uint64_t now = serviceChanges_.load(std::memory_order_relaxed);
        if (askedOf != this || askedAt != now) {
            answer = static_cast<T*>(findService(typeid(T)));
            askedOf = this;
            askedAt = now;
        }
        return answer;
    }
    // Installs (or replaces) the service of type T; the engine owns it and destroys it after every object.
    template <class T> T& setService(std::unique_ptr<T> s) {
        T* raw = s.release();
        storeService(typeid(T), raw, [](void* p) { delete static_cast<T*>(p); });
        return *raw;
    }

    enum class Phase { Input, Physics, AfterRoutines, Presentation, EndOfFrame };
    // A platform module's per-frame work; not owned by the engine.
    struct System {
        virtual ~System() = default;
        // Called once per frame in each phase it was added to.
        virtual void run(Engine& engine, Phase phase) = 0;
    };
    void addSystem(Phase phase, System* system, int order = 0); // lower order runs first; ties in add order
    void removeSystem(System* system);                          // from every phase; safe while systems run

    void quit(); // onApplicationQuit to every awakened component (once)
    bool quitRequested() const { return quitRequested_; } // quit() was called

    // Runs f (a component callback) and turns an escaping exception into the error line
    // "<TypeName> on <object path>: <operation>: <what>". False when it threw.
    template <class F> bool guarded(Component& c, std::string_view operation, F&& f) {
        ++callbackDepth_;
        try {
            f();
            --callbackDepth_;
            return true;
        } catch (const std::exception& e) {
            --callbackDepth_;
            reportError(c, operation, e.what());
        } catch (...) {
            --callbackDepth_;
            reportError(c, operation, "unknown exception");
        }
        return false;
    }
    bool inCallback() const { return callbackDepth_ > 0; } // a component callback or routine is running
    void reportError(const Component& c, std::string_view operation, std::string_view what); // logs that line

    struct Impl;

private:
    friend class SceneObject;
    friend class Component;
    friend class Scene;
    friend Impl& implOf(Engine& e);

    void* findService(std::type_index type) const;
    void storeService(std::type_index type, void* service, void (*destroy)(void*));
    Component* firstActive(bool (*match)(Component*)) const;
    void collectActive(bool (*match)(Component*), std::vector<Component*>& out) const;

    static inline std::atomic<uint64_t> serviceChanges_{1}; // engines made or destroyed, services installed
    Time time_;                    // read by everything, so kept outside Impl
    Scene* activeScene_ = nullptr; // default scene for new objects
    bool quitRequested_ = false;   // quit() called
    int callbackDepth_ = 0;        // nested guarded callbacks
    std::unique_ptr<Impl> impl_;   // everything else (engine.cpp)
};

} // namespace engine
