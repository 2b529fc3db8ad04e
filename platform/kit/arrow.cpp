#include "platform/kit/arrow.h"

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace kit {

void Arrow::release() {
    engine::SceneObject& o = object();
    o.setParent(nullptr, true);
    if (auto* rb = o.getComponent<physics::Rigidbody>()) {
        rb->isKinematic = false;
        rb->useGravity = true;
        rb->wakeUp();
    }
    if (auto* box = o.getComponent<physics::BoxCollider>()) box->isTrigger = false;
    o.setTag("Usable");
    falling = true;
}

namespace {
// Made at start-up with room, so a death in play collects without allocating.
std::vector<Arrow*> gArrows = [] {
    std::vector<Arrow*> v;
    v.reserve(32);
    return v;
}();
} // namespace

int Arrow::releaseAll(engine::SceneObject& root) {
    // Collected first: releasing changes the hierarchy being walked.
    std::vector<Arrow*> arrows;
    arrows.swap(gArrows); // a release that releases more gets a list of its own
    arrows.clear();
    root.getComponentsInChildren<Arrow>(arrows, true);
    for (Arrow* a : arrows)
        a->release();
    const int n = static_cast<int>(arrows.size());
    if (arrows.capacity() >= gArrows.capacity()) arrows.swap(gArrows);
    return n;
}

namespace detail {
void registerArrow() {
    engine::registerType<Arrow>("Arrow").field("falling", &Arrow::falling).op("Release", &Arrow::Release);
}
} // namespace detail

} // namespace kit
