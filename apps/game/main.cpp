// strikepoint: the game on a computer — an SDL2 window with OpenGL 3.3, the mouse, keyboard, touch and
// gamepad mapped onto the touch kit, SDL audio, and the driver on a loopback port when asked.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/driver/have.h"
#include "apps/driver/modules.h"
#include "apps/game/backend.h"
#include "apps/game/client.h"
#include "apps/game/font.h"
#include "apps/game/input_map.h"
#include "apps/game/options.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_manager.h"

#if SP_HAVE_PREFS
#include "platform/prefs/store.h"
#endif
#if SP_HAVE_CORE
#include "core/globals.h"
#endif
#if SP_HAVE_APP
#include "platform/app/app_service.h"
#endif
#if SP_HAVE_ANALYTICS
#include "platform/analytics/analytics_service.h"
#endif
#if SP_HAVE_ADS
#include "platform/ads/ads_service.h"
#endif
#if SP_HAVE_AUDIO
#include "platform/audio/audio_source.h"
#include "platform/audio/backend.h"
#endif
#include "platform/input/raw_input.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/event_system.h"

namespace fs = std::filesystem;

#if defined(SP_SANITIZE) && SP_SANITIZE
// Mesa, X11 and D-Bus keep memory until the process ends, some of it in drivers already unloaded (so it
// cannot be suppressed by name). Leak checks of our own code run in the unit tests, which keep the
// drivers loaded and suppress only those libraries.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
#endif

namespace {

// The repository's content/ next to the program (build trees sit inside it), else the working
// directory's; a folder holding build.json wins.
fs::path findContent() {
    std::vector<fs::path> candidates;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    for (fs::path dir = exe.parent_path(); !ec && !dir.empty(); dir = dir.parent_path()) {
        candidates.push_back(dir / "content");
        if (dir == dir.root_path()) break;
    }
    candidates.push_back(fs::current_path(ec) / "content");
    for (const fs::path& c : candidates)
        if (fs::is_regular_file(c / "build.json", ec)) return c;
    return "content";
}

fs::path defaultDataDirectory() {
#if SP_HAVE_APP
    return app::defaultDataDirectory();
#else
    return "strikepoint-data";
#endif
}

struct Settings {
    std::string font;
    const engine::json::Value* buttons = nullptr;
};

Settings installServices(engine::Engine& e, game::Backend& backend, const game::Options& o, const fs::path& dataDir,
                         const fs::path& content) {
    Settings out;
    if (o.seed) e.random().seed(*o.seed);
#if SP_HAVE_PREFS
    if (o.fresh) e.setService(prefs::Store::openInMemory());
    else e.setService(prefs::Store::open(dataDir / "prefs.db", [&e](std::string_view line) { e.log().error(line); }));
#endif
    driver::installContent(e, content, dataDir);
#if SP_HAVE_APP
    app::Options appOptions;
    appOptions.contentDir = content;
    appOptions.dataDir = dataDir;
    appOptions.settingsFile = o.settings;
    appOptions.userSettings = !o.fresh;
    auto& application = app::AppService::install(e, std::make_unique<app::App>(appOptions)).app();
    out.font = application.settings().getString("client.font");
    out.buttons = application.settings().find("client.buttons");
#endif
#if SP_HAVE_ANALYTICS
    analytics::install(e, o.fresh ? fs::path() : dataDir);
#endif
#if SP_HAVE_ADS
#if SP_HAVE_APP
    ads::AdsService::install(e, application.settings().find("ads"));
#else
    ads::AdsService::install(e);
#endif
#endif
#if SP_HAVE_AUDIO
    std::string audioError;
    std::unique_ptr<audio::Backend> speakers = backend.openAudio(audioError);
    if (speakers) {
        audio::Audio::install(e, std::move(speakers));
    } else {
        e.log().error("strikepoint: no audio output (" + audioError + "); playing silently");
        audio::Audio::install(e, std::make_unique<audio::NullBackend>());
    }
#else
    (void)backend;
#endif
    input::RawInput::of(e);
    ui::EventSystem::of(e);
    touch::TouchInput::of(e);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN); // a driver client that vanished shows up as a failed send
    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    std::optional<game::Options> parsed = game::parseOptions(args, error);
    if (!parsed) {
        std::fprintf(stderr, "strikepoint: %s\n%s", error.c_str(), game::usage().c_str());
        return 2;
    }
    const game::Options& options = *parsed;
    if (options.help) {
        std::fputs(game::usage().c_str(), stdout);
        return 0;
    }
#if SP_HAVE_CORE
    Globals::reset();
#endif
    driver::registerModuleTypes();

    std::unique_ptr<game::Backend> backend = game::makeSdlBackend();
    game::WindowConfig window;
    window.width = options.width;
    window.height = options.height;
    if (!backend->open(window, error)) {
        std::fprintf(stderr, "strikepoint: cannot open a window: %s\n", error.c_str());
        return 1;
    }

    int status = 0;
    {
        engine::Engine engine;
        engine::Log& log = engine.log();
        log.setEcho(!options.quiet);
        const fs::path dataDir = options.dataDir.value_or(defaultDataDirectory());
        const fs::path content = options.content.value_or(findContent());
        std::error_code ec;
        fs::create_directories(dataDir, ec);
        if (!log.openFile(dataDir / "strikepoint.log"))
            log.error("strikepoint: cannot write the log file in " + dataDir.string());
        log.info("strikepoint: " + backend->describe() + "; content " + content.string() + ", data " + dataDir.string());
        const Settings settings = installServices(engine, *backend, options, dataDir, content);
        std::vector<std::string> problems;
        game::ButtonMap buttons = game::buttonMapFrom(settings.buttons, problems);
        for (const std::string& p : problems)
            log.error("strikepoint: settings: " + p);
        {
            game::Client client(*backend, engine, options, std::move(buttons));
            if (!client.init(game::findFont(content, settings.font), error)) {
                log.error("strikepoint: renderer: " + error);
                return 1;
            }
#if SP_HAVE_CORE
            if (options.level) Globals::currentLevelNumber = *options.level;
#endif
            status = client.run();
        }
        if (!engine.quitRequested()) engine.quit();
#if SP_HAVE_PREFS
        if (auto* store = engine.service<prefs::Store>()) store->save();
#endif
    }
    return status;
}
