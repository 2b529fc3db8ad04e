// The standard easing curves, written out from their textbook formulas.
#include "platform/tween/easing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace tween {
namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f; // the usual 10% overshoot
// Each half of InOutBack is drawn at half height, so this larger constant brings its overshoot
// back to about 10% of the whole way.
constexpr float kBackInOut = kBack * 1.525f;

float powIn(float t, int n) {
    return std::pow(t, static_cast<float>(n));
}
float powOut(float t, int n) {
    return 1.0f - std::pow(1.0f - t, static_cast<float>(n));
}
float powInOut(float t, int n) {
    const float e = static_cast<float>(n);
    return t < 0.5f ? std::pow(2.0f, e - 1.0f) * std::pow(t, e) : 1.0f - std::pow(-2.0f * t + 2.0f, e) / 2.0f;
}

// Four parabolas of one steepness, with n = d * d: the first climbs to 1 at t = 1/d, the others
// dip to 0.75, 0.9375 and 0.984375 and reach 1 where they join. For t = 0.5 the second applies: t
// becomes about -0.0455 and the result is 0.765625.
float bounceOut(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float elasticIn(float t) {
    // The formula gives about -0.0005 at t = 0, so the ends are answered exactly instead.
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * (2.0f * kPi / 3.0f));
}
float elasticOut(float t) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
}
float elasticInOut(float t) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    const float c = 2.0f * kPi / 4.5f;
    const float s = std::sin((20.0f * t - 11.125f) * c);
    // At t = 0.5 s is -1, so both branches give 0.5 and the curve has no jump.
    return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * s) / 2.0f
                    : (std::pow(2.0f, -20.0f * t + 10.0f) * s) / 2.0f + 1.0f;
}

// Settles on 1 after a few decaying wobbles.
float spring(float t) {
    // Needs t <= 1, which evaluate ensures: a fractional power of a negative base is NaN.
    const float v = (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) *
                    (1.0f + 1.2f * (1.0f - t));
    return t >= 1.0f ? 1.0f : v;
}

// A hit: out to about the full distance quickly, then a damped swing back to rest.
float punch(float t) {
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    constexpr float period = 0.3f;
    // Peaks at about 0.63 near t = 0.06; one full swing takes 0.3 of the duration, and each is
    // weaker than the last.
    return std::pow(2.0f, -10.0f * t) * std::sin(t * 2.0f * kPi / period);
}

// Five shrinking back-and-forth swings.
float shake(float t) {
    if (t <= 0.0f || t >= 1.0f) return 0.0f;
    // Five sine periods under a straight fade: 0.95 at t = 0.05, then -0.85 at t = 0.15.
    return std::sin(t * 10.0f * kPi) * (1.0f - t);
}

// Indexed by the Ease value, so the order must match the enum. A surplus name fails to compile,
// but a missing one leaves an empty name at the end.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",    "InQuad",     "OutQuad",      "InOutQuad",   "InCubic",   "OutCubic",   "InOutCubic",
    "InQuart",   "OutQuart",   "InOutQuart",   "InQuint",     "OutQuint",  "InOutQuint", "InSine",
    "OutSine",   "InOutSine",  "InExpo",       "OutExpo",     "InOutExpo", "InCirc",     "OutCirc",
    "InOutCirc", "InBounce",   "OutBounce",    "InOutBounce", "InBack",    "OutBack",    "InOutBack",
    "InElastic", "OutElastic", "InOutElastic", "Spring",      "Shake",     "Punch",      "PingPong",
};

bool equalsNoCase(std::string_view a, std::string_view b) {
    // The size test comes first because std::equal reads as many characters from b as a holds. The
    // casts are needed because tolower is undefined for negative char values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

float evaluate(Ease ease, float t) {
    // The clamp also keeps the square roots and powers below from getting negative arguments.
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return powIn(t, 2);
    case Ease::OutQuad:
        return powOut(t, 2);
    case Ease::InOutQuad:
        return powInOut(t, 2);
    case Ease::InCubic:
        return powIn(t, 3);
    case Ease::OutCubic:
        return powOut(t, 3);
    case Ease::InOutCubic:
        return powInOut(t, 3);
    case Ease::InQuart:
        return powIn(t, 4);
    case Ease::OutQuart:
        return powOut(t, 4);
    case Ease::InOutQuart:
        return powInOut(t, 4);
    case Ease::InQuint:
        return powIn(t, 5);
    case Ease::OutQuint:
        return powOut(t, 5);
    case Ease::InOutQuint:
        return powInOut(t, 5);
    case Ease::InSine:
        return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
        return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
        return -(std::cos(kPi * t) - 1.0f) / 2.0f;
    case Ease::InExpo:
        // 2^-10 is not quite 0, so t = 0 is answered apart; the other Expo cases do the same at
        // their inexact ends.
        return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo:
        return t >= 1.0f ? 1.0f : 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
        if (t <= 0.0f || t >= 1.0f) return t;
        return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                        : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    case Ease::InCirc:
        return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                        : (std::sqrt(1.0f - (-2.0f * t + 2.0f) * (-2.0f * t + 2.0f)) + 1.0f) / 2.0f;
    case Ease::InBounce:
        // OutBounce turned about the middle point: t = 0.5 gives 1 - 0.765625 = 0.234375.
        return 1.0f - bounceOut(1.0f - t);
    case Ease::OutBounce:
        return bounceOut(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.0f - bounceOut(1.0f - 2.0f * t)) / 2.0f
                        : (1.0f + bounceOut(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InBack:
        // Dips below zero before it climbs: at t = 0.5, 0.3377 - 0.4254 is about -0.088.
        return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        const float u = t - 1.0f;
        return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
        const float c = kBackInOut;
        return t < 0.5f
                   ? (4.0f * t * t * ((c + 1.0f) * 2.0f * t - c)) / 2.0f
                   : ((2.0f * t - 2.0f) * (2.0f * t - 2.0f) * ((c + 1.0f) * (2.0f * t - 2.0f) + c) + 2.0f) /
                         2.0f;
    }
    case Ease::InElastic:
        return elasticIn(t);
    case Ease::OutElastic:
        return elasticOut(t);
    case Ease::InOutElastic:
        return elasticInOut(t);
    case Ease::Spring:
        return spring(t);
    case Ease::Shake:
        return shake(t);
    case Ease::Punch:
        return punch(t);
    case Ease::PingPong:
        return t; // the back half is the loop's job
    }
    return t;
}

// PingPong is left out: its curve is plain linear here and ends at 1.
bool returnsToStart(Ease ease) {
    return ease == Ease::Punch || ease == Ease::Shake;
}

std::string_view easeName(Ease ease) {
    const auto i = static_cast<std::size_t>(ease);
    // A negative value turns into a huge index, so it falls back to Linear just like one past the
    // end.
    return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

std::optional<Ease> easeFromName(std::string_view name) {
    // "easeOutBack" becomes "OutBack"; a bare "ease" is kept whole, matches nothing and yields
    // nullopt.
    if (name.size() > 4 && equalsNoCase(name.substr(0, 4), "ease")) name.remove_prefix(4);
    for (std::size_t i = 0; i < kNames.size(); ++i)
        if (equalsNoCase(name, kNames[i])) return static_cast<Ease>(i);
    return std::nullopt;
}

} // namespace tween
