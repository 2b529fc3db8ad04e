// nav::Crowd over DetourCrowd: destinations, stop/resume, arrival and the remaining path length.
#include "platform/navigation/nav_mesh.h"

#include "platform/navigation/detour_access.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cmath>

namespace nav {

namespace {

constexpr float kArrive = 0.05f; // closer than this to the end counts as there
constexpr int kLongCorners = 64; // straight-path buffer for long remaining distances
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNearBox = 1.5f; // half size of the first, small nearest-poly look

struct AgentState {
    bool live = false;
    bool hasTarget = false;
    bool arrived = false;
    bool stopped = false;
    Vec3 destination{0.0f};
    AgentParams params;
};

} // namespace

struct Crowd::Impl {
    const NavMesh* mesh = nullptr;
    dtCrowd* crowd = nullptr;
    std::vector<AgentState> agents;
    int count = 0;
    // Scratch for long paths, sized once.
    mutable std::vector<float> corners = std::vector<float>(kLongCorners * 3);
    mutable std::vector<unsigned char> cornerFlags = std::vector<unsigned char>(kLongCorners);
    mutable std::vector<dtPolyRef> cornerPolys = std::vector<dtPolyRef>(kLongCorners);

    dtCrowdAgentParams toDetour(const AgentParams& p, bool stopped) const {
        dtCrowdAgentParams d{};
        d.radius = p.radius;
        d.height = p.height;
        d.maxAcceleration = p.acceleration;
        d.maxSpeed = stopped ? 0.0f : p.speed;
        d.collisionQueryRange = p.radius * 12.0f;
        d.pathOptimizationRange = p.radius * 30.0f;
        d.separationWeight = p.avoidance ? 2.0f : 0.0f;
        d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        if (p.avoidance) d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        d.obstacleAvoidanceType = 1;
        d.queryFilterType = 0;
        return d;
    }
    float climbLow = 0, climbHigh = 0; // the tiles' step heights, lowest and highest

    // The nearest poly within the crowd's query box, as Detour finds it. A first look in a small box
    // settles it when what it finds is nearer than anything outside that box can be: a poly it misses is
    // more than kNearBox away, or, right below or above the point, more than that beyond the step height
    // (which Detour forgives).
    void nearestPoly(const float* p, dtPolyRef& ref, float* out) const {
        const dtNavMeshQuery* q = NavMeshAccess::query(*mesh);
        const dtQueryFilter* f = crowd->getFilter(0);
        const float* full = crowd->getQueryHalfExtents();
        const float small[3] = {kNearBox, kNearBox + climbHigh, kNearBox};
        if (small[0] < full[0] && small[1] < full[1] && small[2] < full[2]) {
            dtPolyRef r = 0;
            float pt[3];
            bool over = false;
            q->findNearestPoly(p, small, f, &r, pt, &over);
            if (r) {
                const float dx = p[0] - pt[0], dy = p[1] - pt[1], dz = p[2] - pt[2];
                float d = dx * dx + dy * dy + dz * dz;
                if (over) {
                    d = std::fabs(dy) - climbLow;
                    d = d > 0 ? d * d : 0;
                }
                if (d < 0.8f * kNearBox * kNearBox) {
                    ref = r;
                    std::copy(pt, pt + 3, out);
                    return;
                }
            }
        }
        q->findNearestPoly(p, full, f, &ref, out);
    }

    const dtCrowdAgent* agent(int i) const {
        if (!crowd || i < 0 || i >= int(agents.size()) || !agents[std::size_t(i)].live) return nullptr;
        const dtCrowdAgent* a = crowd->getAgent(i);
        return a && a->active ? a : nullptr;
    }

