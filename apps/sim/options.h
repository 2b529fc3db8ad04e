// The simulator's command line, read defensively: every value is checked and a bad one is a clear
// message, never a crash or a silent default.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {

struct Options {
    std::optional<std::filesystem::path> dataDir;  // --data-dir; else the user's data home
    bool fresh = false;                            // --fresh: an empty, in-memory preference store
    std::optional<uint64_t> seed;                  // --seed
    double dt = 1.0 / 60;                          // --dt: seconds per frame, 0 < dt <= 1
    std::optional<std::filesystem::path> settings; // --settings
    std::optional<std::filesystem::path> content;  // --content; else found next to the program
    std::optional<std::string> scene;              // --scene: opened at start
    std::optional<int> level;                      // --level, with --scene or --autoplay
    std::optional<std::filesystem::path> script;   // --script: requests from this file, not stdin
    bool autoplay = false;                         // --autoplay
    std::optional<std::pair<int, int>> levels;     // --levels A-B, with --autoplay or --soak
    std::optional<int> soak;                       // --soak N: the bot plays N missions in one process
    bool evaluate = false;                         // --evaluate: the bot plays each level over several seeds
    std::optional<int> seeds;                      // --seeds N, with --evaluate
    std::string botProfile = "sharp";              // --bot-profile: "sharp" or "human"
    bool quiet = false;                            // --quiet: the log goes only to its file
    bool help = false;                             // --help
};

inline constexpr int kMaxLevel = 999;
inline constexpr int kMaxSoakMissions = 100000;
inline constexpr int kMaxSeeds = 10000;
inline constexpr int kDefaultSeeds = 10;

// nullopt with error set when the line is wrong.
std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error);
std::string usage();

} // namespace sim
