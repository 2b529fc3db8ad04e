// Physics queries the kit's weapons share: rays that skip the shooter's own body, and layer masks
// written in content as lists of layer numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/math.h"
#include "platform/physics/physics_system.h"

namespace kit::detail {

// Closest solid hit along a ray, skipping `ignore` (the shooter's capsule, which the ray starts inside).
bool castRay(engine::Engine& e, engine::Vec3 origin, engine::Vec3 direction, float maxDistance, uint32_t mask,
             physics::RaycastHit& out, physics::BodyId ignore = {});
// One ballistic step as a ray, skipping `ignore`; on a hit the position stops at the hit point.
bool stepRay(engine::Engine& e, engine::Vec3& position, engine::Vec3 velocity, float dt, uint32_t mask,
             physics::RaycastHit& out, physics::BodyId ignore = {});
uint32_t maskWithout(const std::vector<int32_t>& layers); // every layer but these
uint32_t maskOf(const std::vector<int32_t>& layers);      // only these
// The body of a collider, none for a null or inactive one.
physics::BodyId bodyOf(const physics::Collider* c);

} // namespace kit::detail
