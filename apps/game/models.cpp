/*
 * Builds the figure's pieces and the hand-held models from boxes, lofts, ellipsoids and tubes,
 * baked into one mesh per model. buildModel() puts a Builder on an empty mesh and sends the model
 * to figurePiece() or weapon(), whose calls append geometry. Builder carries two settings from
 * call to call, the placement at and the colour shade, and put() applies both to each vertex. A
 * case that turns at has to set it back before the next unturned part. muzzleOf() repeats numbers
 * from the weapon shapes, so the two must change together.
 */
#include "apps/game/models.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace game {
namespace {

using engine::Vec3;
constexpr float kPi = 3.14159265358979f;

// Bakes shapes into one mesh under a placement; `shade` colours what comes next.
struct Builder {
    // Held by reference, so the mesh has to outlive the Builder. New indices continue from
    // whatever it already holds.
    MeshData& m;
    // Acts on the whole model frame: a turn also carries a part's centre round the origin.
    glm::mat4 at{1.0f};
    Vec3 shade{1, 1, 1};

    // Returns the index of the new vertex. Indices are 16-bit, so one mesh can address at most
    // 65536 vertices.
    uint16_t put(Vec3 p, Vec3 n) {
        const Vec3 wp = Vec3(at * glm::vec4(p, 1));
        // The inverse transpose keeps normals square to the surface even if at scales unevenly;
        // for a pure turn it equals the turn itself. Normalising here lets loft() and ellipsoid()
        // pass normals of any length except zero.
        const Vec3 wn = glm::normalize(glm::mat3(glm::transpose(glm::inverse(glm::mat3(at)))) * n);
        m.vertices.push_back({{wp.x, wp.y, wp.z}, {wn.x, wn.y, wn.z}, {shade.x, shade.y, shade.z}});
        return static_cast<uint16_t>(m.vertices.size() - 1);
    }
    void quad(uint16_t a, uint16_t b, uint16_t c, uint16_t d) { m.indices.insert(m.indices.end(), {a, b, c, a, c, d}); }

