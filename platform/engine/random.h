#pragma once
// Seedable random numbers (PCG32), identical on every platform and library version.

#include <cstdint>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 12345); // a generator started from seed
    void seed(uint64_t seed);               // restart the sequence from seed
    uint32_t next();                        // next raw 32-bit output
    int range(int min, int maxExclusive);   // whole number in [min, maxExclusive); min if maxExclusive <= min
    float range(float min, float max);      // real number in the closed range [min, max] (either order)
    float value();                          // real number in [0, 1], both ends reachable
    glm::vec3 insideUnitSphere();           // uniform point in the solid unit sphere
    glm::vec3 onUnitSphere();               // uniform point on the unit sphere's surface
    glm::vec2 insideUnitCircle();           // uniform point in the unit disc

private:
    uint64_t state_ = 0; // PCG32 state
    uint64_t inc_ = 0;   // PCG32 stream (odd)
};

} // namespace engine
