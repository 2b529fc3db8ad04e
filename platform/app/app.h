#pragma once
// The application's place in the system: product identity, settings, the data directory, opening
// addresses outside the game, quitting and the device location service.

#include "platform/app/launcher.h"
#include "platform/app/location.h"
#include "platform/app/settings.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Schemes openURL hands to the system; anything else is refused.
inline constexpr std::string_view kOpenableSchemes[] = {"http", "https", "market"};
inline constexpr std::size_t kMaxUrlLength = 4096; // longer addresses are refused

struct Options {
    std::filesystem::path contentDir = "content";      // bundled content (build.json, settings.json)
    std::optional<std::filesystem::path> dataDir;      // --data-dir; otherwise the XDG data home
    std::optional<std::filesystem::path> settingsFile; // --settings: merged last
    bool userSettings = true;                          // merge <data dir>/settings.json
};

// $XDG_DATA_HOME/strikepoint, else $HOME/.local/share/strikepoint, else ./strikepoint-data.
std::filesystem::path defaultDataDirectory();

struct OpenedUrl {
    uint64_t seq = 0; // 1, 2, 3 ...
    std::string url;  // exactly as passed
};

class App {
public:
    using ErrorSink = std::function<void(std::string_view line)>;

    // Reads build.json and the settings layers; problems are kept, never thrown. Without a launcher
    // addresses are only recorded.
    explicit App(Options options = {}, std::unique_ptr<UrlLauncher> launcher = nullptr);

    const std::string& productName() const { return productName_; } // build.json "productName"
    const std::string& identifier() const { return identifier_; }   // build.json "identifier"
    const std::filesystem::path& contentDirectory() const { return options_.contentDir; }
    const std::filesystem::path& dataDirectory() const { return dataDir_; } // created on first use
    bool ensureDataDirectory();                                             // creates it; false if it cannot
    const Settings& settings() const { return settings_; }                  // merged settings
    Settings& settings() { return settings_; }                              // for the driver and tests
    const std::vector<std::string>& problems() const { return settings_.problems(); } // load problems

    // Opens an address in the system browser or store. Refused schemes and launch failures write an
    // error line and answer false; the address itself is never logged (it may carry personal data).
    bool openURL(std::string_view url);
    const std::vector<OpenedUrl>& openedUrls() const { return opened_; } // accepted ones, in order
    std::vector<OpenedUrl> urlsSince(uint64_t seq) const;                // those with a larger seq

    void quit();                                          // asks the game to end (once)
    bool quitRequested() const { return quitRequested_; } // quit() was called
    void setQuitHandler(std::function<void()> handler) { onQuit_ = std::move(handler); }
    void setErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); } // default: stderr

    LocationService& location() { return location_; } // configured from settings "location"

private:
    void error(std::string_view line);

    Options options_;
    std::unique_ptr<UrlLauncher> launcher_;
    Settings settings_;
    std::string productName_;
    std::string identifier_;
    std::filesystem::path dataDir_;
    std::vector<OpenedUrl> opened_;
    uint64_t nextSeq_ = 1;
    bool quitRequested_ = false;
    std::function<void()> onQuit_;
    ErrorSink errorSink_;
    LocationService location_;
};

// Reads settings "location" ({enabled, latitude, longitude, fail, startSeconds}).
LocationConfig locationConfigFrom(const Settings& settings);

} // namespace app
