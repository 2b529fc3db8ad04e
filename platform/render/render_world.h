// What the renderer draws, kept as lists of enabled components so nothing scans the scene per frame.
// The desktop renderer walks these; headless runs keep them for tests and the driver.
#pragma once

#include <vector>

#include "platform/engine/engine.h"

namespace render {

class Camera;
class Figure;
class MeshRenderer;
class ParticleEmitter;

class RenderWorld final : public engine::Engine::System {
public:
    static RenderWorld& of(engine::Engine& e); // installed on first use

    const std::vector<Camera*>& cameras() const { return cameras_; }            // enable order
    const std::vector<MeshRenderer*>& renderers() const { return renderers_; }  // enable order
    const std::vector<ParticleEmitter*>& emitters() const { return emitters_; } // enable order
    const std::vector<Figure*>& figures() const { return figures_; }            // enable order

    void add(Camera* c);
    void remove(Camera* c);
    void add(MeshRenderer* r);
    void remove(MeshRenderer* r);
    void add(ParticleEmitter* p);
    void remove(ParticleEmitter* p);
    void add(Figure* f);
    void remove(Figure* f);

    // A component waiting switched off (Component::prepare: a pooled copy, a level's fire) joins its list
    // when it wakes in play: room for it now.
    void expect(const Camera*);
    void expect(const MeshRenderer*);
    void expect(const ParticleEmitter*);
    void expect(const Figure*);

    void run(engine::Engine& e, engine::Engine::Phase phase) override; // simulates particles

private:
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> renderers_;
    std::vector<ParticleEmitter*> emitters_;
    std::vector<Figure*> figures_;
    std::size_t expected_[4] = {}; // per list, components made ready for it so far
    bool walking_ = false;
    bool holes_ = false;
};

void registerTypes(); // Camera, MeshRenderer, ParticleEmitter, Figure and the Shape and Headwear enums

} // namespace render
