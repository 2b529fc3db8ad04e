/*
 * Runs a pool of particles whose first live_ entries are alive, so spawning takes the next slot
 * and a death is filled from the end. Enabling lists the emitter with the RenderWorld, whose run
 * calls simulate to age and move the particles and then emit those that rate has earned. Stopping
 * or disabling ends emission but leaves the live particles in the pool.
 */
#include "platform/render/particle_emitter.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"
#include "platform/render/render_world.h"

namespace render {

std::size_t ParticleEmitter::poolSize() const {
    return static_cast<std::size_t>(std::clamp(maxParticles, 0, kMaxParticles));
}

void ParticleEmitter::awake() {
    pool_.resize(poolSize());
    // Mixes in the serial so that emitters do not all draw the same sequence from the common
    // starting seed.
    seed_ ^= static_cast<uint32_t>(serial() * 2654435761u);
}

void ParticleEmitter::prepare() {
    pool_.resize(poolSize());
    RenderWorld::of(engine()).expect(this);
}

void ParticleEmitter::onEnable() {
    RenderWorld::of(engine()).add(this);
    listed_ = true;
    if (playOnAwake) play();
}

void ParticleEmitter::onDisable() {
    if (listed_) RenderWorld::of(engine()).remove(this);
    listed_ = false;
    playing_ = false;
}

void ParticleEmitter::play() {
    if (pool_.size() != poolSize()) pool_.resize(poolSize());
    playing_ = true;
    elapsed_ = 0;
    carry_ = 0;
    if (burst > 0) emit(burst);
}

void ParticleEmitter::stop() {
    playing_ = false;
}

void ParticleEmitter::clear() {
    live_ = 0;
}

void ParticleEmitter::emit(int count) {
    for (int i = 0; i < count && live_ < pool_.size(); ++i)
        spawn();
}

float ParticleEmitter::random01() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    return static_cast<float>(seed_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleEmitter::spawn() {
    const auto& t = transform();
    // The square root spreads directions about evenly over the cone's cross-section; a plain
    // random factor would crowd them round the axis. With spread 25, a draw of 0.25 gives 12.5
    // degrees.
    const float cone = glm::radians(spread) * std::sqrt(random01());
    const float around = random01() * 6.2831853f;
    const engine::Vec3 local(std::sin(cone) * std::cos(around), std::sin(cone) * std::sin(around),
                             std::cos(cone));
    Particle& p = pool_[live_++];
    p.position = t.position();
    p.velocity = t.transformDirection(local) * speed;
    p.age = 0;
    p.lifetime = lifetime;
}

void ParticleEmitter::simulate(float dt) {
    if (dt <= 0) return;
    for (std::size_t i = 0; i < live_;) {
        Particle& p = pool_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The particle moved in has not been stepped yet, so i stays put and the loop visits
            // this slot again.
            p = pool_[--live_]; // order does not matter for billboards
            continue;
        }
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        ++i;
    }
    if (!playing_) return;
    elapsed_ += dt;
    if (!loop && elapsed_ >= duration) {
        playing_ = false;
        return;
    }
    // Content sets the rate: never owe more than the pool holds (a huge or NaN rate would not convert).
    carry_ += rate * dt;
    // The negated test also catches NaN, which fails every comparison.
    if (!(carry_ >= 0)) carry_ = 0;
    carry_ = std::min(carry_, static_cast<float>(pool_.size()) + 1);
    // Only whole particles are emitted and the fraction waits: at rate 10 and dt 0.016 each frame
    // earns 0.16, so the seventh reaches 1.12, emits one and keeps 0.12.
    const int n = static_cast<int>(carry_);
    carry_ -= static_cast<float>(n);
    emit(n);
}

} // namespace render