    // size is the full extent, not the half. As each corner is put once per face, edges stay
    // sharp.
    void box(Vec3 centre, Vec3 size) {
        const Vec3 h = size * 0.5f;
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2) {
                Vec3 n{0, 0, 0};
                n[axis] = static_cast<float>(sign);
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                Vec3 c[4];
                for (int k = 0; k < 4; ++k) {
                    // p starts at the middle of the face, then its other two coordinates are
                    // overwritten to reach corner k. With axis 1 and sign -1, u is z and v is x,
                    // so k = 0 gives (-h.x, -h.y, -h.z).
                    Vec3 p = n * h[axis];
                    p[u] = ((k == 1 || k == 2) ? 1.0f : -1.0f) * h[u];
                    p[v] = (k >= 2 ? 1.0f : -1.0f) * h[v];
                    c[k] = centre + p;
                }
                const uint16_t a = put(c[0], n), b = put(c[1], n), cc = put(c[2], n), d = put(c[3], n);
                quad(a, b, cc, d);
            }
    }
    // Elliptic rings along Y, bottom to top: {y, radius x, radius z}; ends closed.
    void loft(std::initializer_list<Vec3> rings, int segments = 10, Vec3 offset = {0, 0, 0}) {
        // In each ring x is the height, y the radius along X and z the radius along Z. The list
        // must not be empty, as front() and back() are read below, and heights should rise,
        // because the first ring is capped facing down and the last facing up.
        std::vector<Vec3> r(rings);
        const int count = static_cast<int>(r.size());
        std::vector<uint16_t> first;
        for (int i = 0; i < count; ++i) {
            // The change in height and in X radius between the neighbouring rings, with the ring
            // itself standing in for the missing neighbour at either end. For the lowest ring of
            // the pelvis dy is 0.17 and dr 0.02, so its normal tips slightly down, as the shape
            // widens upward.
            const float dy = (i + 1 < count ? r[i + 1].x : r[i].x) - (i > 0 ? r[i - 1].x : r[i].x);
            const float dr = (i + 1 < count ? r[i + 1].y : r[i].y) - (i > 0 ? r[i - 1].y : r[i].y);
            first.push_back(static_cast<uint16_t>(m.vertices.size()));
            for (int s = 0; s <= segments; ++s) {
                const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
                const float c = std::cos(a), sn = std::sin(a);
                const Vec3 p = offset + Vec3{c * r[i].y, r[i].x, sn * r[i].z};
                // On an ellipse the normal is (cos / X radius, sin / Z radius), not the direction
                // from the centre. The 1e-3 floor keeps a ring of radius 0 from dividing by zero.
                Vec3 n{c / std::max(r[i].y, 1e-3f), -dr / std::max(std::abs(dy), 1e-3f) * 0.0f, sn / std::max(r[i].z, 1e-3f)};
                // Multiplying by the horizontal length keeps the slope right whatever the size of
                // x and z. Where dy is 0 there is no slope to take, and the normal stays
                // horizontal.
                n.y = dy != 0 ? -dr / dy * glm::length(Vec3{n.x, 0, n.z}) : 0;
                put(p, glm::length(n) > 0 ? n : Vec3{0, 1, 0});
            }
        }
        for (int i = 0; i + 1 < count; ++i)
            for (int s = 0; s < segments; ++s) {
                // Rings hold segments + 1 vertices, so a + 1 and b + 1 exist for the last s too.
                const auto a = static_cast<uint16_t>(first[i] + s), b = static_cast<uint16_t>(first[i + 1] + s);
                quad(a, b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(a + 1));
            }
        cap(offset, r.front(), -1, segments);
        cap(offset, r.back(), 1, segments);
    }
    void cap(Vec3 offset, Vec3 ring, float ny, int segments) {
        // A ring that has shrunk to a point, such as the helmet's top, leaves nothing to close.
        // The X radius alone decides.
        if (ring.y <= 1e-4f) return;
        // The flat end cannot reuse the side's vertices, whose normals point outward.
        const uint16_t centre = put(offset + Vec3{0, ring.x, 0}, {0, ny, 0});
        const auto start = static_cast<uint16_t>(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
            put(offset + Vec3{std::cos(a) * ring.y, ring.x, std::sin(a) * ring.z}, {0, ny, 0});
        }
        for (int s = 0; s < segments; ++s)
            m.indices.insert(m.indices.end(), {centre, static_cast<uint16_t>(start + s), static_cast<uint16_t>(start + s + 1)});
    }
    void ellipsoid(Vec3 centre, Vec3 radii, int steps = 8, int segments = 12) {
        const auto base = static_cast<uint16_t>(m.vertices.size());
        for (int i = 0; i <= steps; ++i) {
            const float t = kPi * static_cast<float>(i) / static_cast<float>(steps);
            for (int s = 0; s <= segments; ++s) {
                const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
                // u is a point on the unit sphere. Multiplying it by radii gives the position and
                // dividing gives the direction of the normal, so no radius may be 0.
                const Vec3 u{std::sin(t) * std::cos(a), -std::cos(t), std::sin(t) * std::sin(a)};
                put(centre + u * radii, u / radii);
            }
        }
        const int stride = segments + 1;
        for (int i = 0; i < steps; ++i)
            for (int s = 0; s < segments; ++s) {
                const auto a = static_cast<uint16_t>(base + i * stride + s);
                quad(a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + stride + 1), static_cast<uint16_t>(a + stride));
            }
    }
    // A round bar from a to b.
    void tube(Vec3 a, Vec3 b, float r0, float r1, int segments = 10) {
        // The bar's axes are multiplied onto the caller's placement, so a tube also works inside a
        // turned part. The old value is put back at the end; otherwise later parts would be built
        // along this bar.
        const glm::mat4 keep = at;
        const Vec3 d = b - a;
        const float len = glm::length(d);
        // a and b must differ: with len 0 there is no direction to divide out.
        const Vec3 y = d / len;
        // The cross product needs a direction that is not nearly parallel to the bar, so upright
        // bars use X instead of Y. For a bar along +Z this gives x = (1, 0, 0) and z = (0, -1, 0).
        const Vec3 ref = std::abs(y.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
        const Vec3 x = glm::normalize(glm::cross(ref, y)), z = glm::cross(x, y);
        at = keep * glm::mat4(glm::vec4(x, 0), glm::vec4(y, 0), glm::vec4(z, 0), glm::vec4(a, 1));
        // loft() builds along its own Y, which now points from a to b, so the rings sit at heights
        // 0 and len.
        loft({{0, r0, r0}, {len, r1, r1}}, segments);
        at = keep;
    }
    // Takes a length, not an end point: starting at z 0.17 with length 0.3, the bar ends at z
    // 0.47.
    void zbar(Vec3 from, float length, float radius, int segments = 10) { tube(from, from + Vec3{0, 0, length}, radius, radius, segments); }
};

