// NavMeshSurface: marks the object (a level, or a whole scene's root) whose static solid colliders make one
// navmesh. The mesh is baked or restored from the cache during the scene's staged load when the object is
// switched on then, else when it is first switched on (a level waiting inactive costs nothing until it is
// played); agents under the object walk on it while it is active.
#pragma once

#include "platform/engine/component.h"
#include "platform/navigation/nav_mesh.h"

#include <memory>

namespace nav {

class NavMeshSurface : public engine::Component {
public:
    float agentRadius = 0.4f;    // clearance kept from walls
    float agentHeight = 2.0f;    // headroom needed
    float agentMaxClimb = 0.4f;  // tallest step
    float agentMaxSlope = 45.0f; // degrees
    float cellSize = 0.2f;       // voxel size of the bake; smaller is finer and slower

    BakeSettings settings() const;
    void collectGeometry(Geometry& out) const; // static solid colliders of this object's tree
    const NavMesh* mesh() const { return mesh_ && mesh_->loaded() ? mesh_.get() : nullptr; }
    Crowd* crowd() const { return crowd_.get(); }
    NavMesh::Source lastSource() const { return source_; }
    // Bakes, or restores from cacheDir when the geometry is unchanged. Load-time only.
    NavMesh::Source bakeOrRestore(const std::filesystem::path& cacheDir, std::string* error = nullptr);
    // A new, empty crowd of twice the room (the navigation service places its agents again).
    void growCrowd();

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    template <class Before, class After>
    NavMesh::Source build(const std::filesystem::path& cacheDir, std::string* error, Before before, After after);

    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<Crowd> crowd_;
    float maxAgentRadius() const;
    NavMesh::Source source_ = NavMesh::Source::Failed;
};

} // namespace nav
