// An engine with the app, web and ads services, the loopback promotion server (promo_server.py) and a
// canvas; the feed is made on demand with the catalogue address of a test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "core/game_prefs.h"
#include "core/register_types.h"
#include "platform/app/app_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/scene.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/kit/kit.h"
#include "platform/prefs/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/web/web_service.h"
#include "services/ads_manager.h"
#include "services/more_game_data.h"
#include "tests/unit/web/loopback_server.h"

namespace promotest {

constexpr double kFrame = 1.0 / 60.0;

class PromoFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ui::registerTypes();
        kit::registerTypes();
        registerGameTypes();
        server_ = new webtest::LoopbackServer();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }

    PromoFixture() : scene(engine.createScene("Test")) {
        engine.log().setEcho(getenv("PROMO_ECHO") != nullptr);
        store = &engine.setService(prefs::Store::openInMemory());
        engine::templateLibrary(engine).setContentRoot("content");
        app::Options o;
        o.contentDir = "content";
        o.dataDir = "/nonexistent-data";
        o.userSettings = false;
        auto launcher = std::make_unique<app::RecordingLauncher>();
        launched = launcher.get();
        auto owned = std::make_unique<app::App>(o, std::move(launcher));
        owned->setErrorSink([](std::string_view) {});
        application = &app::AppService::install(engine, std::move(owned)).app();
        // Only the catalogue of each test: the bundled one would be read otherwise.
        application->settings().loadText(R"({"moreGames": {"catalogueUrl": ""}})");
        web::Settings local; // the test server is on this machine
        local.allowLocalAddresses = true;
        local.contentRoot = "content";
        local.allowedSchemes = {"http", "https", "file"}; // as content/settings.json ships them
        web::WebService::install(engine, local);
    }
    ~PromoFixture() override {
        MoreGameData::Instance.reset();
        AdsManager::Instance.reset();
    }
    void SetUp() override { ASSERT_GT(server_->port(), 0) << "the loopback test server did not start"; }

    static std::string url(std::string_view path) { return server_->url(path); }

    MoreGameData& makeFeed(const std::string& address) {
        {
            engine::Engine::LoadBatch batch(engine);
            feed = &scene.createObject("MoreGameData").addComponent<MoreGameData>();
            feed->URL = address;
        }
        return *feed;
    }

    void frame(int n = 1) {
        for (int i = 0; i < n; ++i)
            engine.frame(kFrame);
    }
    // Frames until done() or a generous bound, so a broken build cannot hang the run.
    void framesUntil(const std::function<bool()>& done) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < giveUp) {
            engine.frame(kFrame);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Frames until every catalogue game's pictures have arrived or were left out.
    void untilPicturesSettled() {
        framesUntil([&] {
            if (feed->ElementLength == 0) return false;
            for (int i = 0; i < feed->ElementLength; ++i)
                if (!feed->IsLeftOut(i) && (!feed->Icons[i] || !feed->ScreenShots_Saved[i])) return false;
            return engine.service<web::WebService>()->client().inFlight() == 0;
        });
    }
    // Asks the server directly (to open a held picture) and waits for its answer.
    void ask(const std::string& path) {
        std::shared_ptr<web::Request> r = engine.service<web::WebService>()->get(url(path));
        framesUntil([&] { return r->isDone(); });
    }

    static webtest::LoopbackServer* server_;
    engine::Engine engine;
    engine::Scene& scene;
    prefs::Store* store = nullptr;
    app::App* application = nullptr;
    app::RecordingLauncher* launched = nullptr;
    MoreGameData* feed = nullptr;
};

inline webtest::LoopbackServer* PromoFixture::server_ = nullptr;

} // namespace promotest
