// --evaluate: how hard each level is for the bot. Every level is played once per seed, each run from a
// fresh store in which the levels before it count as cleared, with the game's and the bot's random
// numbers started from that seed; one JSON line per run, then one per level with its figures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace driver {
class Driver;
class Host;
} // namespace driver

namespace bot {

class Bot;

struct LevelFigures {
    int level = 0;
    int runs = 0;
    int wins = 0;
    double meanHealth = 0;  // the player's health at the outcome (0 when killed), over every run
    double meanSeconds = 0; // game time to the outcome, over every run
    double winSeconds = 0;  // game time to the outcome, over the won runs (0 without one)
};

// Runs levels first..last with seeds firstSeed..firstSeed+seeds-1; each run's line and each level's
// line go to `print`, failures' reasons to `report`. False when the game quit before the end.
bool evaluate(driver::Driver& driver, driver::Host& host, Bot& bot, int first, int last, int seeds,
              uint64_t firstSeed, const std::string& profile, const std::function<void(const std::string&)>& print,
              const std::function<void(const std::string&)>& report);

} // namespace bot
