#include "ui/loading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/scene_object.h"
#include "services/ads_manager.h"

namespace {
constexpr const char* kAdvertScene = "Gameplay";
constexpr float kReady = 0.9f; // the engine holds a finished load at exactly this
} // namespace

namespace loading {
std::string percentText(float progress) {
    // The product is taken in float as the progress is; the rounding in double so 12.345 stays 12.35.
    double v = std::round(static_cast<double>(progress * 100.0f) * 100.0) / 100.0;
    if (v == 0) v = 0; // no "-0"
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    std::string out(buf, r.ptr);
    out += " %";
    return out;
}
} // namespace loading

void Loading::start() {
    engine::Scene* active = engine().activeScene();
    if (active && active->buildIndex() == 0) LoadScene(firstScene);
}

void Loading::LoadScene(std::string SceneName) {
    ShowAds = SceneName == kAdvertScene;
    asynchOperation = &engine::SceneManager::install(engine()).loadSceneAsync(SceneName);
    asynchOperation->allowSceneActivation = false;
}

void Loading::LoadScene(int SceneIndex) {
    auto& manager = engine::SceneManager::install(engine());
    const auto& scenes = manager.buildScenes();
    ShowAds = SceneIndex >= 0 && static_cast<std::size_t>(SceneIndex) < scenes.size() &&
              scenes[static_cast<std::size_t>(SceneIndex)] == kAdvertScene;
    asynchOperation = &manager.loadSceneAsync(SceneIndex);
    asynchOperation->allowSceneActivation = false;
}

void Loading::update() {
    if (!asynchOperation) return;
    float p = asynchOperation->progress;
    if (LoadingFiller) LoadingFiller->fillAmount = p;
    if (p > 0.5f && ShowAds) {
        if (AdsManager::Instance) AdsManager::Instance->OnLoading();
        ShowAds = false;
    }
    if (p == kReady) asynchOperation->allowSceneActivation = true;
    if (LoadingPercentage) LoadingPercentage->text = loading::percentText(p);
}

void registerLoading() {
    engine::registerType<Loading>("Loading")
        .field("LoadingPercentage", &Loading::LoadingPercentage)
        .field("LoadingFiller", &Loading::LoadingFiller)
        .field("ShowAds", &Loading::ShowAds)
        .field("firstScene", &Loading::firstScene)
        // Operations are keyed by name and arity, so both overloads share one entry that picks by the
        // argument's kind: a string is a scene name, a whole number a build index.
        .op("LoadScene", [](Loading& self, engine::json::Value scene) {
            if (scene.isString())
                self.LoadScene(scene.asString());
            else if (scene.isInteger())
                self.LoadScene(static_cast<int>(std::clamp<int64_t>(scene.asInt(), -1, INT32_MAX)));
            else
                self.engine().log().error("Loading.LoadScene: expected a scene name or a build index");
        });
}
