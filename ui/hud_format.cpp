/*
 * Formats HUD values with std::to_chars into stack buffers, so refreshing a label allocates only
 * when its string has to grow. The two assign functions compare before writing and report a
 * change, while bombClockText rewrites its text on each call. The tally steps hold no state: the
 * caller keeps the accumulator or the shown total and passes it in again each frame.
 */
#include "ui/hud_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace hud {

int32_t truncSeconds(float seconds) {
    if (std::isnan(seconds)) return 0;
    const float t = std::trunc(seconds);
    // Casting a float beyond int32 is undefined: a runaway timer must not take the HUD down.
    if (t >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    // Unlike 2^31 - 1, the value -2^31 is itself a float, so this bound is compared exactly.
    if (t <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// a and b must not point into out, which is overwritten before they are appended.
bool assignNumber(std::string& out, int32_t value, std::string_view a, std::string_view b) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const std::string_view num(digits, static_cast<std::size_t>(end - digits));
    const std::size_t size = num.size() + a.size() + b.size();
    // With the sizes equal, the three piecewise compares cover the whole of out.
    if (out.size() == size && out.compare(0, num.size(), num) == 0 &&
        out.compare(num.size(), a.size(), a) == 0 && out.compare(num.size() + a.size(), b.size(), b) == 0)
        return false;
    out.assign(num).append(a).append(b);
    return true;
}

bool assignRatio(std::string& out, int32_t a, int32_t b) {
    // Two numbers of at most 11 characters and the slash need 23.
    char buf[24];
    char* end = std::to_chars(buf, buf + 11, a).ptr;
    *end++ = '/';
    end = std::to_chars(end, buf + sizeof buf, b).ptr;
    const std::string_view text(buf, static_cast<std::size_t>(end - buf));
    if (out == text) return false;
    out.assign(text);
    return true;
}

void bombClockText(std::string& out, float timeToShow) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, truncSeconds(timeToShow)).ptr;
    out.assign(kBombClockPrefix).append(digits, end);
}

float ammoFill(int32_t bulletsLeft, int32_t totalBullets) {
    if (totalBullets == 0) return 0.0f;
    return static_cast<float>(bulletsLeft) / static_cast<float>(totalBullets);
}

namespace {
float moveTowards(float from, float to, float maxDelta) {
    // Returning the target itself avoids overshoot and lets the count end on an exact value.
    if (std::fabs(to - from) <= maxDelta) return to;
    return from + (to > from ? maxDelta : -maxDelta);
}
} // namespace

int32_t tallyCarryStep(float& accumulator, int32_t target, float dt, float rate) {
    accumulator = moveTowards(accumulator, static_cast<float>(target), rate * dt);
    return static_cast<int32_t>(accumulator);
}

int32_t tallyWholeStep(int32_t shown, int32_t target, float dt, float rate) {
    // At rate 100, a frame of 0.025 s gives 2.5, cut to 2; 0.004 s gives 0.4, cut to 0.
    float step = std::trunc(rate * dt);
    // Above 100 frames a second every step would truncate to nothing and the count would never end.
    if (step < 1.0f && dt > 0.0f) step = 1.0f;
    return static_cast<int32_t>(moveTowards(static_cast<float>(shown), static_cast<float>(target), step));
}

} // namespace hud
