#include "platform/engine/random.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ull;
constexpr uint64_t kStream = 1442695040888963407ull; // any odd constant; fixed so a seed means one sequence
} // namespace

Random::Random(uint64_t seed) {
    this->seed(seed);
}

void Random::seed(uint64_t seed) {
    // PCG32's reference seeding: advance once, add the seed, advance again.
    state_ = 0;
    inc_ = kStream | 1u;
    next();
    state_ += seed;
    next();
}

uint32_t Random::next() {
    const uint64_t old = state_;
    state_ = old * kMultiplier + inc_;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // The span can be up to 2^32 - 1; reject the biased tail so every value is equally likely.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
    uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(r % span));
}

float Random::value() {
    // 24 bits over 2^24 - 1 steps: 0 and 1 both come out, every step the same width.
    return static_cast<float>(next() >> 8) * (1.0f / 16777215.0f);
}

float Random::range(float min, float max) {
    const float t = value();
    // Weighted form: exact at both ends and no overflow when max - min exceeds the float range.
    const float v = (1.0f - t) * min + t * max;
    // Rounding can overshoot by an ulp; the range is closed, never wider.
    return std::clamp(v, std::min(min, max), std::max(min, max));
}

glm::vec3 Random::insideUnitSphere() {
    for (;;) {
        const glm::vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

glm::vec3 Random::onUnitSphere() {
    for (;;) {
        const glm::vec3 p = insideUnitSphere();
        const float len2 = p.x * p.x + p.y * p.y + p.z * p.z;
        if (len2 > 1e-6f) return p / std::sqrt(len2);
    }
}

glm::vec2 Random::insideUnitCircle() {
    for (;;) {
        const glm::vec2 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

} // namespace engine
