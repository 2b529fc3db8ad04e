// What the bot reads off the world, shared by its files: whether an enemy is down, his hit zones and
// the navmesh of the level in play.
#pragma once

#include <string_view>

#include "platform/engine/math.h"

namespace engine {
class Component;
class Engine;
} // namespace engine
namespace physics {
class Collider;
struct BodyId;
}
namespace nav {
class NavMesh;
}

namespace bot {

bool isDown(const engine::Component& enemy);     // dead, or not an enemy the bot knows
bool isScripted(const engine::Component& enemy); // a scripted gunman of either kind
// The zone collider of an enemy for "Head" or "Body" (a gunman's are tagged EnemyHead, EnemyBody), or nullptr.
physics::Collider* zoneOf(const engine::Component& enemy, std::string_view zone);
engine::Vec3 centreOf(const physics::Collider& c);
const nav::NavMesh* activeMesh(engine::Engine& e); // the first active surface with a mesh
// The player's own body, which the bot's sight rays pass through (none without a player).
physics::BodyId playerBody();

} // namespace bot
