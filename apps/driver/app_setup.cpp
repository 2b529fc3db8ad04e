/*
 * Finds the content and data folders, checks that a requested level exists, and fills an engine
 * with the platform services that this build includes. Each service block is compiled in only when
 * its module is there, so a reduced build runs the same functions with fewer steps. The paths and
 * flags in ServiceOptions flow from installServices into the separate installers. Order matters
 * there: web and ads read their settings from the app object, so the app has to be installed
 * before them. The engine is the shared state that ties the services together.
 */
#include "apps/driver/app_setup.h"

#include <string>
#include <system_error>
#include <vector>

#include "apps/driver/modules.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"

#if SP_HAVE_PREFS
#include "platform/prefs/store.h"
#endif
#if SP_HAVE_APP
#include "platform/app/app_service.h"
#endif
#if SP_HAVE_ANALYTICS
#include "platform/analytics/analytics_service.h"
#endif
#if SP_HAVE_CORE
#include "ui/level_list_builder.h"
#endif
#if SP_HAVE_ADS
#include "platform/ads/ads_service.h"
#endif
#if SP_HAVE_WEB
#include "platform/web/web_service.h"
#endif
#if SP_HAVE_AUDIO
#include "platform/audio/audio_source.h"
#include "platform/audio/backend.h"
#endif
#if SP_HAVE_INPUT
#include "platform/input/raw_input.h"
#endif
#if SP_HAVE_PLATFORM_UI
#include "platform/ui/event_system.h"
#endif
#if SP_HAVE_TOUCH
#include "platform/touch/touch_input.h"
#endif

namespace fs = std::filesystem;

namespace driver {

fs::path findContent() {
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Walks from the program's folder up to the root. A program at /repo/build/bin/app yields
    // /repo/build/bin/content, /repo/build/content, /repo/content and /content, in that order. The
    // parent of the root is the root itself, so without the break the loop would not end. If the
    // link cannot be read, ec skips the walk.
    for (fs::path dir = exe.parent_path(); !ec && !dir.empty(); dir = dir.parent_path()) {
        candidates.push_back(dir / "content");
        if (dir == dir.root_path()) break;
    }
    candidates.push_back(fs::current_path(ec) / "content");
    for (const fs::path& c : candidates)
        if (fs::is_regular_file(c / "build.json", ec)) return c;
    // Reached only when no candidate holds build.json. The nearest existing folder is returned, so
    // that a later check can name a real path in its message.
    for (const fs::path& c : candidates)
        if (fs::is_directory(c, ec)) return c;
    return "content";
}

bool checkContentAndLevel(const fs::path& content, std::optional<int> lastLevelAsked, std::string_view option,
                          std::string& error) {
    std::error_code ec;
    if (!fs::is_regular_file(content / "build.json", ec)) {
        error = "no game content in " + content.string() +
                " (it has no readable build.json); give the content folder with --content DIR";
        return false;
    }
#if SP_HAVE_CORE
    if (lastLevelAsked) {
        // A level the campaign does not have would leave the player, the bot or a test in an empty world.
        std::string why;
        const std::optional<int> length = levels::campaignLength(content, "Gameplay", why);
        // With a campaign of 30 levels, 30 passes and 31 is refused. If the length cannot be
        // determined, the message carries the reason in `why` instead of the range.
        if (!length || *lastLevelAsked > *length) {
            error = std::string(option) + " " + std::to_string(*lastLevelAsked) + ": " +
                    (length ? "the campaign has levels 1 to " + std::to_string(*length) : why);
            return false;
        }
    }
#else
    (void)lastLevelAsked;
    (void)option;
#endif
    return true;
}

fs::path defaultDataDirectory() {
#if SP_HAVE_APP
    return app::defaultDataDirectory();
#else
    return "strikepoint-data";
#endif
}

void openDataDirectory(engine::Log& log, const fs::path& dataDir, std::string_view app) {
    const std::string name(app);
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    // A failure here does not return: opening the log file is still tried, and reports its own
    // failure.
    if (ec) log.error(name + ": cannot create the data directory " + dataDir.string() + ": " + ec.message());
    if (!log.openFile(dataDir / (name + ".log")))
        log.error(name + ": cannot write the log file in " + dataDir.string());
}

app::App* installServices(engine::Engine& e, ServiceOptions o) {
    // Seeding comes before any service is installed, so whatever draws a number during
    // installation already gets the seeded sequence.
    if (o.seed) e.random().seed(*o.seed);
#if SP_HAVE_PREFS
    if (o.fresh)
        e.setService(prefs::Store::openInMemory());
    else
        e.setService(prefs::Store::open(o.dataDir / "prefs.db", [&e](std::string_view line) { e.log().error(line); }));
#endif
    installContent(e, o.content, o.dataDir);
    app::App* application = nullptr;
#if SP_HAVE_APP
    app::Options appOptions;
    appOptions.contentDir = o.content;
    appOptions.dataDir = o.dataDir;
    appOptions.settingsFile = o.settings;
    appOptions.userSettings = !o.fresh;
    auto made = o.recordUrls ? std::make_unique<app::App>(appOptions, std::make_unique<app::RecordingLauncher>())
                             : std::make_unique<app::App>(appOptions);
    // Ownership of the app moves into the installed service. The pointer kept here, and returned
    // at the end, is borrowed and must not be deleted by the caller.
    application = &app::AppService::install(e, std::move(made)).app();
#endif
#if SP_HAVE_WEB && SP_HAVE_APP
    {
        std::vector<std::string> problems;
        web::WebService::install(
            e, web::settingsFromJson(application->settings().find("web"), application->contentDirectory(), problems));
        // Problems in the web settings are logged one by one and do not stop the start.
        for (const std::string& p : problems)
            e.log().error(p);
    }
#endif
#if SP_HAVE_ANALYTICS
    analytics::install(e, o.fresh ? fs::path() : o.dataDir);
#endif
#if SP_HAVE_ADS
#if SP_HAVE_APP
    ads::AdsService::install(e, application->settings().find("ads"));
#else
    ads::AdsService::install(e);
#endif
#endif
#if SP_HAVE_AUDIO
    // The options were taken by value, so the backend can be moved out of them here.
    if (o.audio)
        audio::Audio::install(e, std::move(o.audio));
    else
        audio::Audio::install(e, std::make_unique<audio::NullBackend>());
#endif
#if SP_HAVE_INPUT
    input::RawInput::of(e);
#endif
#if SP_HAVE_PLATFORM_UI
    ui::EventSystem::of(e);
#endif
#if SP_HAVE_TOUCH
    touch::TouchInput::of(e);
#endif
    return application;
}

} // namespace driver
