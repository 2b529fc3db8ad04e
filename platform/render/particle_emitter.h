// Particle emitter: a small simulated pool that the desktop renderer draws as billboards and tests count.
// The pool is sized once (maxParticles); playing allocates nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace render {

struct Particle {
    engine::Vec3 position; // world
    engine::Vec3 velocity; // world units per second
    float age = 0;         // seconds since emitted
    float lifetime = 1;    // seconds it lives
};

class ParticleEmitter : public engine::Component {
public:
    static constexpr int kMaxParticles = 10000; // a pool from content never takes more than ~0.4 MB

    float rate = 10;                             // particles per second while playing
    float lifetime = 1;                          // seconds each particle lives
    float speed = 2;                             // initial speed, units per second
    float spread = 25;                           // cone half-angle around +Z of the object, degrees
    float size = 0.1f;                           // billboard size
    float gravity = 0;                           // downward acceleration, units per second squared
    engine::Color color{1.0f, 0.8f, 0.4f, 1.0f}; // start colour; fades out with age
    int maxParticles = 100;                      // pool size, at most kMaxParticles
    bool playOnAwake = true;                     // starts playing when enabled
    bool loop = true;                            // keeps emitting; otherwise stops after `duration`
    float duration = 1;                          // seconds of emission when not looping
    int burst = 0;                               // particles emitted at once when play starts

    void awake() override;
    void prepare() override; // a pooled copy's particles and its place in the render world, ahead
    void onEnable() override;
    void onDisable() override;

    void play();          // start emitting (and the burst)
    void stop();          // stop emitting; live particles finish
    void clear();         // remove every live particle
    void emit(int count); // emit count particles now, playing or not
    bool isPlaying() const { return playing_; }
    int particleCount() const { return static_cast<int>(live_); }
    const Particle* particles() const { return pool_.data(); } // the first particleCount() are live

    void simulate(float dt); // the render system calls it once a frame with scaled time

    // By-name forms.
    void opEmit(int32_t count) { emit(count); }
    bool opIsPlaying() { return isPlaying(); }

private:
    std::size_t poolSize() const; // maxParticles within 0..kMaxParticles
    void spawn();
    float random01();

    std::vector<Particle> pool_;
    std::size_t live_ = 0;
    bool playing_ = false;
    float carry_ = 0;             // fraction of a particle owed from the last frame
    float elapsed_ = 0;           // seconds since play (for non-looping emitters)
    uint32_t seed_ = 0x9E3779B9u; // own generator: particles never disturb the game's random sequence
    bool listed_ = false;
};

} // namespace render
