/*
 * Turns the SP_HAVE_ flags into start-up work and a name list for the modules in the build.
 * registerModuleTypes and linkedModules keep separate lists, so a new module with types to
 * register needs a line in both. installContent sets up one engine: scene manager and content root
 * first, then the asset tables, then navigation, the last two where their modules are linked.
 */
#include "apps/driver/modules.h"

#include "apps/driver/have.h"

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"
#if SP_HAVE_CONTENT
#include "platform/content/content.h"
#endif

#if SP_HAVE_TOUCH
#include "platform/touch/joystick.h"
#endif
#if SP_HAVE_PLATFORM_UI
#include "platform/ui/event_system.h"
#endif
#if SP_HAVE_AUDIO
#include "platform/audio/audio_source.h"
#endif
#if SP_HAVE_RENDER
#include "platform/render/render_world.h"
#endif
#if SP_HAVE_ANIMATION
#include "platform/animation/animator.h"
#endif
#if SP_HAVE_TWEEN
#include "platform/tween/tween.h"
#endif
#if SP_HAVE_PHYSICS
#include "platform/physics/physics_system.h"
#endif
#if SP_HAVE_NAVIGATION
#include "platform/navigation/nav_system.h"
#endif
#if SP_HAVE_KIT
#include "platform/kit/kit.h"
#endif
#if SP_HAVE_GAME_TYPES
#include "core/register_types.h"
#endif

namespace driver {

void registerModuleTypes() {
    // The static's initialiser runs the lambda on the first call and is skipped on later ones, so
    // no type is registered twice however often an app calls this.
    static const bool once = [] {
    // Registration order is update order: the platform's types before the game's.
#if SP_HAVE_RENDER
        render::registerTypes();
#endif
#if SP_HAVE_PLATFORM_UI
        ui::registerTypes();
#endif
#if SP_HAVE_TOUCH
        touch::registerTypes();
#endif
#if SP_HAVE_AUDIO
        audio::registerTypes();
#endif
#if SP_HAVE_ANIMATION
        anim::registerTypes();
#endif
#if SP_HAVE_TWEEN
        tween::registerTypes();
#endif
#if SP_HAVE_PHYSICS
        physics::registerTypes();
#endif
#if SP_HAVE_NAVIGATION
        nav::registerTypes();
#endif
#if SP_HAVE_KIT
        kit::registerTypes();
#endif
#if SP_HAVE_GAME_TYPES
        registerGameTypes();
#endif
        return true;
    }();
    (void)once;
}

std::vector<std::string_view> linkedModules() {
    std::vector<std::string_view> out{"engine"};
// Each flag is 0 or 1 after have.h, so it can serve as a compile-time condition. The names are
// string literals, so the views stay valid after the return. With SP_HAVE_CORE set but
// core/register_types.h absent, the list has "core" without "game".
#define SP_LINKED(flag, name)                                                                                \
    if constexpr (flag) out.push_back(name);
    SP_LINKED(SP_HAVE_PREFS, "prefs")
    SP_LINKED(SP_HAVE_INPUT, "input")
    SP_LINKED(SP_HAVE_TOUCH, "touch")
    SP_LINKED(SP_HAVE_PLATFORM_UI, "ui")
    SP_LINKED(SP_HAVE_RENDER, "render")
    SP_LINKED(SP_HAVE_AUDIO, "audio")
    SP_LINKED(SP_HAVE_ANIMATION, "animation")
    SP_LINKED(SP_HAVE_TWEEN, "tween")
    SP_LINKED(SP_HAVE_PHYSICS, "physics")
    SP_LINKED(SP_HAVE_NAVIGATION, "navigation")
    SP_LINKED(SP_HAVE_KIT, "kit")
    SP_LINKED(SP_HAVE_ANALYTICS, "analytics")
    SP_LINKED(SP_HAVE_ADS, "ads")
    SP_LINKED(SP_HAVE_APP, "app")
    SP_LINKED(SP_HAVE_CORE, "core")
    SP_LINKED(SP_HAVE_GAME_TYPES, "game")
#undef SP_LINKED
    return out;
}

} // namespace driver

namespace driver {

void installContent(engine::Engine& e, const std::filesystem::path& content, const std::filesystem::path& cacheDir) {
    engine::SceneManager::install(e).setContentRoot(content); // a missing build list is logged; boot says so
#if SP_HAVE_CONTENT
    std::vector<std::string> errors; // loadAssets also writes each one to the log
    content::loadAssets(e, content, errors);
#endif
#if SP_HAVE_NAVIGATION
    // Navmesh files get their own folder under the cache directory; without navigation the
    // parameter goes unused.
    nav::install(e, cacheDir / "navmesh");
#else
    (void)cacheDir;
#endif
}

} // namespace driver
