/*
 * Keeps a figure listed in the RenderWorld while enabled, resetting its motion first so no walk
 * state carries over.
 */
#include "platform/render/figure.h"

#include "platform/render/render_world.h"

namespace render {

void Figure::prepare() {
    RenderWorld::of(engine()).expect(this);
}
void Figure::onEnable() {
    motion = {};
    RenderWorld::of(engine()).add(this);
}
void Figure::onDisable() {
    RenderWorld::of(engine()).remove(this);
}

} // namespace render
