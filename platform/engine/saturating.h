// Counters and amounts that content, the driver or the preference file can set to anything: adding to
// them stops at the ends of int32 instead of overflowing (undefined behaviour, and a wrapped balance).
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

namespace engine {

inline int32_t saturate32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

inline int32_t addSaturated(int32_t a, int32_t b) {
    return saturate32(static_cast<int64_t>(a) + b);
}

inline int32_t mulSaturated(int32_t a, int32_t b) {
    return saturate32(static_cast<int64_t>(a) * b);
}

} // namespace engine
