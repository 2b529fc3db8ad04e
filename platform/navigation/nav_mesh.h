// nav::NavMesh — a baked, read-only navigation mesh (Recast solo mesh, Detour queries) and its disk cache;
// nav::Crowd — the agents that walk on it. No engine types and no library headers here.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nav {

using Vec3 = glm::vec3;
using Quat = glm::quat;

struct BakeSettings {
    float cellSize = 0.2f;   // horizontal voxel size
    float cellHeight = 0.1f; // vertical voxel size
    float agentHeight = 2.0f;
    float agentRadius = 0.4f;
    float agentMaxClimb = 0.4f;  // tallest step an agent walks up
    float agentMaxSlope = 45.0f; // degrees
    int regionMinSize = 8;       // cells; smaller islands are dropped
    int regionMergeSize = 20;    // cells
    float edgeMaxLen = 12.0f;
    float edgeMaxError = 1.3f;
    float detailSampleDist = 6.0f; // cells
    float detailSampleMaxError = 1.0f;
    bool watershed = true; // false = monotone (faster, longer thinner polygons)
};

// Triangle soup the bake reads: world-space vertices, counter-clockwise seen from above.
struct Geometry {
    std::vector<float> verts; // x, y, z
    std::vector<int> tris;    // three indices each

    void addBox(Vec3 center, Vec3 halfExtents, Quat rotation = Quat(1, 0, 0, 0));
    void addTriangles(std::span<const Vec3> vertices, std::span<const int> indices);
    bool empty() const { return tris.empty(); }
    uint64_t hash(const BakeSettings&) const; // the cache key
};

enum class PathStatus : uint8_t { Complete, Partial, Failed };

class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // --- build
    bool bake(const Geometry&, const BakeSettings&, std::string* error = nullptr);
    bool restore(std::span<const uint8_t> tile); // a copy of data() from an earlier bake
    std::span<const uint8_t> data() const;       // the serialised tile
    bool loaded() const;
    void unload();

    // --- cache: one file per geometry hash, validated on read, written atomically
    enum class Source : uint8_t { Baked, Restored, Failed };
    Source loadOrBake(const Geometry&, const BakeSettings&, const std::filesystem::path& cacheDir,
                      std::string* error = nullptr);
    static std::filesystem::path cacheFile(const std::filesystem::path& dir, uint64_t hash);
    bool writeCache(const std::filesystem::path& file, uint64_t hash) const;
    bool readCache(const std::filesystem::path& file, uint64_t hash);

    // --- queries (const; allocation-free unless the output vector grows)
    std::optional<Vec3> nearestPoint(Vec3 point, float radius) const; // within radius, 3D
    std::optional<Vec3> randomPointInSphere(Vec3 center, float radius,
                                            Vec3 unitSample) const;            // sample in the unit ball
    PathStatus findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const; // straight path, from..to
    float pathLength(Vec3 from, Vec3 to) const;                                // infinity without a path
    bool bounds(Vec3& min, Vec3& max) const;

    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

struct AgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;            // units per second
    float acceleration = 8.0f;     // units per second squared
    float stoppingDistance = 0.0f; // arrives this far short of the target
    bool avoidance = true;         // steer around other agents
    bool operator==(const AgentParams&) const = default;
};

// The agents of one navmesh (DetourCrowd). Indices are stable while an agent lives.
class Crowd {
public:
    explicit Crowd(const NavMesh&, int maxAgents = 256, float maxAgentRadius = 2.0f);
    ~Crowd();
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    int add(Vec3 position, const AgentParams&); // -1 when full or nowhere near the mesh
    void remove(int agent);
    void setParams(int agent, const AgentParams&);
    bool setDestination(int agent, Vec3 target); // false when no mesh is near the target
    std::optional<Vec3> snap(Vec3 target) const; // where a destination at target lands on the mesh
    void resetPath(int agent);                   // forget the destination
    void setStopped(int agent, bool stopped);    // keeps the path; speed goes to 0 by deceleration
    bool warp(int agent, Vec3 position);         // teleport onto the mesh
    void update(float dt);

    Vec3 position(int agent) const;
    Vec3 velocity(int agent) const;
    Vec3 destination(int agent) const; // exactly what was last requested
    bool hasPath(int agent) const;
    bool pathPending(int agent) const;
    bool stopped(int agent) const;
    float remainingDistance(int agent) const; // path length left; 0 on arrival; infinity with no path
    int count() const;
    int capacity() const; // agents it can hold

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace nav
