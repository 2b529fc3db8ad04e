// Heap allocations in play: the bot plays each level of the campaign, and after a warm-up every frame of
// the mission (soldiers alerted and shooting, bullets, deaths, sounds) is counted. The bot is a test
// player: what its input system allocates (its planning, and the presses it hands the UI) is counted
// apart. Target: no allocation by the game. SP_ALLOC_BACKTRACE=1 prints who allocated.
//
//   bench_play_alloc [--content DIR] [--warmup FRAMES] [--frames FRAMES]
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include <cstdio>
#include <filesystem>
#include <string>

#include "apps/driver/app_setup.h"
#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/driver/modules.h"
#include "apps/sim/bot.h"
#include "core/game_controller.h"
#include "core/globals.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "tests/support/alloc_counter.h"

namespace fs = std::filesystem;

namespace {

constexpr double kDt = 1.0 / 60;

class Host final : public driver::Host {
public:
    explicit Host(engine::Engine& e) : engine_(e), bot_(e) {}
    engine::Engine& engine() override { return engine_; }
    bool advanceFrame() override {
        engine_.frame(kDt);
        return !engine_.quitRequested();
    }
    double frameSeconds() const override { return kDt; }
    void quit() override {}
    std::string_view appName() const override { return "unit_bot_alloc"; }
    bool setAutoplay(bool on, std::string&) override {
        bot_.setEnabled(on);
        return true;
    }
    bot::Bot& bot() { return bot_; }

private:
    engine::Engine& engine_;
    bot::Bot bot_;
};

// Reads the counter just before and just after the bot's own input system, so its share is known.
struct BotShare : engine::Engine::System {
    long* mark;
    long* total;
    bool closing;
    BotShare(long* m, long* t, bool c) : mark(m), total(t), closing(c) {}
    void run(engine::Engine&, engine::Engine::Phase) override {
        if (closing)
            *total += testsupport::allocationCount() - *mark;
        else
            *mark = testsupport::allocationCount();
    }
};

struct Tally {
    long game = 0, bot = 0;
    int frames = 0;
};

Tally playCounted(const fs::path& content, int level, int warmupFrames, int countedFrames) {
    fs::path data = fs::temp_directory_path() / ("sp-bot-alloc-" + std::to_string(::getpid()) + "-" +
                                                 std::to_string(level));
    Tally t;
    bool opened = true;
    Globals::reset();
    Globals::currentLevelNumber = level;
    {
        engine::Engine engine;
        engine.log().setEcho(false);
        driver::ServiceOptions services;
        services.content = content;
        services.dataDir = data;
        services.seed = 1;
        services.fresh = true;
        services.recordUrls = true;
        driver::installServices(engine, std::move(services));
        Host host(engine);
        driver::Driver driver(host);
        std::string error;
        if (!driver.openScene("Gameplay", error)) {
            std::fprintf(stderr, "bench_play_alloc: level %d: %s\n", level, error.c_str());
            opened = false;
        }
        host.bot().setEnabled(true);
        long mark = 0, botTotal = 0;
        BotShare open(&mark, &botTotal, false), close(&mark, &botTotal, true);
        engine.addSystem(engine::Engine::Phase::Input, &open, -91); // the bot runs at -90
        engine.addSystem(engine::Engine::Phase::Input, &close, -89);
        for (int i = 0; i < warmupFrames; ++i)
            engine.frame(kDt);
        botTotal = 0;
        {
            testsupport::AllocationCounter counter;
            for (int i = 0; i < countedFrames && GameController::instance; ++i, ++t.frames)
                engine.frame(kDt);
            t.bot = botTotal;
            t.game = counter.count() - botTotal;
        }
        engine.removeSystem(&open);
        engine.removeSystem(&close);
        engine.quit();
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    if (!opened) t.frames = -1;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    fs::path content = driver::findContent();
    int warmup = 240, frames = 600, first = 1, last = 4;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--content") content = argv[++i];
        else if (a == "--levels") {
            if (std::sscanf(argv[++i], "%d-%d", &first, &last) != 2) first = last = std::atoi(argv[i]);
        }
        else if (a == "--warmup") warmup = std::atoi(argv[++i]);
        else if (a == "--frames") frames = std::atoi(argv[++i]);
    }
    driver::registerModuleTypes();
    std::printf("%-6s %8s %14s %12s %14s %12s\n", "level", "frames", "game allocs", "per frame", "bot allocs",
                "per frame");
    bool clean = true;
    for (int level = first; level <= last; ++level) {
        Tally t = playCounted(content, level, warmup, frames);
        if (t.frames <= 0) return 1;
        std::printf("%-6d %8d %14ld %12.2f %14ld %12.2f\n", level, t.frames, t.game, double(t.game) / t.frames,
                    t.bot, double(t.bot) / t.frames);
        clean = clean && t.game == 0;
    }
    std::printf("target: no allocation by the game in play (%s)\n", clean ? "met" : "not met");
    return 0;
}
