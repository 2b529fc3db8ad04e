/*
 * Plays missions through the game's own menus and turns each into a result and a JSON line.
 * playLevels seeds the store's progress, then calls playMission once per level; that one advances
 * the host frame by frame while the enabled bot acts, watching the game controller and its
 * interface for an outcome. The waits are bounded in unscaled time, so a paused game cannot hold
 * them for ever. Figures are read before the return to the menu, and the bot is switched off again
 * on each path that enabled it.
 */
#include "apps/sim/campaign.h"

#include <cmath>

#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/sim/bot.h"
#include "core/game_controller.h"
#include "core/game_prefs.h"
#include "core/globals.h"
#include "core/level_controller.h"
#include "core/pref_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "platform/prefs/store.h"
#include "ui/ui_controller.h"

namespace bot {

namespace {

constexpr double kTallySeconds = 60; // from the outcome to the tally's payout or the game-over screen
constexpr double kMenuSeconds = 60;  // from the main menu into the mission, or from its outcome back

bool shown(const engine::Ref<engine::SceneObject>& o) {
    return o && o->activeInHierarchy();
}

// A scene still loading does not count, so callers keep stepping frames until the change is
// finished.
bool inScene(engine::Engine& e, std::string_view name) {
    return e.activeScene() && e.activeScene()->name() == name && !engine::SceneManager::install(e).isLoading();
}

} // namespace

// The reason for a failure is left out of the line; playLevels hands it to report instead. Seconds
// are kept to the millisecond: 12.34567 becomes 12.346.
std::string jsonLine(const MissionResult& r) {
    namespace json = engine::json;
    json::Value v = json::Value::object({});
    v.set("level", json::Value::integer(r.level));
    v.set("outcome", json::Value::string(r.complete ? "complete" : "failed"));
    v.set("seconds", json::Value::number(std::round(r.seconds * 1000) / 1000));
    v.set("kills", json::Value::integer(r.kills));
    v.set("headShots", json::Value::integer(r.headShots));
    v.set("reward", json::Value::integer(r.reward));
    v.set("startDollars", json::Value::integer(r.startDollars));
    v.set("dollars", json::Value::integer(r.dollars));
    v.set("health", json::Value::integer(r.health));
    return json::write(v);
}

// An early return leaves complete false and the figures at 0, with reason telling why. Only the
// boot failure returns before the bot has been enabled.
MissionResult playMission(driver::Driver& driver, driver::Host& host, Bot& bot, int level) {
    MissionResult r;
    r.level = level;
    engine::Engine& e = host.engine();
    std::string error;
    // The mission starts in the main menu; a run that is elsewhere boots into it first.
    if (!inScene(e, "MainMenu") && !driver.openScene("", error)) {
        r.reason = "cannot boot: " + error;
        return r;
    }
    bot.setTargetLevel(level);
    bot.setEnabled(true);

    // Through the menus into the mission, as a player taps.
    const double menuStart = e.time().unscaledTime;
    // Both are needed: the loop below reads the controller at once, and the level number is
    // checked only when the scene has settled.
    while (!(GameController::instance && inScene(e, "Gameplay"))) {
        if (e.time().unscaledTime - menuStart >= kMenuSeconds) {
            r.reason = "the menus did not lead into the mission within " +
                       std::to_string(static_cast<int>(kMenuSeconds)) + " s (" + bot.lastAction() + ")";
            bot.setEnabled(false);
            return r;
        }
        if (!host.advanceFrame()) {
            r.reason = "the game quit";
            bot.setEnabled(false);
            return r;
        }
    }
    // The bot gets here by tapping, so what actually started is checked; otherwise another level's
    // figures would be reported under this number.
    if (Globals::currentLevelNumber != level) {
        r.reason = "the menu started level " + std::to_string(Globals::currentLevelNumber);
        bot.setEnabled(false);
        return r;
    }

    r.startDollars = storeOf(e).getInt(keys::Dollars, 0);
    const double start = e.time().time, startUnscaled = e.time().unscaledTime;
    // Negative means no outcome yet. decidedAt is a duration since the start, while
    // decidedUnscaled is a point in time from which the wait for the outcome screen is measured.
    double decidedAt = -1, decidedUnscaled = 0;
    for (;;) {
        // Looked up afresh on each pass, because the frame advanced at the bottom may have ended
        // the scene.
        GameController* gc = GameController::instance.get();
        UIController* ui = gc ? gc->ui.get() : nullptr;
        if (!gc || !ui) {
            r.reason = "the gameplay scene has no game controller with its interface";
            break;
        }
        const bool decided = gc->missionCompleted() || gc->isGameover;
        // Only the first frame with an outcome sets the time, so the tally's animation does not
        // lengthen the mission.
        if (decided && decidedAt < 0) {
            decidedAt = e.time().time - start;
            decidedUnscaled = e.time().unscaledTime;
        }
        // The outcome alone does not end the loop; its screen must be up too, since the bot has to
        // tap that screen's button afterwards.
        if (gc->isGameover && shown(ui->gameOverParent)) {
            r.reason = gc->playerHP == 0 ? "the player was killed" : "the mission's conditions were not met";
            break;
        }
        if (gc->missionCompleted() && shown(ui->buttonParent)) { // the tally's last step pays out
            r.complete = true;
            r.reward = ui->totalRewardEarned;
            break;
        }
        if (gc->missionCompleted() && shown(ui->hostageLevelCompleteParent)) { // a rescue pays nothing
            r.complete = true;
            break;
        }
        if (gc->missionCompleted() && shown(ui->plantBombCompletedParent)) { // nor does a bomb level cleared
            r.complete = true;
            break;
        }
        // Unscaled time, so a game stuck at time scale 0 still ends.
        if (!decided && e.time().unscaledTime - startUnscaled >= kMissionSeconds) {
            r.reason = "not ended within " + std::to_string(static_cast<int>(kMissionSeconds)) +
                       " s of game time (" + bot.lastAction() + ")";
            // Reports the unscaled wait: a game frozen at time scale 0 from the start gives about
            // 300 seconds here, where game time would give 0.
            decidedAt = e.time().unscaledTime - startUnscaled;
            break;
        }
        // Once there is an outcome the mission limit no longer applies, only this shorter one.
        if (decided && e.time().unscaledTime - decidedUnscaled >= kTallySeconds) {
            r.reason = "the outcome screen did not show";
            break;
        }
        if (!host.advanceFrame()) {
            r.reason = "the game quit";
            break;
        }
    }
    // Without an outcome, as when the game quits midway, the time played so far is used.
    r.seconds = decidedAt >= 0 ? decidedAt : e.time().time - start;
    // The loop can end because the controller is gone; the counts then stay 0.
    if (GameController* gc = GameController::instance.get()) {
        r.headShots = gc->headShots;
        r.health = gc->playerHP;
        if (gc->level) r.kills = gc->level->killedEnemies;
    }
    r.dollars = storeOf(e).getInt(keys::Dollars, 0);

    // Back to the menu through the outcome screen's button, so the next mission starts there.
    const double backStart = e.time().unscaledTime;
    // The bot is still enabled here because it does the tapping. A quit or the time limit ends the
    // wait as well.
    while (!inScene(e, "MainMenu") && e.time().unscaledTime - backStart < kMenuSeconds)
        if (!host.advanceFrame()) break;
    bot.setEnabled(false);
    // Logged only: the mission stays complete, and the next playMission boots into the menu
    // itself.
    if (!inScene(e, "MainMenu") && r.reason.empty() && r.complete)
        host.engine().log().error("strikepoint-sim: level " + std::to_string(level) +
                                  ": the outcome screen did not lead back to the main menu (" + bot.lastAction() + ")");
    return r;
}

bool playLevels(driver::Driver& driver, driver::Host& host, Bot& bot, int first, int last,
                const std::function<void(const std::string&)>& print,
                const std::function<void(const std::string&)>& report) {
    // A run from level A plays as someone who cleared the levels before it, unless the store already
    // holds progress of its own.
    prefs::Store& store = storeOf(host.engine());
    // Starting at level 5 stores 4 cleared levels; starting at 1 stores nothing.
    if (!store.hasKey(keys::LevelsCleared) && first > 1) store.setInt(keys::LevelsCleared, first - 1);
    bool all = true;
    for (int level = first; level <= last; ++level) {
        const MissionResult r = playMission(driver, host, bot, level);
        print(jsonLine(r));
        // A failed mission does not stop the run; the remaining levels are still played.
        if (!r.complete) {
            all = false;
            report("strikepoint-sim: level " + std::to_string(level) + " failed: " + r.reason);
        }
        // Checked after printing, so the last mission's line still goes out. A quit makes the
        // whole run false, even if each mission so far was completed.
        if (host.engine().quitRequested()) return false;
    }
    return all;
}

} // namespace bot
