/*
 * Generates the vertices and triangle indices of the plain shapes in code. buildMesh() picks a
 * case, and the helpers append to the one mesh it hands them, which starts empty. Round shapes
 * first fill a flat list of rings, four floats each from bottom to top, and lathe() turns that
 * list into a surface; disc() closes flat ends. Helpers that compute indices read the vertex count
 * before they push anything, because their indices are offsets from that count.
 */
#include "apps/game/meshes.h"

#include <cmath>

namespace game {
namespace {

constexpr float kPi = 3.14159265358979f;

void vertex(MeshData& m, float x, float y, float z, float nx, float ny, float nz) {
    m.vertices.push_back({{x, y, z}, {nx, ny, nz}, {1, 1, 1}});
}

// The corners must run round the outline in order, since both triangles share the diagonal from a
// to c.
void quadIndices(MeshData& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Each face gets four vertices of its own, 24 in all, because a corner shared by three faces could
// not carry three normals.
void box(MeshData& m) {
    // One face per axis direction: normal n, and two in-plane axes u, v.
    const float faces[6][9] = {
        {1, 0, 0, 0, 0, 1, 0, 1, 0},  {-1, 0, 0, 0, 0, -1, 0, 1, 0}, {0, 1, 0, 1, 0, 0, 0, 0, 1},
        {0, -1, 0, 1, 0, 0, 0, 0, -1}, {0, 0, 1, -1, 0, 0, 0, 1, 0}, {0, 0, -1, 1, 0, 0, 0, 1, 0},
    };
    for (const auto& f : faces) {
        const auto base = static_cast<uint16_t>(m.vertices.size());
        for (int k = 0; k < 4; ++k) {
            // k walks round the face. For the first face, k = 1 gives su 0.5 and sv -0.5, which is
            // the point (0.5, -0.5, 0.5).
            const float su = (k == 1 || k == 2) ? 0.5f : -0.5f;
            const float sv = (k >= 2) ? 0.5f : -0.5f;
            vertex(m, f[0] * 0.5f + f[3] * su + f[6] * sv, f[1] * 0.5f + f[4] * su + f[7] * sv,
                   f[2] * 0.5f + f[5] * su + f[8] * sv, f[0], f[1], f[2]);
        }
        quadIndices(m, base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
                    static_cast<uint16_t>(base + 3));
    }
}

// A body of revolution about Y: rings from bottom to top, each (y, radius, normal y, normal radial).
void lathe(MeshData& m, const std::vector<float>& rings, int segments) {
    const int count = static_cast<int>(rings.size() / 4);
    const auto base = static_cast<uint16_t>(m.vertices.size());
    for (int r = 0; r < count; ++r) {
        const float y = rings[r * 4], radius = rings[r * 4 + 1], ny = rings[r * 4 + 2], nr = rings[r * 4 + 3];
        // The <= repeats the first vertex at the end of the ring, so rings lie segments + 1 apart
        // in the index maths below.
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float c = std::cos(a), sn = std::sin(a);
            vertex(m, c * radius, y, sn * radius, c * nr, ny, sn * nr);
        }
    }
    const int stride = segments + 1;
    for (int r = 0; r + 1 < count; ++r)
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<uint16_t>(base + r * stride + s);
            quadIndices(m, a, static_cast<uint16_t>(a + stride), static_cast<uint16_t>(a + stride + 1),
                        static_cast<uint16_t>(a + 1));
        }
}

// Both ends are included, so 16 steps give 17 rings. steps divides, so it must not be 0.
void sphereRings(std::vector<float>& rings, float radius, float centreY, float from, float to, int steps) {
    for (int i = 0; i <= steps; ++i) {
        const float t = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
        const float ny = -std::cos(t), nr = std::sin(t); // t from 0 (bottom pole) to pi (top pole)
        rings.insert(rings.end(), {centreY + ny * radius, nr * radius, ny, nr});
    }
}

void disc(MeshData& m, float y, float radius, float ny, int segments) {
    const auto centre = static_cast<uint16_t>(m.vertices.size());
    vertex(m, 0, y, 0, 0, ny, 0);
    for (int s = 0; s <= segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        vertex(m, std::cos(a) * radius, y, std::sin(a) * radius, 0, ny, 0);
    }
    for (int s = 0; s < segments; ++s)
        m.indices.insert(m.indices.end(), {centre, static_cast<uint16_t>(centre + 1 + s), static_cast<uint16_t>(centre + 2 + s)});
}

} // namespace

MeshData buildMesh(render::Shape shape) {
    MeshData m;
    std::vector<float> rings;
    switch (shape) {
    case render::Shape::Box: box(m); break;
    case render::Shape::Sphere:
        sphereRings(rings, 0.5f, 0, 0, kPi, 16);
        lathe(m, rings, 24);
        break;
    case render::Shape::Capsule:
        // No ring lies between the halves: lathe() joins the lower one's last ring (y -0.5) to the
        // upper one's first (y 0.5), and that strip is the straight side.
        sphereRings(rings, 0.5f, -0.5f, 0, kPi / 2, 8);
        sphereRings(rings, 0.5f, 0.5f, kPi / 2, kPi, 8);
        lathe(m, rings, 24);
        break;
    case render::Shape::Cylinder:
        rings = {-1, 0.5f, 0, 1, 1, 0.5f, 0, 1};
        lathe(m, rings, 24);
        // The ends need vertices of their own, as the side's normals point outward and these point
        // along Y.
        disc(m, -1, 0.5f, -1, 24);
        disc(m, 1, 0.5f, 1, 24);
        break;
    case render::Shape::Plane:
        vertex(m, -5, 0, -5, 0, 1, 0);
        vertex(m, 5, 0, -5, 0, 1, 0);
        vertex(m, 5, 0, 5, 0, 1, 0);
        vertex(m, -5, 0, 5, 0, 1, 0);
        // Fixed indices work because the mesh was still empty before these four vertices.
        quadIndices(m, 0, 1, 2, 3);
        break;
    case render::Shape::Quad:
        vertex(m, -0.5f, -0.5f, 0, 0, 0, -1);
        vertex(m, 0.5f, -0.5f, 0, 0, 0, -1);
        vertex(m, 0.5f, 0.5f, 0, 0, 0, -1);
        vertex(m, -0.5f, 0.5f, 0, 0, 0, -1);
        quadIndices(m, 0, 1, 2, 3);
        break;
    }
    return m;
}

} // namespace game
