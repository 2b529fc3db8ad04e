// NavMeshAgent: walks its object along navmesh paths (DetourCrowd) on the surface it stands on, steering
// round other agents and never leaving the mesh.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/navigation/nav_mesh.h"

namespace nav {

class NavMeshSurface;
class NavSystem;

class NavMeshAgent : public engine::Component {
public:
    float speed = 3.5f;            // units per second
    float acceleration = 8.0f;     // units per second squared
    float angularSpeed = 120.0f;   // degrees per second, turning to face where it walks
    float stoppingDistance = 0.0f; // arrives this far short of the destination
    float radius = 0.5f;
    float height = 2.0f;
    float baseOffset = 0.0f;       // height of the transform's origin above the mesh
    bool obstacleAvoidance = true; // steer round other agents
    bool updatePosition = true;    // write the agent's position to the transform
    bool updateRotation = true;    // turn the transform to face its velocity

    bool setDestination(engine::Vec3 target); // false when no mesh is near the target
    engine::Vec3 destination() const;         // exactly the point last asked for
    void stop();                              // keeps the path, slows to a halt
    void resume();
    bool isStopped() const;
    void resetPath();
    bool warp(engine::Vec3 position); // teleport onto the mesh
    float remainingDistance() const;  // path length left; 0 on arrival; infinity without a path
    bool pathPending() const;
    bool hasPath() const;
    engine::Vec3 velocity() const;
    bool isOnNavMesh() const; // placed on a surface's mesh

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

private:
    friend class NavSystem;
    AgentParams params() const;
    NavMeshSurface* surface_ = nullptr;
    int index_ = -1;
    bool listed_ = false;
    bool stopped_ = false;
    bool hasDestination_ = false;
    engine::Vec3 destination_{0.0f};
    engine::Vec3 written_{NAN};
    engine::Vec3 set_{NAN};     // the placement last handed to the transform
    uint64_t setStamp_ = 0;     // the transform's world stamp just after that
    AgentParams applied_;
};

} // namespace nav
