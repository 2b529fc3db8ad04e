// The loading screen: loads a scene in the background with activation held back, shows the progress
// as a fill bar and a percentage, fires the loading advert once past halfway through a load of the
// gameplay scene, and lets the new scene take over once it is loaded (progress exactly 0.9).
#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/graphic.h"

namespace engine {
struct AsyncOperation;
}

class Loading : public engine::Component {
public:
    engine::AsyncOperation* asynchOperation = nullptr; // owned by the scene manager; none until a load
    engine::Ref<ui::Text> LoadingPercentage;           // "45.5 %"
    engine::Ref<ui::Image> LoadingFiller;              // filled image, fill = progress
    bool ShowAds = false;                              // the loading advert is still due for this load
    std::string firstScene = "MainMenu";               // what the boot scene loads by itself

    void start() override;
    void update() override;

    virtual void LoadScene(std::string SceneName);
    virtual void LoadScene(int SceneIndex);
};

namespace loading {
// p × 100 rounded to 2 decimals in its shortest decimal form, then " %" (0.9 gives "90 %").
std::string percentText(float progress);
} // namespace loading

void registerLoading();
