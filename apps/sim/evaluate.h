// --evaluate: how hard each level is for the bot. Every level is played once per seed, each run in a
// process of its own (this program again, with --fresh --autoplay --level N --seed S), so a run starts
// from a fresh store in which the levels before it count as cleared and nothing of an earlier run
// carries over: a run's figures are those of that autoplay command. One JSON line per run, then one per
// level with its figures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bot {

struct EvaluateRequest {
    std::filesystem::path program; // the simulator to run for each mission
    std::vector<std::string> args; // passed to every run before its own (content, data, frame, ...)
    int first = 1, last = 1;       // levels
    int seeds = 10;
    uint64_t firstSeed = 1;
    std::string profile = "sharp";
};

struct LevelFigures {
    int level = 0;
    int runs = 0;
    int wins = 0;
    double meanHealth = 0;  // the player's health at the outcome (0 when killed), over every run
    double meanSeconds = 0; // game time to the outcome, over every run
    double winSeconds = 0;  // game time to the outcome, over the won runs (0 without one)
};

// Each run's line and each level's line go to `print`, a run that could not be played to `report`.
// False when a run could not be started or gave no result.
bool evaluate(const EvaluateRequest& request, const std::function<void(const std::string&)>& print,
              const std::function<void(const std::string&)>& report);

} // namespace bot
