// Pools: copies of a template made before play needs them (when a level wakes), handed out instead of
// building a copy in play. A pooled copy that is destroyed goes back to its pool at the end of the frame
// instead of being deleted: it is switched off (onDisable, routines stopped, scheduled calls cancelled,
// no onDestroy), laid back in the pose it was built in, and every Ref to it reads null as after a
// destroy. Copies die with their scene like any object.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/codecs.h"
#include "platform/engine/math.h"
#include "platform/engine/ref.h"

namespace engine {

class Engine;
class SceneObject;
class Scene;
class Component;
class RefCodecBase;
struct FieldInfo;
struct TypeInfo;

class Pools {
public:
    explicit Pools(Engine& engine) : engine_(engine) {}
    static Pools& of(Engine& engine); // the engine's, installed on first use

    // Builds `count` more switched-off copies of the template, roots of scene (null: the active one).
    void reserve(const TemplateRef& ref, int count = 1, Scene* scene = nullptr);
    // A waiting copy placed at position and rotation and switched on: awake (once per copy) and onEnable
    // run now, start before its next update, as for a new copy. With none waiting, a new copy that joins
    // the pool when destroyed. nullptr when the template fails.
    SceneObject* take(const TemplateRef& ref, Vec3 position, Quat rotation);
    int waiting(std::string_view templateName) const; // copies ready to be taken
    long taken() const { return taken_; }              // takes so far, pooled or new

    // The engine's destroy pass hands a pooled root here instead of deleting it.
    static bool pooled(const SceneObject& root);
    void giveBack(SceneObject& root);

private:
    struct Saved { // a tree object's authored state, restored when the copy comes back
        SceneObject* object;
        Vec3 position;
        Quat rotation;
        Vec3 scale;
        bool active;
    };
    struct RefField { // a field of a tree component that holds refs
        Component* owner;
        const FieldInfo* field;
    };
    struct HeldRef { // a ref into the tree, kept across the renewal of the tree's handles
        void* ref;
        const RefCodecBase* codec;
        Object* target;
    };
    struct Copy {
        Ref<SceneObject> root;
        uint32_t pool = 0; // index in pools_
        std::vector<Saved> saved;
        std::vector<RefField> refFields;
    };
    struct Pool {
        std::string name;
        std::vector<uint32_t> waiting; // indices in copies_
    };
    uint32_t poolFor(std::string_view name);
    uint32_t adopt(SceneObject& root, uint32_t pool); // records a copy; its index
    Engine& engine_;
    std::vector<Pool> pools_;
    std::vector<Copy> copies_;
    std::vector<SceneObject*> scratch_;
    std::vector<HeldRef> held_;
    // The fields holding refs of each component type met (allFields builds a list at every call).
    std::vector<std::pair<const TypeInfo*, std::vector<const FieldInfo*>>> refFieldsOf_;
    const std::vector<const FieldInfo*>& refFieldsOf(const TypeInfo& type);
    bool inTree(const Object* o) const; // o is one of scratch_'s objects or their components
    void holdRefs(const Copy& c);         // fills held_ with the refs pointing into the tree
    long taken_ = 0;
};

} // namespace engine
