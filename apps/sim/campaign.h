// The --autoplay run: the bot plays levels one after another and each mission ends in one JSON line.
#pragma once

#include <functional>
#include <string>

namespace driver {
class Driver;
class Host;
} // namespace driver

namespace bot {

class Bot;

inline constexpr double kMissionSeconds = 300; // of game time; a mission still on after this failed

// One mission's line: level, outcome ("complete" or "failed"), seconds of game time until the outcome,
// kills, headShots (the game controller's count), reward (paid by the tally), startDollars (the balance
// as the mission began, after the menu's start cash and purchases), dollars (after) and health (the
// player's at the outcome).
struct MissionResult {
    int level = 0;
    bool complete = false;
    double seconds = 0;
    int kills = 0;
    int headShots = 0;
    int reward = 0;
    int startDollars = 0;
    int dollars = 0;
    int health = 0;     // the player's health at the outcome
    std::string reason; // why it failed
};
std::string jsonLine(const MissionResult& r);

// From the main menu (booting into it when the game is elsewhere) the bot taps its way into that level,
// plays it until the tally has paid or the game-over screen shows, and taps back to the menu; the
// figures are read off the game at the outcome.
MissionResult playMission(driver::Driver& driver, driver::Host& host, Bot& bot, int level);

// Levels first..last in order, from a store in which the levels before `first` count as cleared
// unless it already holds progress; each line goes to `print`, each failure's reason to `report`. True
// when every mission was completed.
bool playLevels(driver::Driver& driver, driver::Host& host, Bot& bot, int first, int last,
                const std::function<void(const std::string&)>& print,
                const std::function<void(const std::string&)>& report);

} // namespace bot
