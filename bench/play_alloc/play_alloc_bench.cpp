// Heap allocations in play: the bot plays each level of the campaign, and after a warm-up every frame of
// the mission (soldiers alerted and shooting, bullets, deaths, sounds) is counted until it ends. The bot
// is a test player: what its input system allocates (its planning, and the presses it hands the UI) is
// counted apart. Bullet bypasses operator new: its column is the blocks its heap had to ask the system for
// (contacts, bodies and joints come from free lists). Target: none by the game, none by that heap. SP_ALLOC_BACKTRACE=1 prints who allocated.
//
//   bench_play_alloc [--content DIR] [--warmup FRAMES] [--frames FRAMES] [--levels A-B] [--seed N]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "apps/driver/app_setup.h"
#include "apps/driver/modules.h"
#include "tests/support/bot_mission.h"

int main(int argc, char** argv) {
    std::filesystem::path content = driver::findContent();
    int warmup = 240, frames = 600, first = 1, last = 0;
    uint64_t seed = 1;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--content") content = argv[++i];
        else if (a == "--warmup") warmup = std::atoi(argv[++i]);
        else if (a == "--frames") frames = std::atoi(argv[++i]);
        else if (a == "--seed") seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--levels") {
            if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2) first = last = std::atoi(argv[i]);
        }
        // Anything else (run-benches passes --benchmark_min_time) is not ours.
    }
    driver::registerModuleTypes();
    if (last == 0) last = testsupport::campaignLevels(content); // every level of the campaign
    std::printf("%-6s %8s %12s %10s %12s %10s %14s %10s %8s %8s\n", "level", "frames", "game allocs", "per frame",
                "bot allocs", "per frame", "bullet system", "per frame", "pooled", "sounds");
    bool clean = true;
    for (int level = first; level <= last; ++level) {
        testsupport::MissionAllocations t = testsupport::countMission(content, level, warmup, frames, seed);
        if (t.frames < 0) {
            std::fprintf(stderr, "bench_play_alloc: level %d: the gameplay scene did not open\n", level);
            return 1;
        }
        const double n = t.frames > 0 ? t.frames : 1;
        std::printf("%-6d %8d %12ld %10.2f %12ld %10.2f %14ld %10.2f %8ld %8ld%s\n", level, t.frames, t.game,
                    t.game / n, t.bot, t.bot / n, t.bullet, t.bullet / n, t.taken, t.sounds,
                    t.ended ? "  (mission over)" : "");
        clean = clean && t.game == 0 && t.bullet == 0;
    }
    std::printf("target: no allocation by the game in play, none by Bullet's heap from the system (%s)\n", clean ? "met" : "not met");
    return 0;
}