// These are the weapons' own colours. figurePiece() does not use them, as its shades are factors
// on the colour a piece is drawn with.
const Vec3 kSteel{0.16f, 0.17f, 0.19f}, kDark{0.09f, 0.09f, 0.1f}, kWood{0.45f, 0.27f, 0.13f},
    kPolymer{0.12f, 0.12f, 0.12f}, kOlive{0.27f, 0.31f, 0.18f}, kBright{0.62f, 0.64f, 0.66f};

// White leaves the drawn colour as it is and 0.8 darkens it by a fifth. Each call starts at white,
// so a case sets shade only for parts that differ.
void figurePiece(Builder& b, Model model) {
    using S = FigureSizes;
    switch (model) {
    case Model::Pelvis:
        b.loft({{-0.11f, 0.15f, 0.11f}, {0.06f, 0.17f, 0.115f}, {0.11f, 0.16f, 0.11f}});
        b.shade = {0.35f, 0.32f, 0.28f}; // the belt
        // At the same two heights these radii are 5 to 7 mm larger than the pelvis's, so the belt
        // covers its surface instead of coinciding with it.
        b.loft({{0.06f, 0.175f, 0.122f}, {0.11f, 0.167f, 0.117f}});
        break;
    case Model::Chest:
        b.loft({{-0.25f, 0.16f, 0.11f}, {-0.05f, 0.18f, 0.12f}, {0.15f, 0.22f, 0.13f}, {0.22f, 0.2f, 0.12f},
                {0.26f, 0.09f, 0.08f}}, 12);
        break;
    case Model::Vest:
        b.loft({{-0.2f, 0.17f, 0.125f}, {0.12f, 0.2f, 0.14f}, {0.18f, 0.17f, 0.13f}}, 12);
        b.shade = {0.8f, 0.8f, 0.8f}; // pouches
        b.box({-0.08f, -0.1f, 0.14f}, {0.08f, 0.09f, 0.05f});
        b.box({0.08f, -0.1f, 0.14f}, {0.08f, 0.09f, 0.05f});
        break;
    case Model::Head:
        b.tube({0, -0.2f, 0}, {0, -0.06f, 0.005f}, 0.055f, 0.05f);
        // The lowest point of this ellipsoid is y -0.12, so the neck, which runs up to -0.06, ends
        // inside it.
        b.ellipsoid({0, 0, 0.005f}, {0.095f, 0.12f, 0.108f});
        b.box({0, -0.005f, 0.105f}, {0.025f, 0.04f, 0.03f}); // the nose
        b.shade = {0.15f, 0.12f, 0.1f};
        b.box({-0.035f, 0.02f, 0.097f}, {0.02f, 0.012f, 0.01f}); // eyes
        b.box({0.035f, 0.02f, 0.097f}, {0.02f, 0.012f, 0.01f});
        break;
    case Model::Helmet:
        // The last ring has radius 0: the sides close to a point there, and cap() adds nothing on
        // top. The offset lifts every ring by 1 cm.
        b.loft({{0.0f, 0.13f, 0.14f}, {0.02f, 0.125f, 0.135f}, {0.08f, 0.115f, 0.125f}, {0.13f, 0.07f, 0.08f},
                {0.15f, 0.0f, 0.0f}}, 14, {0, 0.01f, 0});
        b.shade = {0.6f, 0.6f, 0.6f};
        b.box({0, -0.06f, 0.0f}, {0.2f, 0.012f, 0.012f}); // chin strap
        break;
    case Model::Cap:
        b.loft({{0.02f, 0.105f, 0.115f}, {0.09f, 0.1f, 0.11f}, {0.14f, 0.0f, 0.0f}}, 12, {0, 0.01f, 0});
        b.box({0, 0.035f, 0.14f}, {0.17f, 0.015f, 0.09f}); // the peak
        break;
    case Model::Balaclava:
        // Each radius is 5 to 8 mm larger than the head's, and the neck tube below is wider than
        // the head's neck too, so skin does not show through the wool.
        b.ellipsoid({0, 0.005f, 0.003f}, {0.101f, 0.128f, 0.113f});
        b.tube({0, -0.2f, 0}, {0, -0.07f, 0.005f}, 0.06f, 0.058f);
        b.shade = {2.6f, 2.1f, 1.8f}; // the eye slit shows skin tones through the dark wool
        b.box({0, 0.02f, 0.1f}, {0.12f, 0.03f, 0.03f});
        break;
    case Model::UpperArm:
        b.ellipsoid({0, -0.01f, 0}, {0.075f, 0.075f, 0.075f}, 6, 10);
        // Runs down to y -0.30, 2 cm past the elbow at -0.28, and so overlaps the top of the
        // forearm.
        b.loft({{-S::upperArm - 0.02f, 0.05f, 0.05f}, {-0.1f, 0.062f, 0.06f}, {0, 0.065f, 0.065f}});
        break;
    case Model::Forearm:
        b.loft({{-S::forearm, 0.04f, 0.038f}, {-0.18f, 0.045f, 0.043f}, {0, 0.052f, 0.052f}});
        break;
    case Model::Hand:
        b.box({0, -0.05f, 0.005f}, {0.055f, 0.09f, 0.075f});
        b.box({0, -0.03f, 0.05f}, {0.03f, 0.05f, 0.03f}); // thumb
        break;
    case Model::Thigh:
        // Reaches 2 cm below the knee, while the shin starts 2 cm above it; the overlap covers the
        // joint.
        b.loft({{-S::thigh - 0.02f, 0.06f, 0.065f}, {-0.25f, 0.075f, 0.08f}, {0.02f, 0.088f, 0.09f}});
        break;
    case Model::Shin:
        b.loft({{-S::shin, 0.048f, 0.05f}, {-0.12f, 0.06f, 0.065f}, {0.02f, 0.062f, 0.065f}});
        break;
    case Model::Boot:
        b.loft({{-0.06f, 0.055f, 0.06f}, {0.08f, 0.052f, 0.055f}}, 10, {0, 0, -0.005f});
        // The centre is at y -0.035 and the height is 0.07, so the sole lies exactly ankleHeight
        // below the ankle. A new ankleHeight moves the sole but does not stretch the box.
        b.box({0, -S::ankleHeight + 0.035f, 0.05f}, {0.1f, 0.07f, 0.2f});
        break;
    default: break;
    }
}

