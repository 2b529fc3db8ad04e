// The client's command line; shared flags read exactly as the simulator reads them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

struct Options {
    std::optional<std::filesystem::path> dataDir;    // --data-dir; else the user's data home
    bool fresh = false;                              // --fresh: an empty, in-memory preference store
    std::optional<uint64_t> seed;                    // --seed
    std::optional<std::filesystem::path> settings;   // --settings
    std::optional<std::filesystem::path> content;    // --content; else found next to the program
    std::optional<std::string> scene;                // --scene: opened at start instead of the boot scene
    std::optional<int> level;                        // --level, with --scene
    std::optional<std::filesystem::path> screenshot; // --screenshot FILE, with --frames
    std::optional<long long> frames;                 // --frames N: quit after N frames (screenshot first)
    std::optional<int> driverPort;                   // --driver-port N on 127.0.0.1
    std::optional<std::string> driverToken;          // --driver-token: else a random one, printed at start
    std::optional<std::filesystem::path> screenshotDir; // --screenshot-dir: where the driver's `screenshot`
                                                        // writes (else DATA/screenshots)
    int width = 1280;                                // --width: window pixels
    int height = 720;                                // --height
    bool sizeGiven = false;                          // --width or --height: the player's window options wait
    double fpsCap = 60;                              // --fps-cap: frames per second, 0 = uncapped
    bool fpsCapGiven = false;                        // --fps-cap was given: it wins over the player's option
    std::optional<double> fixedDt;                   // --dt: every frame advances this much game time
    bool quiet = false;                              // --quiet: the log goes only to its file
    bool autoplay = false;                           // --autoplay: the bot plays (demos, screenshots of play)
    bool touchLayout = false;                        // --layout touch: start in the touch layout (F2 switches)
    bool lowQuality = false;                         // --quality low: flat colours, no sky, fog or shadows
    bool help = false;                               // --help
};

// nullopt with error set when the line is wrong.
std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error);
std::string usage();

} // namespace game
