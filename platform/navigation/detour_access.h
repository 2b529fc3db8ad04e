// Module-private: the Detour objects behind a NavMesh, for the crowd and the benchmarks.
#pragma once

class dtNavMesh;
class dtNavMeshQuery;

namespace nav {

class NavMesh;

struct NavMeshAccess {
    static dtNavMesh* mesh(const NavMesh&);
    static dtNavMeshQuery* query(const NavMesh&);
};

} // namespace nav
