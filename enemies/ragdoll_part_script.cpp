/*
 * Turns a collision of one ragdoll part into points. The contact is dropped if both objects belong
 * to the same hierarchy, its speed is converted by scoreFor(), and a score above zero is logged
 * and added to the shared StairDismount.
 */
#include "enemies/ragdoll_part_script.h"

#include <cfenv>
#include <cmath>
#include <string>

#include "enemies/stair_dismount.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/physics/collider.h"

namespace {

// Climbs to the root; two parts with the same root count as one character.
const engine::SceneObject* topOf(const engine::SceneObject* o) {
    while (o && o->parent())
        o = o->parent();
    return o;
}

} // namespace

int RagdollPartScript::scoreFor(float relativeSpeed) {
    // The negated test also gives 0 for NaN. Exactly 4 scores 0, 4.5 rounds to 4 and scores 400,
    // 5.5 rounds to 6 and scores 600.
    if (!(relativeSpeed > 4.0f)) return 0;
    // nearbyint follows the rounding mode, which is half-to-even unless someone changed it.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const float r = std::nearbyint(relativeSpeed);
    // The rounding mode is shared by later float code on the thread, so it is put back.
    std::fesetround(saved);
    return 100 * static_cast<int>(r);
}

void RagdollPartScript::onCollisionEnter(const physics::Collision& collision) {
    if (!collision.object || topOf(collision.object) == topOf(&object())) return;
    const int n = scoreFor(collision.relativeSpeed);
    if (n == 0) return;
    engine().log().info(object().name() + " collided with " + collision.object->name() + ", giving score " +
                        std::to_string(n));
    if (mainScript) mainScript->score += n;
}

void registerRagdollPartScript() {
    engine::registerType<RagdollPartScript>("RagdollPartScript")
        .field("mainScript", &RagdollPartScript::mainScript);
}
