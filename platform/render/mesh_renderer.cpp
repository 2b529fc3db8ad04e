/*
 * Reserves a mesh renderer's place in the RenderWorld, lists it when enabled and unlists it when
 * disabled.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/render/render_world.h"

namespace render {

void MeshRenderer::prepare() {
    RenderWorld::of(engine()).expect(this);
}
void MeshRenderer::onEnable() {
    RenderWorld::of(engine()).add(this);
}
void MeshRenderer::onDisable() {
    RenderWorld::of(engine()).remove(this);
}

} // namespace render