// A part takes the shade and placement in force when it is added, so moving a line across a change
// of either alters its look or position.
void weapon(Builder& b, Model model) {
    switch (model) {
    case Model::Pistol:
        b.shade = kDark;
        b.box({0, 0.02f, 0.03f}, {0.03f, 0.035f, 0.19f}); // slide
        b.shade = kPolymer;
        b.box({0, -0.005f, 0.02f}, {0.028f, 0.02f, 0.16f});
        // The turn is about the model's origin, not the grip's centre, which therefore moves from
        // (0, -0.07, -0.07) to about (0, -0.086, -0.049). Allow for this when changing the angle.
        b.at = glm::rotate(glm::mat4(1), glm::radians(-15.0f), Vec3{1, 0, 0});
        b.box({0, -0.07f, -0.07f}, {0.028f, 0.11f, 0.04f}); // grip
        b.at = glm::mat4(1);
        b.shade = kSteel;
        b.box({0, -0.03f, 0.0f}, {0.006f, 0.025f, 0.04f}); // trigger guard
        break;
    case Model::Revolver:
        b.shade = kBright;
        b.zbar({0, 0.02f, 0.02f}, 0.17f, 0.012f); // barrel
        b.box({0, 0.03f, 0.1f}, {0.012f, 0.02f, 0.15f});
        // A loft stands along Y, and this quarter turn lays it along +Z. It also turns the
        // offset's z of -0.015 into a height of +0.015.
        b.at = glm::rotate(glm::mat4(1), glm::radians(90.0f), Vec3{1, 0, 0});
        b.loft({{-0.035f, 0.03f, 0.03f}, {0.035f, 0.03f, 0.03f}}, 12, {0, 0.0f, -0.015f}); // cylinder
        b.at = glm::mat4(1);
        b.box({0, 0.01f, -0.04f}, {0.03f, 0.05f, 0.04f});
        b.shade = kWood;
        b.at = glm::rotate(glm::mat4(1), glm::radians(-20.0f), Vec3{1, 0, 0});
        b.box({0, -0.05f, -0.07f}, {0.03f, 0.1f, 0.045f});
        b.at = glm::mat4(1);
        break;
    case Model::Mp5:
        b.shade = kDark;
        b.box({0, 0.01f, 0.0f}, {0.05f, 0.07f, 0.38f}); // receiver
        b.zbar({0, 0.02f, 0.19f}, 0.11f, 0.02f);         // handguard tip and barrel
        b.box({0, -0.005f, 0.13f}, {0.055f, 0.05f, 0.14f}); // fore-end
        b.at = glm::rotate(glm::mat4(1), glm::radians(18.0f), Vec3{1, 0, 0});
        b.box({0, -0.1f, 0.06f}, {0.03f, 0.14f, 0.035f}); // curved magazine
        b.at = glm::rotate(glm::mat4(1), glm::radians(-15.0f), Vec3{1, 0, 0});
        b.box({0, -0.08f, -0.09f}, {0.03f, 0.09f, 0.04f}); // grip
        b.at = glm::mat4(1);
        b.shade = kSteel;
        b.box({0, 0.0f, -0.26f}, {0.04f, 0.05f, 0.14f}); // stock
        b.box({0, 0.06f, -0.04f}, {0.01f, 0.03f, 0.02f}); // sight
        break;
    case Model::Ak47:
        b.shade = kSteel;
        b.box({0, 0.015f, 0.0f}, {0.05f, 0.065f, 0.34f}); // receiver
        b.zbar({0, 0.025f, 0.17f}, 0.3f, 0.012f);          // barrel
        b.box({0, 0.05f, 0.2f}, {0.015f, 0.03f, 0.02f});   // front sight block
        b.shade = kWood;
        b.box({0, 0.005f, 0.25f}, {0.055f, 0.05f, 0.16f});  // fore-end
        // The turn lifts the stock's centre from y -0.03 to about 0.018, close to the receiver's
        // 0.015.
        b.at = glm::rotate(glm::mat4(1), glm::radians(8.0f), Vec3{1, 0, 0});
        b.box({0, -0.03f, -0.34f}, {0.045f, 0.09f, 0.26f}); // stock
        b.at = glm::rotate(glm::mat4(1), glm::radians(-15.0f), Vec3{1, 0, 0});
        b.box({0, -0.08f, -0.06f}, {0.03f, 0.09f, 0.04f}); // grip
        b.at = glm::mat4(1);
        b.shade = kDark;
        for (int i = 0; i < 3; ++i) { // the curved magazine, in three steps
            // Each pass replaces the placement instead of adding to it. The angles 10, 22 and 34
            // degrees bring the box centres to about y -0.077, -0.152 and -0.219, with z 0.088,
            // 0.068 and 0.021, which makes the bend.
            b.at = glm::rotate(glm::mat4(1), glm::radians(10.0f + 12.0f * static_cast<float>(i)), Vec3{1, 0, 0});
            b.box({0, -0.06f - 0.055f * static_cast<float>(i), 0.1f + 0.02f * static_cast<float>(i)}, {0.03f, 0.06f, 0.06f});
        }
        b.at = glm::mat4(1);
        break;
    case Model::M4:
        b.shade = kPolymer;
        b.box({0, 0.015f, 0.0f}, {0.05f, 0.07f, 0.3f});
        b.box({0, 0.015f, 0.22f}, {0.055f, 0.06f, 0.16f}); // rail handguard
        b.box({0, 0.08f, -0.02f}, {0.02f, 0.05f, 0.1f});   // carry handle
        b.zbar({0, 0.02f, 0.3f}, 0.16f, 0.011f);
        b.box({0, -0.08f, 0.08f}, {0.028f, 0.13f, 0.06f}); // magazine
        b.box({0, 0.0f, -0.26f}, {0.04f, 0.08f, 0.2f});
        b.at = glm::rotate(glm::mat4(1), glm::radians(-15.0f), Vec3{1, 0, 0});
        b.box({0, -0.08f, -0.07f}, {0.03f, 0.09f, 0.04f});
        b.at = glm::mat4(1);
        break;
    case Model::Shotgun:
        b.shade = kDark;
        b.box({0, 0.02f, -0.02f}, {0.05f, 0.06f, 0.24f}); // receiver
        b.zbar({0, 0.035f, 0.1f}, 0.38f, 0.016f);           // barrel
        b.shade = kSteel;
        // Ends at z 0.44, 4 cm short of the barrel's 0.48.
        b.zbar({0, 0.0f, 0.1f}, 0.34f, 0.015f); // tube magazine
        b.shade = kWood;
        b.box({0, 0.0f, 0.2f}, {0.06f, 0.05f, 0.14f}); // pump
        b.at = glm::rotate(glm::mat4(1), glm::radians(10.0f), Vec3{1, 0, 0});
        b.box({0, -0.05f, -0.3f}, {0.045f, 0.09f, 0.28f}); // stock
        b.at = glm::mat4(1);
        break;
    case Model::Sniper:
        b.shade = kOlive;
        b.box({0, 0.0f, 0.0f}, {0.055f, 0.07f, 0.5f});       // stock and body in one
        b.box({0, -0.04f, -0.3f}, {0.05f, 0.12f, 0.22f});    // butt
        b.shade = kDark;
        b.zbar({0, 0.02f, 0.22f}, 0.4f, 0.013f);            // long barrel
        b.zbar({0, 0.085f, -0.12f}, 0.3f, 0.024f);          // scope
        // The two flared ends of the scope overlap its main tube and narrow to that tube's radius
        // of 0.024.
        b.tube({0, 0.085f, 0.14f}, {0, 0.085f, 0.2f}, 0.024f, 0.032f);
        b.tube({0, 0.085f, -0.17f}, {0, 0.085f, -0.11f}, 0.03f, 0.024f);
        b.box({0, 0.05f, 0.0f}, {0.02f, 0.04f, 0.1f}); // scope mount
        b.box({0, -0.06f, 0.06f}, {0.03f, 0.06f, 0.07f});
        break;
    case Model::Knife:
        b.shade = kPolymer;
        b.box({0, 0, -0.05f}, {0.025f, 0.03f, 0.12f}); // handle
        b.shade = kSteel;
        // Spans z 0.009 to 0.021. The handle ends at 0.01 and the blade starts at 0.02, so both
        // reach into the guard and leave no gap.
        b.box({0, 0, 0.015f}, {0.05f, 0.035f, 0.012f}); // guard
        b.shade = kBright;
        b.box({0, 0.002f, 0.09f}, {0.005f, 0.03f, 0.14f}); // blade
        b.at = glm::rotate(glm::mat4(1), glm::radians(30.0f), Vec3{1, 0, 0});
        b.box({0, -0.075f, 0.14f}, {0.005f, 0.02f, 0.04f}); // the point, swept up
        b.at = glm::mat4(1);
        break;
    case Model::Grenade:
        b.shade = kOlive;
        b.ellipsoid({0, 0, 0}, {0.032f, 0.042f, 0.032f});
        b.shade = {0.2f, 0.23f, 0.13f};
        // Three raised bands, each 6 mm tall; the lowest runs from y -0.015 to -0.009. Their
        // radius of 0.034 stands 2 mm outside the body at its widest.
        for (int i = -1; i <= 1; ++i) b.loft({{0.012f * static_cast<float>(i) - 0.003f, 0.034f, 0.034f}, {0.012f * static_cast<float>(i) + 0.003f, 0.034f, 0.034f}}, 10);
        b.shade = kSteel;
        b.tube({0, 0.03f, 0}, {0, 0.058f, 0}, 0.013f, 0.012f); // fuse
        b.box({0.018f, 0.02f, 0}, {0.008f, 0.06f, 0.016f});    // lever
        b.ellipsoid({-0.018f, 0.055f, 0}, {0.012f, 0.012f, 0.003f}, 4, 8); // pin ring
        break;
    case Model::Flashbang:
        b.shade = {0.3f, 0.34f, 0.36f};
        b.tube({0, -0.05f, 0}, {0, 0.04f, 0}, 0.026f, 0.026f, 12);
        b.shade = {0.85f, 0.78f, 0.2f}; // the painted band
        // With 12 sides, like the body, the flats line up, and 1 mm of extra radius is enough to
        // keep the band outside.
        b.tube({0, 0.0f, 0}, {0, 0.015f, 0}, 0.027f, 0.027f, 12);
        b.shade = kSteel;
        b.tube({0, 0.04f, 0}, {0, 0.06f, 0}, 0.014f, 0.012f);
        b.box({0.022f, 0.02f, 0}, {0.008f, 0.06f, 0.016f});
        break;
    case Model::Bomb:
        b.shade = {0.55f, 0.45f, 0.3f};
        // The spacing of 0.04 is twice the radius, so the three sticks stand side by side without
        // overlapping.
        for (int i = -1; i <= 1; ++i) b.tube({0.04f * static_cast<float>(i), -0.04f, 0}, {0.04f * static_cast<float>(i), 0.04f, 0}, 0.02f, 0.02f);
        b.shade = kDark;
        b.box({0, 0.0f, 0.025f}, {0.13f, 0.03f, 0.02f}); // tape
        b.box({0, 0.055f, 0.0f}, {0.09f, 0.02f, 0.05f}); // the timer
        b.shade = {0.9f, 0.15f, 0.1f};
        // The timer's top is at y 0.065 and this spans 0.064 to 0.068, so it is sunk 1 mm and
        // shows 3 mm.
        b.box({0, 0.066f, 0.0f}, {0.05f, 0.004f, 0.025f}); // its display
        b.tube({-0.03f, 0.06f, 0.02f}, {0.04f, 0.02f, 0.03f}, 0.003f, 0.003f, 5); // a wire
        break;
    default: break;
    }
}

} // namespace

