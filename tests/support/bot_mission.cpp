/*
 * Lets the bot play a gameplay level in a fresh engine and works out how many heap allocations
 * come from the game and how many from the bot. withGameplay sets up the globals, engine and
 * scene, runs a callback and takes everything down again; countMission passes it the warm-up and
 * the counted frames, campaignLevels just a look at the level list. The globals, the current
 * GameController and the allocation counter are process-wide, so runs must follow one another, not
 * overlap.
 */
#include "tests/support/bot_mission.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <string_view>

#include "apps/driver/app_setup.h"
#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/sim/bot.h"
#include "apps/sim/bot_host.h"
#include "core/game_controller.h"
#include "core/globals.h"
#include "platform/engine/scene_object.h"
#include "ui/ui_controller.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/pool.h"
#include "platform/physics/bullet_heap.h"
#include "tests/support/alloc_counter.h"

namespace fs = std::filesystem;

namespace testsupport {

namespace {

constexpr double kDt = bot::FixedStepHost::kDt;
constexpr int kBriefingFrames = 600; // at most, before play starts

using Host = bot::FixedStepHost;

// Reads the counter just before and just after the bot's own input system, so its share is known.
struct BotShare : engine::Engine::System {
    // The opening and the closing instance point to the same two numbers: one sets the mark, the
    // other adds the difference. A mark of 100 and a count of 107 afterwards add 7 to the bot's
    // total.
    long* mark;
    long* total;
    bool closing;
    BotShare(long* m, long* t, bool c) : mark(m), total(t), closing(c) {}
    void run(engine::Engine&, engine::Engine::Phase) override {
        if (closing)
            *total += allocationCount() - *mark;
        else
            *mark = allocationCount();
        // The opening instance silences the call stacks and the closing one lets them through
        // again, so those printed leave out the bot's own.
        setBacktraceQuiet(!closing);
    }
};

// False as well while there is no controller, so loops built on it stop instead of reading a null
// one.
bool inPlay() {
    GameController* g = GameController::instance.get();
    return g && !g->isGameover && !g->missionCompleted();
}

// The briefing is gone and the HUD is up.
bool playing() {
    GameController* g = GameController::instance.get();
    // inPlay comes first because it also proves that g is not null.
    return inPlay() && g->ui && g->ui->hudParent && g->ui->hudParent->activeInHierarchy();
}

// Runs f(engine, host) on the gameplay scene opened at that level in a fresh engine.
template <class F> bool withGameplay(const fs::path& content, int level, uint64_t seed, F&& f) {
    // Process id and level make the directory name, so test processes running side by side do not
    // share saved data.
    const fs::path data = fs::temp_directory_path() /
                          ("sp-bot-mission-" + std::to_string(::getpid()) + "-" + std::to_string(level));
    bool opened = true;
    Globals::reset();
    // Set after the reset and before the scene opens, so the scene starts with this level.
    Globals::currentLevelNumber = level;
    {
        // The inner block destroys driver, host and engine before their data directory is removed.
        engine::Engine engine;
        engine.log().setEcho(false);
        bot::installFreshServices(engine, content, data, seed);
        Host host(engine, "bot_mission");
        driver::Driver driver(host);
        std::string error;
        opened = driver.openScene("Gameplay", error);
        // If the scene does not open the callback is skipped, but the engine is still quit and the
        // directory removed.
        if (opened) f(engine, host);
        engine.quit();
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    return opened;
}

} // namespace

MissionAllocations countMission(const fs::path& content, int level, int warmupFrames, int countedFrames,
                                uint64_t seed) {
    MissionAllocations t;
    const bool opened = withGameplay(content, level, seed, [&](engine::Engine& engine, Host& host) {
        host.bot().setEnabled(true);
        long mark = 0, botTotal = 0;
        BotShare open(&mark, &botTotal, false), close(&mark, &botTotal, true);
        engine.addSystem(engine::Engine::Phase::Input, &open, -91); // the bot runs at -90
        engine.addSystem(engine::Engine::Phase::Input, &close, -89);
        // The warm-up counts from the start of play (the bot taps through the briefing first).
        for (int i = 0; i < kBriefingFrames && inPlay() && !playing(); ++i)
            engine.frame(kDt);
        // Briefing frames are not part of the warm-up. If play ends here, the counted loop runs no
        // frame and the three allocation figures are 0.
        for (int i = 0; i < warmupFrames && inPlay(); ++i)
            engine.frame(kDt);
        // Starts again together with the counter below, so both totals cover the same frames.
        botTotal = 0;
        audio::NullBackend* sounds = audio::Audio::of(engine).nullBackend();
        // Without a null backend there is no sequence number to compare, and the sound count is
        // reported as 0.
        const uint64_t soundsBefore = sounds ? sounds->lastSeq() : 0;
        const long takenBefore = engine::Pools::of(engine).taken();
        {
            const bool backtraces = std::getenv("SP_ALLOC_BACKTRACE") != nullptr;
            AllocationCounter counter;
            // Bullet's number is taken as a difference from here, since its requests during
            // loading and warm-up do not matter.
            const long bulletBefore = physics::bullet_heap::systemRequests();
            // These copies are refreshed after each frame that ends in play. If the total stands
            // at 12 and the frame that ends the mission raises it to 900, the result is still
            // based on 12.
            long kept = 0, keptBot = 0, keptBullet = 0; // up to the last frame of play
            for (; t.frames < countedFrames && inPlay(); ++t.frames) {
                engine.frame(kDt);
                // The frame that ends the mission opens its outcome screens: that is not play.
                if (!inPlay()) {
                    if (backtraces)
                        std::fputs("-- the stacks since the last frame ended the mission: not counted\n",
                                   stderr);
                    // Leaves before the loop's increment, so the ending frame is missing from the
                    // frame count as well.
                    break;
                }
                if (backtraces) std::fprintf(stderr, "-- end of frame %d\n", t.frames);
                kept = counter.count();
                keptBot = botTotal;
                keptBullet = physics::bullet_heap::systemRequests() - bulletBefore;
            }
            t.bot = keptBot;
            t.bullet = keptBullet;
            // The counter saw both shares, so 12 allocations with 5 by the bot leave 7 for the
            // game. Bullet's requests are reported apart and not subtracted.
            t.game = kept - keptBot;
        }
        t.ended = !inPlay();
        // Unlike the allocation figures, the sounds and the pool count include the frame that
        // ended the mission.
        t.sounds = sounds ? long(sounds->lastSeq() - soundsBefore) : 0;
        t.taken = engine::Pools::of(engine).taken() - takenBefore;
        // Both systems are locals of this callback, and the engine outlives it, so they must be
        // taken out before they go.
        engine.removeSystem(&open);
        engine.removeSystem(&close);
    });
    // A frame count of -1 tells the caller that the scene could not be opened.
    if (!opened) t.frames = -1;
    return t;
}

int campaignLevels(const fs::path& content) {
    int n = 0;
    // The level list is read inside the callback, while the scene is still there. The returned
    // flag is not needed: n stays 0 if the scene fails to open or has no controller.
    withGameplay(content, 1, 1, [&](engine::Engine&, Host&) {
        if (GameController::instance) n = static_cast<int>(GameController::instance->levels.size());
    });
    return n;
}

} // namespace testsupport
