// What both apps do at start, before their own loop: find the content and data folders and install the
// platform services the game reaches through its engine.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "apps/driver/have.h"
#if SP_HAVE_AUDIO
#include "platform/audio/backend.h"
#endif

namespace engine {
class Engine;
class Log;
}
namespace app {
class App;
}

namespace driver {

// The repository's content/ next to the program (build trees sit inside the repository), else the
// working directory's; a folder holding build.json wins over one that does not.
std::filesystem::path findContent();

// What the command line asks to play is there: a content folder with a build list and, when a level is
// asked for, that level in the campaign of the "Gameplay" scene. False with the reason, in the words of
// the option, for the app to print before it opens anything.
bool checkContentAndLevel(const std::filesystem::path& content, std::optional<int> lastLevelAsked,
                          std::string_view option, std::string& error);

// The user's data home for the game (preferences, logs, navmesh cache).
std::filesystem::path defaultDataDirectory();

// Creates the data directory and sends the log to <app>.log there; what fails is logged, and the game goes
// on (the log stays on standard error).
void openDataDirectory(engine::Log& log, const std::filesystem::path& dataDir, std::string_view app);

struct ServiceOptions {
    std::filesystem::path content;                // the content folder
    std::filesystem::path dataDir;                // preferences, analytics and the navmesh cache live here
    std::optional<std::filesystem::path> settings; // --settings: overrides the content's settings
    std::optional<uint64_t> seed;                  // --seed for the engine's random source
    bool fresh = false;                            // an empty in-memory store, no user settings, no analytics file
    bool recordUrls = false;                       // opened addresses are recorded, not handed to the desktop
#if SP_HAVE_AUDIO
    std::unique_ptr<audio::Backend> audio;         // the speakers; none = the silent backend that records plays
#endif
};

// Installs the preference store, the content (scene list, asset tables, navmesh bake), the app's identity
// and settings, analytics, adverts, audio, raw input, the UI event system and the touch list. The app,
// for the caller's own settings; null in a build without it.
app::App* installServices(engine::Engine& e, ServiceOptions options);

} // namespace driver
