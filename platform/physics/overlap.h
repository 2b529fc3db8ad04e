// Cheap exact overlap tests between two primitive shapes, for triggers: they need a yes or no, never
// contact points, so they never go through the general convex contact generator.
#pragma once

#include "platform/physics/world.h"

namespace physics {

// A shape placed in the world: the body's pose applied to the shape's own offset.
struct PlacedShape {
    const Shape* shape = nullptr;
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
};

PlacedShape place(const Shape& s, Vec3 bodyPosition, Quat bodyRotation);

// True when the shapes touch or lie within slack of each other (slack >= 0). Sphere, box and capsule
// in any pairing; box–box by separating axes, the others by closest distances.
bool shapesOverlap(const PlacedShape& a, const PlacedShape& b, float slack = 0.0f);

} // namespace physics
