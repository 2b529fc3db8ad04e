// NavSystem: the engine service that moves agents after routines (scaled time: frozen at time scale 0),
// binds them to the surface they stand on, and bakes or restores each level's navmesh as a stage of the
// scene manager's staged load. Below it, the queries game code calls.
#pragma once

#include "platform/engine/engine.h"
#include "platform/engine/math.h"

#include <filesystem>
#include <string>
#include <vector>

namespace engine {
class SceneObject;
}

namespace nav {

class NavMeshAgent;
class NavMeshSurface;

class NavSystem : public engine::Engine::System {
public:
    explicit NavSystem(engine::Engine& engine);
    ~NavSystem() override;

    static NavSystem& of(engine::Engine& engine); // installed on first use (with its load stage)
    static NavSystem* find(const engine::Engine& engine);

    void setCacheDir(std::filesystem::path dir) { cacheDir_ = std::move(dir); }
    const std::filesystem::path& cacheDir() const { return cacheDir_; }
    void run(engine::Engine& engine, engine::Engine::Phase phase) override;

    // Used by the components.
    void attach(NavMeshAgent& a);
    void detach(NavMeshAgent& a);
    void attach(NavMeshSurface& s);
    void detach(NavMeshSurface& s);
    const std::vector<NavMeshSurface*>& surfaces() const { return surfaces_; }

private:
    void place(NavMeshAgent& a);
    void grow(NavMeshSurface& s); // its crowd is full: a bigger one, with its agents placed again
    void unplace(NavMeshAgent& a);

    engine::Engine& engine_;
    std::filesystem::path cacheDir_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshSurface*> surfaces_;
    bool unplaced_ = false;
};

// Installs the service and its "navmesh" load stage with the cache folder (the app's data folder); call
// once at start, before the first scene with surfaces loads (their components are not awake by then).
void install(engine::Engine&, std::filesystem::path cacheDir);

// Bakes or restores the navmesh of every NavMeshSurface in root's tree (inactive ones included).
// Returns how many were restored from the cache; errors go to the log.
int bakeOrRestore(engine::Engine&, engine::SceneObject& root, const std::filesystem::path& cacheDir);

// The nearest navmesh point within radius of point, over the active surfaces.
bool samplePosition(engine::Engine&, engine::Vec3 point, float radius, engine::Vec3& out);
// A random point in the sphere, moved onto the navmesh (within radius of it).
bool randomPointInSphere(engine::Engine&, engine::Vec3 center, float radius, engine::Vec3& out);
// Path length between two points on the active surfaces; infinity without a path.
float pathLength(engine::Engine&, engine::Vec3 from, engine::Vec3 to);

void registerTypes();

} // namespace nav
