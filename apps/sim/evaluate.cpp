#include "apps/sim/evaluate.h"

#include <cmath>

#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/sim/bot.h"
#include "apps/sim/campaign.h"
#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/random.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/prefs/store.h"

namespace bot {

namespace {

namespace json = engine::json;

constexpr double kBootSeconds = 60; // from the boot scene to the main menu

bool inMainMenu(engine::Engine& e) {
    return e.activeScene() && e.activeScene()->name() == "MainMenu" && !engine::SceneManager::install(e).isLoading();
}

json::Value rounded(double v) {
    return json::Value::number(std::round(v * 1000) / 1000);
}

} // namespace

bool evaluate(driver::Driver& driver, driver::Host& host, Bot& bot, int first, int last, int seeds,
              uint64_t firstSeed, const std::string& profile, const std::function<void(const std::string&)>& print,
              const std::function<void(const std::string&)>& report) {
    engine::Engine& e = host.engine();
    for (int level = first; level <= last; ++level) {
        LevelFigures f;
        f.level = level;
        for (int i = 0; i < seeds; ++i) {
            const uint64_t seed = firstSeed + static_cast<uint64_t>(i);
            // A player who has just cleared the levels before this one, with nothing else: the same start
            // for every run, whatever ran before it in this process.
            prefs::Store& store = storeOf(e);
            store.deleteAll();
            if (level > 1) store.setInt(keys::LevelsCleared, level - 1);
            Globals::reset();
            e.random().seed(seed);
            bot.reseed(seed);
            std::string error;
            if (!driver.openScene("", error)) { // boots into the main menu afresh
                report("strikepoint-sim: evaluate: cannot boot: " + error);
                return false;
            }
            const double bootStart = e.time().unscaledTime;
            while (!inMainMenu(e) && e.time().unscaledTime - bootStart < kBootSeconds)
                if (!host.advanceFrame()) return false;
            const MissionResult r = playMission(driver, host, bot, level);
            json::Value run = json::Value::object({});
            run.set("profile", json::Value::string(profile));
            run.set("level", json::Value::integer(level));
            run.set("seed", json::Value::integer(static_cast<int64_t>(seed)));
            run.set("outcome", json::Value::string(r.complete ? "complete" : "failed"));
            run.set("seconds", rounded(r.seconds));
            run.set("health", json::Value::integer(r.health));
            run.set("kills", json::Value::integer(r.kills));
            run.set("reward", json::Value::integer(r.reward));
            print(json::write(run));
            if (!r.complete)
                report("strikepoint-sim: evaluate: level " + std::to_string(level) + " seed " + std::to_string(seed) +
                       " failed: " + r.reason);
            ++f.runs;
            f.meanHealth += r.health;
            f.meanSeconds += r.seconds;
            if (r.complete) {
                ++f.wins;
                f.winSeconds += r.seconds;
            }
            if (e.quitRequested()) return false;
        }
        if (f.wins > 0) f.winSeconds /= f.wins;
        if (f.runs > 0) {
            f.meanHealth /= f.runs;
            f.meanSeconds /= f.runs;
        }
        json::Value line = json::Value::object({});
        line.set("profile", json::Value::string(profile));
        line.set("level", json::Value::integer(level));
        line.set("runs", json::Value::integer(f.runs));
        line.set("wins", json::Value::integer(f.wins));
        line.set("successRate", rounded(f.runs ? static_cast<double>(f.wins) / f.runs : 0));
        line.set("meanHealth", rounded(f.meanHealth));
        line.set("meanSeconds", rounded(f.meanSeconds));
        line.set("meanWinSeconds", rounded(f.winSeconds));
        print(json::write(line));
    }
    return true;
}

} // namespace bot
