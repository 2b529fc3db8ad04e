/*
 * Forwards the calls made on one agent to the crowd slot it holds, while keeping its own record of
 * what was asked. NavSystem fills surface_ and index_ when it places the agent; until then
 * crowdOf() yields null and the queries fall back to neutral answers. The stop flag and the
 * destination are stored before the crowd is tried, so NavSystem::place() can hand them over once
 * there is a slot.
 */
#include "platform/navigation/nav_mesh_agent.h"

#include "platform/engine/registry.h"
#include "platform/navigation/nav_mesh_surface.h"
#include "platform/navigation/nav_system.h"

#include <limits>

namespace nav {

// NavSystem::run() compares this snapshot with applied_ each frame, which is how edits to the
// public fields reach the crowd. baseOffset and angularSpeed are left out because run() reads them
// directly.
AgentParams NavMeshAgent::params() const {
    AgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = speed;
    p.acceleration = acceleration;
    p.stoppingDistance = stoppingDistance;
    p.avoidance = obstacleAvoidance;
    return p;
}

namespace {
Crowd* crowdOf(const NavMeshAgent& a, NavMeshSurface* s, int index) {
    return s && index >= 0 ? s->crowd() : nullptr;
}
} // namespace

// False also comes back while the agent has no slot, yet the target is kept and asked for again on
// placement.
bool NavMeshAgent::setDestination(engine::Vec3 target) {
    destination_ = target;
    hasDestination_ = true;
    Crowd* c = crowdOf(*this, surface_, index_);
    return c && c->setDestination(index_, target);
}

engine::Vec3 NavMeshAgent::destination() const {
    return destination_;
}

void NavMeshAgent::stop() {
    stopped_ = true;
    if (Crowd* c = crowdOf(*this, surface_, index_)) c->setStopped(index_, true);
}
void NavMeshAgent::resume() {
    stopped_ = false;
    if (Crowd* c = crowdOf(*this, surface_, index_)) c->setStopped(index_, false);
}
bool NavMeshAgent::isStopped() const {
    return stopped_;
}

// Clearing the flag keeps place() from asking for the old target again; destination() still
// returns that point.
void NavMeshAgent::resetPath() {
    hasDestination_ = false;
    if (Crowd* c = crowdOf(*this, surface_, index_)) c->resetPath(index_);
}

// The crowd works at mesh height, the transform baseOffset above it. With baseOffset 1, a warp to
// y 5 asks the crowd for y 4; if the mesh there is at 3.9, the transform lands at 4.9. A failed
// warp changes neither written_ nor the transform.
bool NavMeshAgent::warp(engine::Vec3 p) {
    Crowd* c = crowdOf(*this, surface_, index_);
    if (!c || !c->warp(index_, p - engine::Vec3(0, baseOffset, 0))) return false;
    written_ = c->position(index_) + engine::Vec3(0, baseOffset, 0);
    if (updatePosition) transform().setPosition(written_);
    return true;
}

float NavMeshAgent::remainingDistance() const {
    Crowd* c = crowdOf(*this, surface_, index_);
    return c ? c->remainingDistance(index_) : std::numeric_limits<float>::infinity();
}
bool NavMeshAgent::pathPending() const {
    Crowd* c = crowdOf(*this, surface_, index_);
    return c && c->pathPending(index_);
}
bool NavMeshAgent::hasPath() const {
    Crowd* c = crowdOf(*this, surface_, index_);
    return c && c->hasPath(index_);
}
engine::Vec3 NavMeshAgent::velocity() const {
    Crowd* c = crowdOf(*this, surface_, index_);
    return c ? c->velocity(index_) : engine::Vec3(0.0f);
}
bool NavMeshAgent::isOnNavMesh() const {
    return crowdOf(*this, surface_, index_) != nullptr;
}

void NavMeshAgent::onEnable() {
    NavSystem::of(engine()).attach(*this);
}
// Uses find(), not of(), so switching off never creates the service. A second detach from
// onDestroy() finds no slot and no listing, and does nothing.
void NavMeshAgent::onDisable() {
    if (auto* s = NavSystem::find(engine())) s->detach(*this);
}
void NavMeshAgent::onDestroy() {
    if (auto* s = NavSystem::find(engine())) s->detach(*this);
}

namespace detail {
void registerAgentTypes() {
    engine::registerType<NavMeshAgent>("NavMeshAgent")
        .field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("baseOffset", &NavMeshAgent::baseOffset)
        .field("obstacleAvoidance", &NavMeshAgent::obstacleAvoidance)
        .field("updatePosition", &NavMeshAgent::updatePosition)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .op("SetDestination", &NavMeshAgent::setDestination)
        .op("Stop", &NavMeshAgent::stop)
        .op("Resume", &NavMeshAgent::resume)
        .op("ResetPath", &NavMeshAgent::resetPath);
}
} // namespace detail

} // namespace nav
