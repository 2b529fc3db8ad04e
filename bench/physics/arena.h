// The soldiers' arena, shared by bench_physics and the side-by-side peer (bench/peer): a floor, 2 crates
// per soldier, n soldiers as the physics sees them (a kinematic capsule, three kinematic hit-zone boxes
// and an 8 m detector trigger sphere that ignores its own zones) closing on the player at the centre,
// each firing a hit-scan ray every 0.7 s, and 500 bullets stepping by rays. The yard grows with the
// count so the density stays that of a level. The layout (and the bullets' respawn points, a fixed
// table used in turn) is data, so the peer can be handed exactly the same arena.
#pragma once

#include "platform/physics/world.h"

#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <vector>

namespace bench {

using physics::Vec3;

struct ArenaLayout {
    static constexpr float kFrame = 1.0f / 60;
    static constexpr float kSpeed = 3.2f;     // soldiers' walk, units per second
    static constexpr float kStopAt = 3;       // they stop this far from the player
    static constexpr float kFireEvery = 0.7f; // seconds between a soldier's shots
    static constexpr float kBulletSpeed = 120;

    struct Soldier {
        Vec3 pos;
        float fireIn;
    };
    struct Launch {
        Vec3 pos, vel;
    };
    float half = 0; // the yard is 2 * half across; the floor reaches 20 further
    std::vector<Vec3> crates;
    std::vector<Soldier> soldiers;
    std::vector<Launch> launches; // the first 500 are the bullets in flight at the start, then respawns

    explicit ArenaLayout(int n) : half(12.0f * std::sqrt(float(n))) {
        std::mt19937 crateRng(9);
        std::uniform_real_distribution<float> at(-half, half);
        for (int i = 0; i < n * 2; ++i)
            crates.push_back({at(crateRng), 0.6f, at(crateRng)});
        std::mt19937 rng(4);
        std::uniform_real_distribution<float> phase(0, kFireEvery);
        for (int i = 0; i < n; ++i) {
            const Vec3 p(at(rng), 0.9f, at(rng));
            soldiers.push_back({p, phase(rng)});
        }
        std::mt19937 shots(3);
        std::uniform_real_distribution<float> from(-half, half), d(-1, 1);
        for (int i = 0; i < 8192; ++i) {
            const Vec3 p(from(shots), 1.4f, from(shots));
            const Vec3 v = glm::normalize(Vec3(d(shots), d(shots) * 0.05f, d(shots))) * kBulletSpeed;
            launches.push_back({p, v});
        }
    }

    // One line per item, space-separated, for the peer's script.
    void write(std::ostream& out) const {
        out << "half " << half << "\n";
        for (const Vec3& c : crates)
            out << "crate " << c.x << ' ' << c.y << ' ' << c.z << "\n";
        for (const Soldier& s : soldiers)
            out << "soldier " << s.pos.x << ' ' << s.pos.y << ' ' << s.pos.z << ' ' << s.fireIn << "\n";
        for (const Launch& l : launches)
            out << "launch " << l.pos.x << ' ' << l.pos.y << ' ' << l.pos.z << ' ' << l.vel.x << ' ' << l.vel.y
                << ' ' << l.vel.z << "\n";
    }
};

class Arena {
public:
    static constexpr std::size_t kBullets = 500;

    explicit Arena(const ArenaLayout& layout) : layout_(layout) {
        using namespace physics;
        const float half = layout.half;
        Shape floor;
        floor.halfExtents = {half + 20, 0.5f, half + 20};
        BodyDesc d;
        d.shapes = {&floor, 1};
        d.position = {0, -0.5f, 0};
        world_.addBody(d);
        Shape crate;
        crate.halfExtents = Vec3(0.6f);
        for (const Vec3& c : layout.crates) {
            d.shapes = {&crate, 1};
            d.position = c;
            world_.addBody(d);
        }
        Shape cap;
        cap.type = ShapeType::Capsule;
        cap.radius = 0.4f;
        cap.height = 1.8f;
        Shape zone;
        zone.halfExtents = {0.25f, 0.3f, 0.2f};
        Shape sphere;
        sphere.type = ShapeType::Sphere;
        sphere.radius = 8;
        for (const ArenaLayout::Soldier& start : layout.soldiers) {
            Soldier s;
            s.pos = start.pos;
            s.fireIn = start.fireIn;
            BodyDesc b;
            b.kind = BodyKind::Kinematic;
            b.position = s.pos;
            b.shapes = {&cap, 1};
            b.layer = 8;
            s.body = world_.addBody(b);
            for (int z = 0; z < 3; ++z) {
                b.shapes = {&zone, 1};
                b.position = s.pos + zoneOffset(z);
                s.zones[z] = world_.addBody(b);
            }
            b.shapes = {&sphere, 1};
            b.position = s.pos;
            b.trigger = true;
            b.layer = 2;
            s.detector = world_.addBody(b);
            for (BodyId z : s.zones)
                world_.setIgnorePair(s.detector, z, true);
            soldiers_.push_back(s);
        }
        for (std::size_t i = 0; i < kBullets; ++i) {
            bullets_.push_back(layout.launches[i]);
        }
        next_ = kBullets;
    }

    // One frame: moves, shots, bullets, one step with its trigger events.
    void frame() {
        using namespace physics;
        const Vec3 player(0, 0.9f, 0);
        const Quat I(1, 0, 0, 0);
        constexpr float dt = ArenaLayout::kFrame;
        for (Soldier& s : soldiers_) {
            Vec3 to = player - s.pos;
            to.y = 0;
            const float len = glm::length(to);
            if (len > ArenaLayout::kStopAt) s.pos += to / len * (ArenaLayout::kSpeed * dt);
            world_.moveKinematic(s.body, s.pos, I);
            for (int z = 0; z < 3; ++z)
                world_.moveKinematic(s.zones[z], s.pos + zoneOffset(z), I);
            world_.moveKinematic(s.detector, s.pos, I);
            if ((s.fireIn -= dt) <= 0) {
                s.fireIn += ArenaLayout::kFireEvery;
                world_.raycast(s.pos + Vec3(0, 0.5f, 0), player - s.pos, 200, kAllLayers, hit_, false, s.body);
                shots_++;
            }
        }
        const float half = layout_.half;
        for (ArenaLayout::Launch& b : bullets_)
            if (world_.stepProjectile(b.pos, b.vel, dt, kAllLayers, hit_) || std::abs(b.pos.x) > half ||
                std::abs(b.pos.z) > half) {
                b = layout_.launches[next_];
                next_ = next_ + 1 < layout_.launches.size() ? next_ + 1 : kBullets;
            }
        world_.step(dt);
        events_ += world_.events().size();
    }

    std::size_t events() const { return events_; }
    std::size_t shots() const { return shots_; }

private:
    struct Soldier {
        physics::BodyId body, zones[3], detector;
        Vec3 pos;
        float fireIn;
    };
    static Vec3 zoneOffset(int z) { return Vec3(0, 0.5f * float(z - 1), 0); }

    const ArenaLayout& layout_;
    physics::World world_;
    std::vector<Soldier> soldiers_;
    std::vector<ArenaLayout::Launch> bullets_;
    std::size_t next_ = 0; // next respawn in the layout's table
    physics::RayHit hit_;
    std::size_t events_ = 0, shots_ = 0;
};

} // namespace bench
