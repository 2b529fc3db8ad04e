// strikepoint: the game on a computer — an SDL2 window with OpenGL 3.3, the mouse, keyboard, touch and
// gamepad mapped onto the touch kit, SDL audio, and the driver on a loopback port when asked.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/driver/app_setup.h"
#include "apps/driver/have.h"
#include "apps/driver/modules.h"
#include "apps/game/backend.h"
#include "apps/game/audio_mix.h"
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
#if SP_HAVE_AUDIO
#include "platform/audio/audio_source.h"
#include "platform/audio/backend.h"
#endif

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

struct Settings {
    std::string font;
    const engine::json::Value* buttons = nullptr;
};

Settings installServices(engine::Engine& e, game::Backend& backend, const game::Options& o, const fs::path& dataDir,
                         const fs::path& content, const std::shared_ptr<game::AudioMix>& mix,
                         game::MixingBackend** mixerOut) {
    driver::ServiceOptions services;
    services.content = content;
    services.dataDir = dataDir;
    services.settings = o.settings;
    services.seed = o.seed;
    services.fresh = o.fresh;
#if SP_HAVE_AUDIO
    std::string audioError;
    bool silent = false;
    std::unique_ptr<audio::Backend> speakers = backend.openAudio(audioError, silent);
    if (!speakers) e.log().error("strikepoint: no audio output (" + audioError + "); playing silently");
    else if (silent) e.log().info("strikepoint: no sound device found; the game runs silent");
    if (speakers) {
        // The player's volumes and the captions sit between the game and the speakers.
        auto mixer = std::make_unique<game::MixingBackend>(std::move(speakers), mix);
        *mixerOut = mixer.get();
        services.audio = std::move(mixer);
    }
#else
    (void)backend;
    (void)mix;
    (void)mixerOut;
#endif
    Settings out;
#if SP_HAVE_APP
    if (app::App* application = driver::installServices(e, std::move(services))) {
        out.font = application->settings().getString("client.font");
        out.buttons = application->settings().find("client.buttons");
    }
#else
    driver::installServices(e, std::move(services));
#endif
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

    {
        const fs::path content = options.content.value_or(driver::findContent());
        const bool gameplay = options.scene && *options.scene == "Gameplay";
        if (!driver::checkContentAndLevel(content, gameplay ? options.level : std::nullopt, "--level", error)) {
            std::fprintf(stderr, "strikepoint: %s\n", error.c_str());
            return 2;
        }
    }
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
        log.setEcho(!options.quiet); // fatal errors reach the terminal through log.fatal
        const fs::path dataDir = options.dataDir.value_or(driver::defaultDataDirectory());
        const fs::path content = options.content.value_or(driver::findContent());
        driver::openDataDirectory(log, dataDir, "strikepoint");
        log.info("strikepoint: " + backend->describe() + "; content " + content.string() + ", data " + dataDir.string());
        auto mix = std::make_shared<game::AudioMix>();
        game::MixingBackend* mixer = nullptr;
        const Settings settings = installServices(engine, *backend, options, dataDir, content, mix, &mixer);
        std::vector<std::string> problems;
        game::ButtonMap buttons = game::buttonMapFrom(settings.buttons, problems);
        for (const std::string& p : problems)
            log.error("strikepoint: settings: " + p);
        {
            game::Options clientOptions = options;
            if (!clientOptions.screenshotDir) clientOptions.screenshotDir = dataDir / "screenshots";
            game::Client client(*backend, engine, clientOptions, std::move(buttons));
            if (mixer) client.setAudioMix(mix, mixer);
            if (!client.init(game::findFont(content, settings.font), error)) {
                log.fatal("strikepoint: renderer: " + error);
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
