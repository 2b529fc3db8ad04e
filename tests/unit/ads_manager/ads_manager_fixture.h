// A boot-like scene built in code: the real ads manager on the simulated network and an in-memory
// analytics service, with the dialog and loading templates from content, and a canvas for pop-ups.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/register_types.h"
#include "platform/ads/ads_service.h"
#include "platform/analytics/analytics_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/kit/kit.h"
#include "platform/prefs/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect.h"
#include "services/ads_manager.h"
#include "services/dialog_box.h"

namespace adstest {

// Tests step the engine by this frame time, and it is also the tolerance when they compare times,
// since work done in a frame can be late by up to one frame.
constexpr double kFrame = 1.0 / 60.0;

class AdsFixture : public ::testing::Test {
protected:
    // Types are registered once, before the first test of the suite, so the templates' components
    // are known by the time one is built.
    static void SetUpTestSuite() {
        ui::registerTypes();
        kit::registerTypes();
        registerGameTypes();
    }

    AdsFixture() : scene(engine.createScene("Boot")) {
        engine.log().setEcho(getenv("ADS_ECHO") != nullptr);
        store = &engine.setService(prefs::Store::openInMemory());
        // A relative path: the tests must be run from the directory that holds content.
        engine::templateLibrary(engine).setContentRoot("content");
        net = &ads::AdsService::install(engine).network();
        ads::NetworkConfig c = net->config();
        // Shorter than the 0.2 s between the manager's requests, so an advert is loaded before the
        // next one is asked for.
        c.loadDelay = 0.1;
        net->setConfig(c);
        stats = &analytics::install(engine, {});
    }
    // Instance outlives the fixture, so it is cleared here, while the engine still exists; the
    // next test would otherwise start with this test's manager.
    ~AdsFixture() override { AdsManager::Instance.reset(); }

    // The manager wakes and starts; `configure` runs on it before it wakes.
    AdsManager& makeManager(const std::function<void(AdsManager&)>& configure = {}) {
        {
            // The component is added before its fields are set. The batch holds back waking until
            // the closing brace, so the manager wakes with its ids, templates and canvas in place.
            engine::Engine::LoadBatch batch(engine);
            canvas = &scene.createObject("Canvas");
            canvas->addComponent<ui::Canvas>();
            auto& m = scene.createObject("AdsManager").addComponent<AdsManager>();
            m.DialogBox = {"ui/dialog_box"};
            m.Loading = {"ui/loading"};
            m.adAppId = "app~test";
            m.rewardedVideoAdId = "configured/rewarded";
            m.bannerBottomId = "configured/banner";
            m.bannerTopId = "configured/top";
            m.bannerRectId = "configured/rect";
            m.onPauseInterstitialId = "configured/pause";
            m.CanvasObj = canvas;
            if (configure) configure(m);
            manager = &m;
        }
        frame();
        return *manager;
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    // Rounds to the nearest frame: 0.5 s gives 30. Without the added half, a quotient just under a
    // whole number would lose a frame.
    void seconds(double s) { frame(static_cast<int>(s / kFrame + 0.5)); }

    // Open dialogs under the canvas, by name, in creation order.
    std::vector<DialogBox*> dialogs(std::string_view name = {}) const {
        // Needs makeManager to have set the canvas. Looks at direct children and skips those
        // waiting to be destroyed, so a dialog that was just closed no longer counts.
        std::vector<DialogBox*> out;
        for (engine::SceneObject* o : canvas->children())
            if (auto* d = o->getComponent<DialogBox>(); d && !o->destroyPending() && (name.empty() || o->name() == name))
                out.push_back(d);
        return out;
    }
    static float x(engine::Component* c) { return c->object().getComponent<ui::Rect>()->anchoredPosition.x; }

    // Must stay above scene, whose initializer calls createScene on it: members are built in the
    // order they are declared.
    engine::Engine engine;
    engine::Scene& scene;
    prefs::Store* store = nullptr;
    ads::Network* net = nullptr;
    analytics::Analytics* stats = nullptr;
    // This and manager stay null until makeManager runs; the three pointers above are set by the
    // constructor.
    engine::SceneObject* canvas = nullptr;
    AdsManager* manager = nullptr;
};

} // namespace adstest
