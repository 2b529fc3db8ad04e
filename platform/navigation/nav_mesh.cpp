// Recast bake, Detour queries and the navmesh cache file.
// Sections: geometry and hash · bake · restore and cache · queries.
#include "platform/navigation/nav_mesh.h"

#include "platform/navigation/detour_access.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace nav {
namespace {

constexpr unsigned short kWalkFlag = 1; // every polygon needs a flag or the default filter drops it
constexpr int kMaxNodes = 2048;
// Caps both the polygon corridor and the corner list of one query; a route through more than 256
// polygons is cut short and reported as Partial.
constexpr int kMaxPolys = 256;
constexpr uint32_t kCacheMagic = 0x4d4e5053; // "SPNM"
constexpr uint32_t kCacheVersion = 1;

// Written and read as raw memory: 4 + 4 + 8 + 8 + 8 = 32 bytes without padding, in the machine's
// own byte order. A changed layout needs a new kCacheVersion, which also changes every file name
// because it seeds Geometry::hash.
struct CacheHeader {
    uint32_t magic;
    uint32_t version;
    uint64_t hash;
    uint64_t size;
    uint64_t checksum;
};

// Passing the previous result as h chains several buffers into one hash, and n = 0 returns h
// unchanged. File names and checksums both depend on the two constants, so changing either makes
// existing cache files useless.
uint64_t fnv(const void* data, std::size_t n, uint64_t h = 1469598103934665603ull) {
    auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

// ---------------------------------------------------------------- geometry and hash

void Geometry::addBox(Vec3 c, Vec3 h, Quat q) {
    // The index of the first new vertex, taken before anything is appended. With one box already
    // stored it is 8, so face {2, 6, 7} becomes 10, 14, 15.
    int base = int(verts.size() / 3);
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (+x,
        // -y, +z), and the face table relies on this numbering.
        Vec3 local((i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z);
        Vec3 w = c + q * local;
        verts.insert(verts.end(), {w.x, w.y, w.z});
    }
    // Counter-clockwise seen from outside (Recast takes the top faces as walkable by their normal).
    static const int faces[12][3] = {{2, 6, 7}, {2, 7, 3}, {0, 1, 5}, {0, 5, 4}, {0, 2, 3}, {0, 3, 1},
                                     {4, 5, 7}, {4, 7, 6}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    for (const auto& f : faces)
        tris.insert(tris.end(), {base + f[0], base + f[1], base + f[2]});
}

// Indices count from the start of this call's vertices and are shifted past those already stored.
// They must come in threes and stay within the span, as nothing here checks them.
void Geometry::addTriangles(std::span<const Vec3> vertices, std::span<const int> indices) {
    int base = int(verts.size() / 3);
    for (Vec3 v : vertices)
        verts.insert(verts.end(), {v.x, v.y, v.z});
    for (int i : indices)
        tris.push_back(base + i);
}

// Every setting that affects the bake must be listed here, or a change to it would go on restoring
// the old mesh. The values go through plain arrays so that no struct padding reaches the hash. The
// result depends on the order of vertices and triangles, so the same level must be gathered in the
// same order to find its cache file.
uint64_t Geometry::hash(const BakeSettings& s) const {
    uint64_t h = fnv(&kCacheVersion, sizeof kCacheVersion);
    float fs[] = {s.cellSize,      s.cellHeight, s.agentHeight,  s.agentRadius,      s.agentMaxClimb,
                  s.agentMaxSlope, s.edgeMaxLen, s.edgeMaxError, s.detailSampleDist, s.detailSampleMaxError};
    int is[] = {s.regionMinSize, s.regionMergeSize, s.watershed ? 1 : 0, int(verts.size()), int(tris.size())};
    h = fnv(fs, sizeof fs, h);
    h = fnv(is, sizeof is, h);
    h = fnv(verts.data(), verts.size() * sizeof(float), h);
    h = fnv(tris.data(), tris.size() * sizeof(int), h);
    return h;
}

// ---------------------------------------------------------------- state

struct NavMesh::Impl {
    std::vector<uint8_t> tile; // our copy; Detour reads it in place
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    // Scratch for queries; sized once.
    mutable std::vector<dtPolyRef> polys = std::vector<dtPolyRef>(kMaxPolys);
    // Const queries write into these buffers and into Detour's node pool, so two threads must not
    // query the same NavMesh at once.
    mutable std::vector<float> straight = std::vector<float>(kMaxPolys * 3);

    ~Impl() { clear(); }
    void clear() {
        // The query refers to the mesh and the mesh points into tile, so they are released in that
        // order.
        if (query) dtFreeNavMeshQuery(query);
        if (mesh) dtFreeNavMesh(mesh);
        query = nullptr;
        mesh = nullptr;
        tile.clear();
    }
    // Expects tile to be filled and both pointers to be null, as they are after clear. From here
    // on tile must not be resized or modified while the mesh lives. On failure everything is
    // cleared, the bytes included.
    bool open() {
        mesh = dtAllocNavMesh();
        query = dtAllocNavMeshQuery();
        // No DT_TILE_FREE_DATA: the bytes stay ours, so data() can hand them out for the cache.
        if (!mesh || !query || dtStatusFailed(mesh->init(tile.data(), int(tile.size()), 0)) ||
            dtStatusFailed(query->init(mesh, kMaxNodes))) {
            clear();
            return false;
        }
        // A polygon passes when it shares a bit with the include mask and none with the exclude
        // mask, so kWalkFlag is enough.
        filter.setIncludeFlags(0xffff);
        filter.setExcludeFlags(0);
        return true;
    }
};

NavMesh::NavMesh() : impl_(std::make_unique<Impl>()) {}
// Defined here because Impl is an incomplete type outside this file.
NavMesh::~NavMesh() = default;

bool NavMesh::loaded() const {
    return impl_->mesh != nullptr;
}
void NavMesh::unload() {
    impl_->clear();
}
// A view, not a copy: it is empty when nothing is loaded and dies with the next bake, restore or
// unload.
std::span<const uint8_t> NavMesh::data() const {
    return impl_->tile;
}

// ---------------------------------------------------------------- bake

bool NavMesh::bake(const Geometry& g, const BakeSettings& s, std::string* error) {
    auto fail = [&](const char* what) {
        if (error) *error = what;
        return false;
    };
    // The old mesh goes first, so a failed bake leaves the NavMesh unloaded rather than on its
    // previous data.
    impl_->clear();
    if (g.empty()) return fail("no geometry to bake");
    int nverts = int(g.verts.size() / 3), ntris = int(g.tris.size() / 3);

    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast wants these in whole cells, rounded to the cautious side: height and radius up, climb
    // down. With ch = 0.15 a height of 2.0 gives 14 cells and a climb of 0.4 gives 2; with cs =
    // 0.2 a radius of 0.5 gives 3.
    cfg.walkableHeight = int(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = int(std::floor(s.agentMaxClimb / cfg.ch));
    cfg.walkableRadius = int(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = int(s.edgeMaxLen / cfg.cs);
    cfg.maxSimplificationError = s.edgeMaxError;
    // The sizes are side lengths in cells, squared into areas: 8 becomes 64 cells.
    cfg.minRegionArea = s.regionMinSize * s.regionMinSize;
    cfg.mergeRegionArea = s.regionMergeSize * s.regionMergeSize;
    cfg.maxVertsPerPoly = 6;
    // Given in multiples of the cell size; below 0.9 it becomes 0, which turns off the extra
    // height samples inside polygons.
    cfg.detailSampleDist = s.detailSampleDist < 0.9f ? 0 : cfg.cs * s.detailSampleDist;
    cfg.detailSampleMaxError = cfg.ch * s.detailSampleMaxError;
    rcCalcBounds(g.verts.data(), nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);

    // Logging and timers are off, so the short text from fail is the only sign of which stage
    // stopped.
    rcContext ctx(false);
    // Frees the intermediate Recast objects on every return path. The tile parameters further down
    // point into pmesh and dmesh, so it has to live until the tile has been built.
    struct Owned {
        rcHeightfield* hf = rcAllocHeightfield();
        rcCompactHeightfield* chf = rcAllocCompactHeightfield();
        rcContourSet* cset = rcAllocContourSet();
        rcPolyMesh* pmesh = rcAllocPolyMesh();
        rcPolyMeshDetail* dmesh = rcAllocPolyMeshDetail();
        ~Owned() {
            rcFreeHeightField(hf);
            rcFreeCompactHeightfield(chf);
            rcFreeContourSet(cset);
            rcFreePolyMesh(pmesh);
            rcFreePolyMeshDetail(dmesh);
        }
    } o;
    if (!o.hf || !o.chf || !o.cset || !o.pmesh || !o.dmesh) return fail("out of memory");
    if (!rcCreateHeightfield(&ctx, *o.hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return fail("heightfield");
    // Zero is Recast's unwalkable area, and the next call marks only triangles within the slope
    // limit. Steeper ones are still rasterized, so they block the way instead of vanishing.
    std::vector<unsigned char> areas(std::size_t(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, g.verts.data(), nverts, g.tris.data(), ntris,
                            areas.data());
    if (!rcRasterizeTriangles(&ctx, g.verts.data(), nverts, g.tris.data(), areas.data(), ntris, *o.hf,
                              cfg.walkableClimb))
        return fail("rasterize");
    // These filters change the walkable marks on the spans, so they must run before the compact
    // heightfield copies them. The first keeps low steps such as kerbs walkable, the others drop
    // ledges and places with too little headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *o.hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *o.hf);
    if (!rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.hf, *o.chf))
        return fail("compact heightfield");
    // Pulls the walkable area back from walls by the agent's radius, so that later paths can treat
    // the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *o.chf)) return fail("erode");
    // Watershed regions grow from the distance field, which must therefore be built first; the
    // monotone partition does without it.
    if (s.watershed) {
        if (!rcBuildDistanceField(&ctx, *o.chf)) return fail("distance field");
        if (!rcBuildRegions(&ctx, *o.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return fail("regions");
    } else if (!rcBuildRegionsMonotone(&ctx, *o.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) {
        return fail("regions");
    }
    if (!rcBuildContours(&ctx, *o.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *o.cset))
        return fail("contours");
    if (!rcBuildPolyMesh(&ctx, *o.cset, cfg.maxVertsPerPoly, *o.pmesh)) return fail("polygon mesh");
    if (!rcBuildPolyMeshDetail(&ctx, *o.pmesh, *o.chf, cfg.detailSampleDist, cfg.detailSampleMaxError,
                               *o.dmesh))
        return fail("detail mesh");
    // The stages above can succeed with no polygons at all, for instance when every surface is too
    // steep.
    if (o.pmesh->npolys == 0) return fail("nothing walkable");
    for (int i = 0; i < o.pmesh->npolys; ++i)
        o.pmesh->flags[i] = kWalkFlag;

    dtNavMeshCreateParams p{};
    p.verts = o.pmesh->verts;
    p.vertCount = o.pmesh->nverts;
    p.polys = o.pmesh->polys;
    p.polyAreas = o.pmesh->areas;
    p.polyFlags = o.pmesh->flags;
    p.polyCount = o.pmesh->npolys;
    p.nvp = o.pmesh->nvp;
    p.detailMeshes = o.dmesh->meshes;
    p.detailVerts = o.dmesh->verts;
    p.detailVertsCount = o.dmesh->nverts;
    p.detailTris = o.dmesh->tris;
    p.detailTriCount = o.dmesh->ntris;
    // These three are in world units, unlike the cell counts in cfg. The climb ends up in the tile
    // header, where Crowd reads it back for its nearest-polygon search.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.agentMaxClimb;
    rcVcopy(p.bmin, o.pmesh->bmin);
    rcVcopy(p.bmax, o.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* out = nullptr;
    int outSize = 0;
    if (!dtCreateNavMeshData(&p, &out, &outSize)) return fail("navmesh data");
    // The buffer comes from Detour's allocator, so it is copied into our vector and given back
    // with dtFree.
    impl_->tile.assign(out, out + outSize);
    dtFree(out);
    if (!impl_->open()) return fail("navmesh init");
    return true;
}

// ---------------------------------------------------------------- restore and cache

bool NavMesh::restore(std::span<const uint8_t> tile) {
    // Clearing comes before the copy, so the argument must not be this mesh's own data(). After a
    // false return nothing is loaded.
    impl_->clear();
    // Detour checks its own magic and version; too small a blob would be read past its end.
    if (tile.size() < sizeof(dtMeshHeader)) return false;
    impl_->tile.assign(tile.begin(), tile.end());
    return impl_->open();
}

std::filesystem::path NavMesh::cacheFile(const std::filesystem::path& dir, uint64_t hash) {
    char name[32];
    // Sixteen digits with leading zeros: hash 0x1f gives 000000000000001f.navmesh, 24 characters
    // plus the terminator.
    std::snprintf(name, sizeof name, "%016llx.navmesh", static_cast<unsigned long long>(hash));
    return dir / name;
}

bool NavMesh::writeCache(const std::filesystem::path& file, uint64_t hash) const {
    if (!loaded()) return false;
    std::error_code ec;
    // The error is ignored because a missing directory makes the open below fail.
    std::filesystem::create_directories(file.parent_path(), ec);
    CacheHeader h{kCacheMagic, kCacheVersion, hash, impl_->tile.size(),
                  fnv(impl_->tile.data(), impl_->tile.size())};
    // Write beside, flush to disk, then rename: a reader sees the old file or the whole new one.
    std::filesystem::path tmp = file;
    // The process id keeps two processes that bake the same level from writing to one temporary
    // file.
    tmp += ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    auto writeAll = [fd](const void* p, std::size_t n) {
        auto* c = static_cast<const char*>(p);
        while (n > 0) {
            // write may accept only part of the data, so the loop goes on from where it stopped.
            ssize_t w = ::write(fd, c, n);
            if (w <= 0) return false;
            c += w;
            n -= std::size_t(w);
        }
        return true;
    };
    bool ok = writeAll(&h, sizeof h) && writeAll(impl_->tile.data(), impl_->tile.size()) && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even after a failed write; its own
    // error also counts as failure.
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmp.c_str(), file.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// The loaded mesh is left alone until every check has passed; only the final restore replaces it.
bool NavMesh::readCache(const std::filesystem::path& file, uint64_t hash) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    CacheHeader h{};
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    if (h.magic != kCacheMagic || h.version != kCacheVersion || h.hash != hash) return false;
    std::error_code ec;
    auto fileSize = std::filesystem::file_size(file, ec);
    // The 64 MiB limit keeps a damaged size field from causing a huge allocation, and the exact
    // file size reveals truncation: a 1000-byte tile needs a file of 1032 bytes.
    if (ec || h.size == 0 || h.size > (64u << 20) || fileSize != sizeof h + h.size) return false;
    std::vector<uint8_t> tile(h.size);
    if (!in.read(reinterpret_cast<char*>(tile.data()), std::streamsize(h.size))) return false;
    if (fnv(tile.data(), tile.size()) != h.checksum) return false;
    return restore(tile);
}

NavMesh::Source NavMesh::loadOrBake(const Geometry& g, const BakeSettings& s,
                                    const std::filesystem::path& dir, std::string* error) {
    uint64_t hash = g.hash(s);
    std::filesystem::path file = cacheFile(dir, hash);
    // A missing, stale or damaged file is treated the same way: fall through and bake. The error
    // text is written only when that bake fails.
    if (readCache(file, hash)) return Source::Restored;
    if (!bake(g, s, error)) return Source::Failed;
    writeCache(file, hash); // a failed write only costs the next load a bake
    return Source::Baked;
}

// ---------------------------------------------------------------- queries

std::optional<Vec3> NavMesh::nearestPoint(Vec3 point, float radius) const {
    if (!impl_->query || !(radius > 0)) return std::nullopt;
    float ext[3] = {radius, radius, radius};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(impl_->query->findNearestPoly(&point.x, ext, &impl_->filter, &ref, nearest)) || !ref)
        return std::nullopt;
    Vec3 p(nearest[0], nearest[1], nearest[2]);
    // The search box reaches further at its corners than the radius does. With radius 2, a point
    // offset by (1.9, 0, 1.9) can be found but lies about 2.69 away, so it is refused.
    if (glm::length(p - point) > radius) return std::nullopt;
    return p;
}

// The randomness comes from the caller, so equal samples give equal points. Snapping may move the
// point by another radius: with radius 5 and a sample of length 1, the result can lie up to 10
// from center.
std::optional<Vec3> NavMesh::randomPointInSphere(Vec3 center, float radius, Vec3 unitSample) const {
    return nearestPoint(center + unitSample * radius, radius);
}

PathStatus NavMesh::findPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
    corners.clear();
    const Impl& m = *impl_;
    if (!m.query) return PathStatus::Failed;
    // Half sizes of the box around each end, taller than wide so that a position above the floor
    // still finds it. If either end finds no polygon, the path fails.
    float ext[3] = {2.0f, 4.0f, 2.0f};
    dtPolyRef a = 0, b = 0;
    float pa[3], pb[3];
    m.query->findNearestPoly(&from.x, ext, &m.filter, &a, pa);
    m.query->findNearestPoly(&to.x, ext, &m.filter, &b, pb);
    if (!a || !b) return PathStatus::Failed;
    int n = 0;
    dtStatus st = m.query->findPath(a, b, pa, pb, &m.filter, m.polys.data(), &n, kMaxPolys);
    if (dtStatusFailed(st) || n == 0) return PathStatus::Failed;
    // The corridor stops short of b when b cannot be reached or when the buffers run out; both
    // count as Partial.
    bool partial = m.polys[n - 1] != b || dtStatusDetail(st, DT_PARTIAL_RESULT);
    float end[3] = {pb[0], pb[1], pb[2]};
    // A partial path ends at the point of its last polygon closest to the goal, not at the goal
    // itself.
    if (m.polys[n - 1] != b) m.query->closestPointOnPoly(m.polys[n - 1], pb, end, nullptr);
    int ns = 0;
    m.query->findStraightPath(pa, end, m.polys.data(), n, m.straight.data(), nullptr, nullptr, &ns,
                              kMaxPolys);
    for (int i = 0; i < ns; ++i)
        corners.emplace_back(m.straight[i * 3], m.straight[i * 3 + 1], m.straight[i * 3 + 2]);
    return partial ? PathStatus::Partial : PathStatus::Complete;
}

// A partial path returns the length of its reachable part, so a finite result does not prove that
// the goal can be reached. Fewer than two corners give 0.
float NavMesh::pathLength(Vec3 from, Vec3 to) const {
    thread_local std::vector<Vec3> corners;
    if (findPath(from, to, corners) == PathStatus::Failed) return std::numeric_limits<float>::infinity();
    float len = 0;
    for (std::size_t i = 1; i < corners.size(); ++i)
        len += glm::length(corners[i] - corners[i - 1]);
    return len;
}

bool NavMesh::bounds(Vec3& min, Vec3& max) const {
    if (!impl_->mesh) return false;
    // A bake makes a single tile, so tile 0 covers the whole mesh. The cast selects the public
    // const overload of getTile. On a false return min and max are untouched.
    const dtMeshTile* t = static_cast<const dtNavMesh*>(impl_->mesh)->getTile(0);
    if (!t || !t->header) return false;
    min = Vec3(t->header->bmin[0], t->header->bmin[1], t->header->bmin[2]);
    max = Vec3(t->header->bmax[0], t->header->bmax[1], t->header->bmax[2]);
    return true;
}

// Null while nothing is loaded. Both pointers die with the next bake, restore or unload, so a
// Crowd built on them must be gone by then.
dtNavMesh* NavMeshAccess::mesh(const NavMesh& m) {
    return m.impl().mesh;
}
dtNavMeshQuery* NavMeshAccess::query(const NavMesh& m) {
    return m.impl().query;
}

} // namespace nav