    // Path length from the agent along its corridor to its end. Short paths come from the corners the crowd
    // already holds; only longer ones walk the corridor again.
    float pathLeft(int i) const {
        const dtCrowdAgent* a = agent(i);
        if (!a) return kInf;
        auto along = [&](const float* pts, int n) {
            float len = 0;
            const float* prev = a->npos;
            for (int k = 0; k < n; ++k) {
                const float* c = pts + k * 3;
                len += std::sqrt((c[0] - prev[0]) * (c[0] - prev[0]) + (c[1] - prev[1]) * (c[1] - prev[1]) +
                                 (c[2] - prev[2]) * (c[2] - prev[2]));
                prev = c;
            }
            return len;
        };
        if (a->ncorners == 0) return 0.0f;
        if (a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END) return along(a->cornerVerts, a->ncorners);
        dtCrowdAgent* e = crowd->getEditableAgent(i);
        int n = e->corridor.findCorners(corners.data(), cornerFlags.data(), cornerPolys.data(), kLongCorners,
                                        NavMeshAccess::query(*mesh), crowd->getFilter(0));
        float len = along(corners.data(), n);
        if (n > 0 && !(cornerFlags[std::size_t(n - 1)] & DT_STRAIGHTPATH_END)) {
            const float* last = corners.data() + (n - 1) * 3;
            const float* t = e->corridor.getTarget();
            len += std::sqrt((t[0] - last[0]) * (t[0] - last[0]) + (t[1] - last[1]) * (t[1] - last[1]) +
                             (t[2] - last[2]) * (t[2] - last[2]));
        }
        return len;
    }
};

Crowd::Crowd(const NavMesh& mesh, int maxAgents, float maxAgentRadius) : impl_(std::make_unique<Impl>()) {
    impl_->mesh = &mesh;
    impl_->crowd = dtAllocCrowd();
    if (!mesh.loaded() || !impl_->crowd->init(maxAgents, maxAgentRadius, NavMeshAccess::mesh(mesh))) {
        dtFreeCrowd(impl_->crowd);
        impl_->crowd = nullptr;
        return;
    }
    impl_->agents.resize(std::size_t(maxAgents));
    const dtNavMesh* nm = NavMeshAccess::mesh(mesh);
    bool first = true;
    for (int t = 0; t < nm->getMaxTiles(); ++t) {
        const dtMeshTile* tile = nm->getTile(t);
        if (!tile || !tile->header) continue;
        const float c = tile->header->walkableClimb;
        impl_->climbLow = first ? c : std::min(impl_->climbLow, c);
        impl_->climbHigh = first ? c : std::max(impl_->climbHigh, c);
        first = false;
    }
    dtQueryFilter* f = impl_->crowd->getEditableFilter(0);
    f->setIncludeFlags(0xffff);
    f->setExcludeFlags(0);
    // Avoidance quality: one cheap setting, enough for a handful of enemies in a room.
    dtObstacleAvoidanceParams ap = *impl_->crowd->getObstacleAvoidanceParams(0);
    ap.velBias = 0.5f;
    ap.adaptiveDivs = 5;
    ap.adaptiveRings = 2;
    ap.adaptiveDepth = 1;
    impl_->crowd->setObstacleAvoidanceParams(1, &ap);
}

Crowd::~Crowd() {
    if (impl_->crowd) dtFreeCrowd(impl_->crowd);
}

int Crowd::add(Vec3 position, const AgentParams& p) {
    Impl& m = *impl_;
    if (!m.crowd) return -1;
    // Place it on the mesh first: an agent added off the mesh never moves.
    auto on = m.mesh->nearestPoint(position, std::max(p.height, 2.0f));
    if (!on) return -1;
    dtCrowdAgentParams d = m.toDetour(p, false);
    int i = m.crowd->addAgent(&on->x, &d);
    if (i < 0) return -1;
    AgentState& s = m.agents[std::size_t(i)];
    s = AgentState{};
    s.live = true;
    s.params = p;
    ++m.count;
    return i;
}

void Crowd::remove(int i) {
    Impl& m = *impl_;
    if (!m.agent(i)) return;
    m.crowd->removeAgent(i);
    m.agents[std::size_t(i)].live = false;
    --m.count;
}

void Crowd::setParams(int i, const AgentParams& p) {
    Impl& m = *impl_;
    if (!m.agent(i)) return;
    AgentState& s = m.agents[std::size_t(i)];
    s.params = p;
    dtCrowdAgentParams d = m.toDetour(p, s.stopped);
    m.crowd->updateAgentParameters(i, &d);
}

bool Crowd::setDestination(int i, Vec3 target) {
    Impl& m = *impl_;
    if (!m.agent(i)) return false;
    AgentState& s = m.agents[std::size_t(i)];
    dtPolyRef ref = 0;
    float snapped[3];
    m.nearestPoly(&target.x, ref, snapped);
    s.destination = target; // read back exactly as asked, not as snapped
    if (!ref || !m.crowd->requestMoveTarget(i, ref, snapped)) {
        m.crowd->resetMoveTarget(i);
        s.hasTarget = false;
        s.arrived = false;
        return false;
    }
    s.hasTarget = true;
    s.arrived = false;
    return true;
}

std::optional<Vec3> Crowd::snap(Vec3 target) const {
    if (!impl_->crowd) return std::nullopt;
    dtPolyRef ref = 0;
    float snapped[3];
    impl_->nearestPoly(&target.x, ref, snapped);
    if (!ref) return std::nullopt;
    return Vec3(snapped[0], snapped[1], snapped[2]);
}

void Crowd::resetPath(int i) {
    Impl& m = *impl_;
    if (!m.agent(i)) return;
    m.crowd->resetMoveTarget(i);
    AgentState& s = m.agents[std::size_t(i)];
    s.hasTarget = false;
    s.arrived = false;
}

void Crowd::setStopped(int i, bool stopped) {
    Impl& m = *impl_;
    if (!m.agent(i)) return;
    AgentState& s = m.agents[std::size_t(i)];
    if (s.stopped == stopped) return;
    s.stopped = stopped;
    // A speed cap of zero keeps the corridor and its target, and decelerates by the agent's acceleration.
    dtCrowdAgentParams d = m.toDetour(s.params, stopped);
    m.crowd->updateAgentParameters(i, &d);
}

bool Crowd::warp(int i, Vec3 position) {
    Impl& m = *impl_;
    if (!m.agent(i)) return false;
    AgentState s = m.agents[std::size_t(i)];
    auto on = m.mesh->nearestPoint(position, std::max(s.params.height, 2.0f));
    if (!on) return false;
    m.crowd->removeAgent(i);
    dtCrowdAgentParams d = m.toDetour(s.params, s.stopped);
    int j = m.crowd->addAgent(&on->x, &d);
    // The crowd hands out the lowest free slot, which is the one just freed.
    if (j != i) {
        if (j >= 0) m.crowd->removeAgent(j);
        m.agents[std::size_t(i)].live = false;
        --m.count;
        return false;
    }
    if (s.hasTarget && !s.arrived) setDestination(i, s.destination);
    return true;
}

void Crowd::update(float dt) {
    Impl& m = *impl_;
    if (!m.crowd || m.count == 0 || !(dt > 0)) return;
    m.crowd->update(dt, nullptr);
    for (int i = 0; i < int(m.agents.size()); ++i) {
        AgentState& s = m.agents[std::size_t(i)];
        if (!s.live || !s.hasTarget || s.arrived) continue;
        const dtCrowdAgent* a = m.crowd->getAgent(i);
        if (a->targetState != DT_CROWDAGENT_TARGET_VALID) continue;
        // Arrival is only possible once the end is among the crowd's corners, so this stays cheap.
        if (a->ncorners > 0 && !(a->cornerFlags[a->ncorners - 1] & DT_STRAIGHTPATH_END)) continue;
        if (a->partial) {
            // Unreachable target: stop at the end of the partial path.
            if (m.pathLeft(i) <= kArrive) {
                s.arrived = true;
                m.crowd->resetMoveTarget(i);
            }
            continue;
        }
        if (m.pathLeft(i) <= std::max(s.params.stoppingDistance, kArrive)) {
            s.arrived = true;
            m.crowd->resetMoveTarget(i);
        }
    }
}

Vec3 Crowd::position(int i) const {
    const dtCrowdAgent* a = impl_->agent(i);
    return a ? Vec3(a->npos[0], a->npos[1], a->npos[2]) : Vec3(0.0f);
}
Vec3 Crowd::velocity(int i) const {
    const dtCrowdAgent* a = impl_->agent(i);
    return a ? Vec3(a->vel[0], a->vel[1], a->vel[2]) : Vec3(0.0f);
}
Vec3 Crowd::destination(int i) const {
    return impl_->agent(i) ? impl_->agents[std::size_t(i)].destination : Vec3(0.0f);
}
bool Crowd::hasPath(int i) const {
    const dtCrowdAgent* a = impl_->agent(i);
    if (!a) return false;
    const AgentState& s = impl_->agents[std::size_t(i)];
    return s.arrived || (s.hasTarget && a->targetState == DT_CROWDAGENT_TARGET_VALID);
}
bool Crowd::pathPending(int i) const {
    const dtCrowdAgent* a = impl_->agent(i);
    if (!a || !impl_->agents[std::size_t(i)].hasTarget) return false;
    return a->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           a->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
bool Crowd::stopped(int i) const {
    return impl_->agent(i) && impl_->agents[std::size_t(i)].stopped;
}

float Crowd::remainingDistance(int i) const {
    const dtCrowdAgent* a = impl_->agent(i);
    if (!a) return kInf;
    const AgentState& s = impl_->agents[std::size_t(i)];
    if (s.arrived) return 0.0f;
    if (!s.hasTarget || a->targetState != DT_CROWDAGENT_TARGET_VALID) return kInf;
    return impl_->pathLeft(i);
}

int Crowd::count() const {
    return impl_->count;
}

int Crowd::capacity() const {
    return impl_->crowd ? int(impl_->agents.size()) : 0;
}

} // namespace nav
