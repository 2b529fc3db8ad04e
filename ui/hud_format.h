// Small pieces of the HUD that need no scene: how numbers become label text, the planting clock, the
// ammunition fill and the two counting steps of the reward tally. Text helpers write into an existing
// string so a label that is refreshed every frame keeps its storage.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace hud {

// Whole seconds of a float, truncated toward zero; NaN reads 0 and values outside int32 are clamped.
int32_t truncSeconds(float seconds);

// out = decimal(value) + a + b, reusing out's capacity. Returns whether out changed.
bool assignNumber(std::string& out, int32_t value, std::string_view a = {}, std::string_view b = {});

// out = decimal(a) + "/" + decimal(b) ("12/30"), reusing out's capacity. Returns whether out changed.
bool assignRatio(std::string& out, int32_t a, int32_t b);

// The planting clock: "00:0" followed by the whole seconds (3.7 gives 00:03, 12 gives 00:012).
void bombClockText(std::string& out, float timeToShow);
inline constexpr std::string_view kBombClockPrefix = "00:0";

// bulletsLeft / totalBullets; a weapon without a magazine (0 of 0, the knife) shows an empty fill.
float ammoFill(int32_t bulletsLeft, int32_t totalBullets);

// First count of the tally: the float accumulator moves toward target by at most rate × dt, keeping its
// fraction between frames. Returns the new shown total (the accumulator truncated).
int32_t tallyCarryStep(float& accumulator, int32_t target, float dt, float rate = 500.0f);

// Second count of the tally: the shown whole total moves toward target by rate × dt with the fraction of
// the step dropped, but by at least 1 while time runs, so it finishes at any frame rate.
int32_t tallyWholeStep(int32_t shown, int32_t target, float dt, float rate = 100.0f);

// Health bonus of the tally: half the remaining health, truncated (75 gives 37).
inline int32_t healthBonus(int32_t health) {
    return static_cast<int32_t>(static_cast<float>(health) * 0.5f);
}

// Next value of the failures-in-a-row counter: 1, 2, 3, then back to 0.
inline int32_t nextFailedOnTrot(int32_t count) {
    return count + 1 >= 4 ? 0 : count + 1;
}

// An analytics event numbered by level with two digits below 10: ("Pause_Level_", 3) gives Pause_Level_03,
// 12 gives Pause_Level_12.
inline std::string levelEventName(std::string_view prefix, int32_t level) {
    std::string out(prefix);
    if (level < 10) out += '0';
    out += std::to_string(level);
    return out;
}

} // namespace hud
