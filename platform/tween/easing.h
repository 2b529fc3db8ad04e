// Easing curves: a progress t in [0, 1] mapped to the share of the way travelled. Most curves run from
// 0 to 1; back and elastic overshoot on the way; punch and shake start and end at 0 (they move out and
// come back, so a tween using them ends where it started).
#pragma once

#include <optional>
#include <string_view>

namespace tween {

enum class Ease {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBounce,
    OutBounce,
    InOutBounce,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    Spring,
    Shake,
    Punch,
    PingPong, // linear there and back again: content picks it where an ease kind is asked for
};

inline constexpr int kEaseCount = static_cast<int>(Ease::PingPong) + 1;

float evaluate(Ease ease, float t);                      // the curve at t (t clamped to [0, 1])
bool returnsToStart(Ease ease);                          // punch and shake: value 0 at both ends
std::string_view easeName(Ease ease);                    // "OutBack", as content writes it
std::optional<Ease> easeFromName(std::string_view name); // also accepts "easeOutBack" and "linear"

} // namespace tween
