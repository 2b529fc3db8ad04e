#pragma once
// Internal: the state behind Engine, shared by engine.cpp, scene.cpp, scene_object.cpp and component.cpp.
// Not for use outside platform/engine.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/routine.h"
#include "platform/engine/short_name.h"

namespace engine {

// Process-wide facts about a component type (component.cpp).
struct TypeRecord {
    std::type_index type; // the C++ type
    uint32_t hooks;       // HookBits it overrides, as far as known
    std::string name;     // registered name, "" if none
};
TypeRecord& typeRecord(int order);        // by order number
void forgetHook(int order, uint32_t bit); // a base hook ran: the type does not override it

struct Engine::Impl {
    explicit Impl(Engine& e);

    Engine& self;
    std::unique_ptr<Log> log;
    std::unique_ptr<Random> random;
    RoutineClock clock;
    std::unique_ptr<RoutineScheduler> routines;

    std::vector<std::unique_ptr<Scene>> scenes; // loaded scenes in creation order
    std::unique_ptr<Scene> persistent;          // kept across scene loads
    uint64_t nextSerial = 1;                    // creation order of objects and components
    bool inFrame = false;                       // frame() running
    bool tearingDown = false;                   // ~Engine running

    // Per-type lists of the live components that override a walked hook, sorted by serial. A removed
    // entry keeps its serial with a null pointer, so re-enabling revives it in place and walks never shift.
    struct Entry {
        uint64_t serial;
        Component* c;
    };
    struct HookList {
        std::vector<Entry> entries;
        std::size_t holes = 0;
        std::size_t promised = 0; // room kept for components of pooled copies not listed yet
    };
    struct Bucket {
        HookList lists[2]; // update, lateUpdate
        bool used = false; // listed in usedBuckets
    };
    std::vector<Bucket> buckets;             // by type order number
    std::vector<int> usedBuckets;            // order numbers with a list, ascending
    bool walking = false;                    // inside an update/lateUpdate walk
    std::vector<Ref<Component>> pendingAdds; // insertions held back until the walk ends

    std::vector<Ref<Component>> pendingStarts; // activation order

    // Every component on an object, by type order in creation order (a dropped one leaves a null until
    // the list is swept): findObjectsOfType looks at the types that are a T, not at every object.
    struct Members {
        std::vector<Entry> entries;
        std::size_t holes = 0;
    };
    std::vector<Members> members;  // by type order number
    std::vector<int> memberTypes;  // order numbers with a list, ascending
    void addMember(Component& c);
    void dropMember(Component& c);

    // Calls scheduled by name, a min-heap on (due, seq).
    struct Scheduled {
        double due;
        uint64_t seq;
        double rate; // < 0: once
        Ref<Component> target;
        ShortName op;
        bool cancelled;
    };
    std::vector<Scheduled> scheduled;
    std::vector<Scheduled> dueNow; // taken off the heap this frame, running
    uint64_t nextScheduleSeq = 1;

    struct PendingDestroy {
        Ref<SceneObject> object; // one of the two is set
        Ref<Component> component;
    };
    std::vector<PendingDestroy> pendingDestroys; // request order
    // Storage a destroy reuses (one set per nesting depth: an onDestroy may destroy at once).
    struct DestroyScratch {
        std::vector<SceneObject*> tree;
        std::vector<Ref<Component>> comps;
        std::vector<std::unique_ptr<SceneObject>> owned;
    };
    std::vector<std::unique_ptr<DestroyScratch>> destroyScratch;
    // Room in c's update lists for when it starts (a pooled copy's components), so listing it then
    // allocates nothing.
    void makeListRoom(Component& c);
    void prepareTree(SceneObject& o);
    bool prepareHidden = false; // activateTree prepares the switched-off parts of what it wakes
    bool loadSwitchOn = false;  // the next switch-on is a staged load's root (see refreshActivity)
    std::size_t destroyDepth = 0;
    void addDestroyScratch();
    struct DelayedDestroy {
        double due;
        PendingDestroy what;
    };
    std::vector<DelayedDestroy> delayedDestroys;
    std::vector<Scene*> unloading; // scenes to drop after the destroy pass

    int batchDepth = 0;
    struct BatchEntry {
        Ref<SceneObject> object;  // created in the batch
        Ref<Component> component; // or added to a live object during it
    };
    std::vector<BatchEntry> batchEntries;

    std::map<std::string, std::vector<SceneObject*>, std::less<>> tags; // by serial within a tag

    struct ServiceEntry {
        std::type_index type;
        void* ptr;
        void (*destroy)(void*);
    };
    std::vector<ServiceEntry> services; // install order

    struct SystemEntry {
        int order;
        uint64_t seq;
        System* system; // nullptr once removed
    };
    std::vector<SystemEntry> systems[5];
    std::vector<std::pair<int, SystemEntry>> addedWhileRunning; // (phase, entry), placed once no walk runs
    uint64_t nextSystemSeq = 1;
    int runningSystems = 0;

    // lifecycle
    static bool shouldBeActive(const SceneObject& o);
    void activateTree(SceneObject& o);
    void deactivateTree(SceneObject& o);
    void awakeComponent(Component& c);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void componentAdded(Component& c);
    void componentEnabledChanged(Component& c);
    void refreshActivity(SceneObject& o); // after a parent or flag change

    // lists
    void listComponent(Component& c);
    void unlistComponent(Component& c);
    void insertEntry(Component& c, int hook);
    void flushPendingAdds();
    void compactLists();
    void walk(int hook);
    void runStarts();

    // scheduled calls
    void schedule(Component& c, std::string_view op, double delay, double rate);
    void cancel(Component& c, std::string_view op, bool all);
    bool isScheduled(const Component& c, std::string_view op) const;
    void runDueCalls();

    // destruction
    void requestDestroy(PendingDestroy what, double delay);
    void runDestroys();
    void destroyObjectNow(SceneObject& o);
    void destroyComponentNow(Component& c);
    void untag(SceneObject& o);
    void tag(SceneObject& o);

    // scenes
    void moveTree(SceneObject& o, Scene& to);
    void eraseScene(Scene& s);
    void destroyAllIn(Scene& s);

    void runSystems(Phase phase);
    void placeSystem(int phase, SystemEntry e);
};

// The Impl behind an object's engine.
inline Engine::Impl& implOf(Engine& e) {
    return *e.impl_;
}

} // namespace engine
