// Plays one level of the campaign with the bot in a fresh engine and counts heap allocations per frame
// after a warm-up: the game's and the engine's apart from the bot's own (its planning and the presses it
// hands the UI, read around its input system). Shared by bench_play_alloc and the allocation test; the
// binary must link sp_alloc_counter.
#pragma once

#include <cstdint>
#include <filesystem>

namespace testsupport {

struct MissionAllocations {
    int frames = 0;     // counted frames: fewer when the mission ended first; -1: the scene did not open
    long game = 0;      // allocations by the game and the engine
    long bot = 0;       // by the bot
    long bullet = 0;    // Bullet's blocks its heap had to ask the system for (its free lists serve the rest)
    long taken = 0;     // pooled objects handed out while counting (bodies, bullets, ...)
    long sounds = 0;    // sounds played while counting
    bool ended = false; // the mission was complete or lost before the counted frames ran out
};

// Counting stops when the mission ends: the frame that ends it opens the outcome screens, which are
// not play, and is left out.
MissionAllocations countMission(const std::filesystem::path& content, int level, int warmupFrames,
                                int countedFrames, uint64_t seed = 1);

// The levels the gameplay scene lists (0 when it does not open).
int campaignLevels(const std::filesystem::path& content);

} // namespace testsupport
