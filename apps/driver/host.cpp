/*
 * Supplies the default behaviour of Host for an app that has no key map, picture or bot of its
 * own. Scene loads go through the engine's SceneManager service: a helper checks that the service
 * and its build list exist before a load is started, and reports trouble through the error string.
 * Screenshot and autoplay refuse with a reason, while raw keys are declined with a plain false.
 */
#include "apps/driver/host.h"
#include "apps/driver/have.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"
#if SP_HAVE_PLATFORM_UI
#include "platform/ui/text_focus.h"
#endif

#ifndef SP_BUILD_TYPE
#define SP_BUILD_TYPE "unknown"
#endif

namespace driver {

namespace {

// Both load paths come through here first, so a returned manager has at least one scene and build
// index 0 is valid for startBoot. On nullptr, error is set.
engine::SceneManager* managerOf(engine::Engine& e, std::string& error) {
    auto* m = e.service<engine::SceneManager>();
    if (!m) {
        error = "no scene manager is installed";
        return nullptr;
    }
    if (m->buildScenes().empty()) {
        error = "the build list is empty (no readable build.json in " + m->contentRoot().string() + ")";
        return nullptr;
    }
    return m;
}

std::string listOf(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

std::string Host::build() const {
    std::string out = SP_BUILD_TYPE;
#if defined(__clang__)
    out += " clang " __clang_version__;
#elif defined(__GNUC__)
    out += " gcc " __VERSION__;
#endif
#if defined(SP_SANITIZE)
    out += " asan+ubsan";
#endif
    return out;
}

engine::AsyncOperation* Host::startBoot(std::string& error) {
    engine::SceneManager* m = managerOf(engine(), error);
    return m ? &m->loadSceneAsync(0) : nullptr;
}

engine::AsyncOperation* Host::startLoad(std::string_view scene, std::string& error) {
    engine::SceneManager* m = managerOf(engine(), error);
    if (!m) return nullptr;
    // A negative index means the name is not in the list; the message then prints the names that
    // are.
    if (m->buildIndexOf(scene) < 0) {
        error = "no scene '" + std::string(scene) + "' in the build list (" + listOf(m->buildScenes()) + ")";
        return nullptr;
    }
    return &m->loadSceneAsync(scene);
}

bool Host::screenshot(const std::filesystem::path&, std::string& error) {
    error = std::string(appName()) + " draws nothing: screenshot is for the desktop client";
    return false;
}

bool Host::key(input::Key, bool) {
    return false;
}

bool Host::typeText(std::string_view text) {
#if SP_HAVE_PLATFORM_UI
    return ui::TextFocus::of(engine()).type(text);
#else
    (void)text;
    return false;
#endif
}

bool Host::setAutoplay(bool, std::string& error) {
    error = "not available in " + std::string(appName()) + " (the simulator has the bot)";
    return false;
}

} // namespace driver
