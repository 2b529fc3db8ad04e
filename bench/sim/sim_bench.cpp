// The game headless with the bot, level by level, as strikepoint-sim --autoplay plays it: game seconds per
// wall second of each mission, its staged load included. Repetitions go round the levels in turn, so a
// slow spell of a shared machine falls on every level alike; the median of each level is the figure.
// Target: at least 500 game seconds per wall second on every level.
//
// First it times the gameplay scene's load with 15 level objects (the campaign's, then copies of them in a
// copy of the content), with an empty navmesh cache and with the cache, then the campaign's own scene.
//
//   bench_sim [--reps N] [--levels A-B] [--content DIR] [--seed N] [--scene-levels N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "apps/driver/app_setup.h"
#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/driver/modules.h"
#include "apps/sim/bot.h"
#include "apps/sim/bot_host.h"
#include "apps/sim/campaign.h"
#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#include "platform/prefs/store.h"
#include "ui/level_list_builder.h"

namespace fs = std::filesystem;

namespace {

// The fixed-step host, with the wall time of the frames that carry a staged scene load added up: every
// frame that starts with a load in progress, and the one after it (where the new scene's components start).
class BenchHost final : public bot::FixedStepHost {
public:
    using FixedStepHost::FixedStepHost;
    bool advanceFrame() override {
        engine::Engine& e = engine();
        const bool loading = engine::SceneManager::install(e).isLoading();
        if (!loading && !afterLoad_) return FixedStepHost::advanceFrame();
        const auto t0 = std::chrono::steady_clock::now();
        const bool running = FixedStepHost::advanceFrame();
        loadSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (loading && !engine::SceneManager::install(e).isLoading()) ++loads_;
        afterLoad_ = loading;
        return running;
    }
    double loadSeconds() const { return loadSeconds_; }
    int loads() const { return loads_; }

private:
    double loadSeconds_ = 0;
    int loads_ = 0;
    bool afterLoad_ = false;
};

// The gameplay scene's staged load through the driver, its frames included: milliseconds, < 0 on failure.
double timedGameplayLoad(driver::Driver& driver) {
    std::string error;
    const auto t0 = std::chrono::steady_clock::now();
    if (!driver.openScene("Gameplay", error)) {
        std::fprintf(stderr, "bench_sim: %s\n", error.c_str());
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e3;
}

// A copy of the content whose gameplay scene holds at least `levels` level objects: the campaign's own,
// then copies of its levels in turn (inactive, under new names). Empty path on failure.
fs::path contentWithLevels(const fs::path& content, const fs::path& where, std::size_t levels) {
    std::error_code ec;
    fs::remove_all(where, ec);
    fs::copy(content, where, fs::copy_options::recursive, ec);
    if (ec) return {};
    const fs::path scene = where / "scenes" / "Gameplay.json";
    auto text = engine::json::readFile(scene);
    if (!text) return {};
    engine::json::ParseResult doc = engine::json::parse(*text, scene.string());
    if (!doc || !doc.value->isArray()) return {};
    std::vector<engine::json::Value> roots = doc.value->items();
    for (engine::json::Value& root : roots) {
        const engine::json::Value* name = root.find("name");
        engine::json::Value* children = root.find("children");
        if (!name || name->asString() != "Levels" || !children || children->size() == 0) continue;
        const std::vector<engine::json::Value> own = children->items();
        for (std::size_t i = 0; children->size() < levels; ++i) {
            engine::json::Value copy = own[i % own.size()];
            copy.set("name", engine::json::Value::string("Level" + std::to_string(children->size() + 1)));
            children->push(std::move(copy));
        }
        std::ofstream(scene) << engine::json::write(engine::json::Value::array(std::move(roots)), true);
        return where;
    }
    return {};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    int reps = 5, first = 1, last = 0; // 0: the campaign's last level
    uint64_t seed = 1;
    std::size_t sceneLevels = 15; // level objects in the gameplay scene of the first load figures
    fs::path content = driver::findContent();
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--reps") reps = std::max(1, std::atoi(value().c_str()));
        else if (a == "--levels") {
            std::string v = value();
            if (std::sscanf(v.c_str(), "%d-%d", &first, &last) != 2) first = last = std::atoi(v.c_str());
        } else if (a == "--content") content = value();
        else if (a == "--scene-levels") sceneLevels = std::size_t(std::max(1, std::atoi(value().c_str())));
        else if (a == "--seed") seed = std::strtoull(value().c_str(), nullptr, 10);
        // Anything else (run-benches passes --benchmark_min_time) is not ours.
    }
    if (last == 0) {
        std::string why;
        const std::optional<int> length = levels::campaignLength(content, "Gameplay", why);
        if (!length) {
            std::fprintf(stderr, "bench_sim: %s\n", why.c_str());
            return 1;
        }
        last = *length;
    }
    fs::path data = fs::temp_directory_path() / ("sp-bench-sim-" + std::to_string(::getpid()));
    Globals::reset();
    driver::registerModuleTypes();
    // The gameplay scene with 15 level objects (the campaign's, then copies), in a fresh process-like
    // engine: first with an empty navmesh cache (one bake, the level switched on), then from the cache.
    {
        const fs::path big = contentWithLevels(content, data.string() + "-content", sceneLevels);
        if (big.empty()) {
            std::fprintf(stderr, "bench_sim: cannot make the 15-level content copy\n");
            return 1;
        }
        const fs::path bigData = data.string() + "-levels15";
        engine::Engine engine;
        engine.log().setEcho(false);
        driver::openDataDirectory(engine.log(), bigData, "bench_sim");
        bot::installFreshServices(engine, big, bigData, seed);
        BenchHost host(engine, "bench_sim");
        driver::Driver driver(host);
        Globals::currentLevelNumber = first;
        for (const char* what : {"baked   ", "restored"}) {
            const double ms = timedGameplayLoad(driver);
            if (ms < 0) return 1;
            std::printf("gameplay load, %zu level objects, navmesh %s %8.1f ms (target: <= 200 ms baked, <= 30 ms "
                        "restored)\n", sceneLevels, what, ms);
        }
        engine.quit();
        std::error_code ec;
        fs::remove_all(big, ec);
        fs::remove_all(bigData, ec);
        Globals::reset();
    }
    std::map<int, std::vector<double>> speed; // game seconds per wall second, by level
    std::map<int, std::vector<double>> frameUs;
    std::map<int, std::vector<double>> loadMs; // wall ms of a mission's load frames, per load
    bool allComplete = true;
    {
        engine::Engine engine;
        engine.log().setEcho(false);
        driver::openDataDirectory(engine.log(), data, "bench_sim");
        bot::installFreshServices(engine, content, data, seed);
        BenchHost host(engine, "bench_sim");
        driver::Driver driver(host);
        // Played from level A, the levels before it count as cleared (as strikepoint-sim --autoplay does).
        if (first > 1) storeOf(engine).setInt(keys::LevelsCleared, first - 1);
        // The gameplay scene's load, first with an empty navmesh cache (one bake: the level switched on),
        // then restored from the cache; each is the staged load through the driver, frames included.
        {
            Globals::currentLevelNumber = first;
            for (const char* what : {"gameplay load, campaign's scene, navmesh baked   ", "gameplay load, campaign's scene, navmesh restored"}) {
                const double ms = timedGameplayLoad(driver);
                if (ms < 0) return 1;
                std::printf("%s %8.1f ms (target: <= 200 ms baked, <= 30 ms restored)\n", what, ms);
            }
            std::printf("\n");
        }
        std::printf("%-6s %-4s %10s %10s %10s %12s\n", "level", "rep", "game s", "wall s", "game/wall",
                    "us/frame");
        // One unmeasured round first: it bakes the navmeshes into the cache and warms everything up.
        for (int rep = 0; rep <= reps; ++rep) {
            for (int level = first; level <= last; ++level) {
                const uint64_t frames0 = engine.time().frameCount;
                const double load0 = host.loadSeconds();
                const int loads0 = host.loads();
                const auto t0 = std::chrono::steady_clock::now();
                const bot::MissionResult r = bot::playMission(driver, host, host.bot(), level);
                const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
                const double frames = double(engine.time().frameCount - frames0);
                const double game = frames * BenchHost::kDt;
                allComplete = allComplete && r.complete;
                if (rep == 0) continue;
                speed[level].push_back(game / wall);
                frameUs[level].push_back(wall / frames * 1e6);
                const int loads = host.loads() - loads0;
                if (loads > 0) loadMs[level].push_back((host.loadSeconds() - load0) * 1e3 / loads);
                std::printf("%-6d %-4d %10.2f %10.4f %10.0f %12.1f%s\n", level, rep, game, wall, game / wall,
                            wall / frames * 1e6, r.complete ? "" : "  (failed)");
            }
        }
        engine.quit();
    }
    std::printf("\n%-6s %16s %14s %12s   (median of %d; target >= 500x)\n", "level", "game s / wall s",
                "us per frame", "ms per load", reps);
    for (const auto& [level, v] : speed)
        std::printf("%-6d %16.0f %14.1f %12.2f\n", level, median(v), median(frameUs[level]), median(loadMs[level]));
    std::error_code ec;
    fs::remove_all(data, ec);
    return allComplete ? 0 : 1;
}