MeshData buildModel(Model model) {
    MeshData m;
    Builder b{m};
    // Relies on the order of the enum: figure pieces come first and Boot is the last of them. A
    // piece added after Boot would go to weapon() and come back as an empty mesh, as Count does.
    if (model <= Model::Boot) figurePiece(b, model);
    else weapon(b, model);
    return m;
}

// The match is exact, including case, and out is left alone when the name is unknown. Figure
// pieces are not in the table, so their names return false.
bool modelByName(std::string_view name, Model& out) {
    struct Entry {
        std::string_view name;
        Model model;
    };
    // A new hand-held model needs a line here as well as a case in weapon(), or it cannot be found
    // by name.
    static constexpr Entry kNames[] = {{"pistol", Model::Pistol}, {"revolver", Model::Revolver}, {"mp5", Model::Mp5},
                                       {"ak47", Model::Ak47},     {"m4", Model::M4},             {"shotgun", Model::Shotgun},
                                       {"sniper", Model::Sniper}, {"knife", Model::Knife},       {"grenade", Model::Grenade},
                                       {"flashbang", Model::Flashbang}, {"bomb", Model::Bomb}};
    for (const Entry& e : kNames)
        if (e.name == name) {
            out = e.model;
            return true;
        }
    return false;
}

// Each point is the front end of the barrel or slide in weapon(). For the pistol the slide is
// centred at z 0.03 and 0.19 long, so 0.03 + 0.095 = 0.125; for the shotgun the barrel gives 0.1 +
// 0.38 = 0.48.
Vec3 muzzleOf(Model weapon) {
    switch (weapon) {
    case Model::Pistol: return {0, 0.02f, 0.125f};
    case Model::Revolver: return {0, 0.02f, 0.19f};
    case Model::Mp5: return {0, 0.02f, 0.3f};
    case Model::Ak47: return {0, 0.025f, 0.47f};
    case Model::M4: return {0, 0.02f, 0.46f};
    case Model::Shotgun: return {0, 0.035f, 0.48f};
    case Model::Sniper: return {0, 0.02f, 0.62f};
    default: return {0, 0, 0};
    }
}

} // namespace game
