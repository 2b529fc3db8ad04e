#pragma once
// Frame timing, advanced once per Engine::frame. Accumulated in double so long sessions keep precision.

#include <cstdint>

namespace engine {

struct Time {
    double deltaTime = 0;             // scaled seconds of this frame
    double unscaledDeltaTime = 0;     // real seconds of this frame
    double timeScale = 1;             // global scale set by game code; 0 pauses scaled time
    double time = 0;                  // scaled seconds since start
    double unscaledTime = 0;          // real seconds since start (frame steps)
    double realtimeSinceStartup = 0;  // real seconds since start
    double smoothDeltaTime = 0;       // deltaTime smoothed over recent frames
    double fixedDeltaTime = 1.0 / 60; // physics step
    uint64_t frameCount = 0;          // frames begun so far (1 during the first frame)
    // deltaTime as float, for game arithmetic.
    float dt() const { return static_cast<float>(deltaTime); }
};

} // namespace engine
