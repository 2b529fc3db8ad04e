// The app inside a running engine: error lines in the log, quit, location on unscaled time.

#include "platform/app/app_service.h"

#include "platform/engine/log.h"

#include <gtest/gtest.h>

namespace {

TEST(AppService, RefusalsReachTheLogAndQuitReachesTheEngine) {
    engine::Engine e;
    e.log().setEcho(false);
    app::Options o;
    o.contentDir = "/nonexistent-content";
    o.dataDir = "/nonexistent-data";
    auto recorder = std::make_unique<app::RecordingLauncher>();
    // The App takes ownership of the recorder in the move below, so this plain pointer is taken
    // first and stays usable only while the App lives.
    app::RecordingLauncher* launched = recorder.get();
    app::App& a = app::AppService::install(e, std::make_unique<app::App>(o, std::move(recorder))).app();
    // The App is constructed without the engine, so this line can reach the log only once install
    // has connected the two.
    EXPECT_TRUE(e.log().contains("build file not found", engine::LogLevel::Error));
    EXPECT_FALSE(a.openURL("javascript:alert(1)"));
    EXPECT_TRUE(
        e.log().contains("openURL refused: scheme 'javascript' is not allowed", engine::LogLevel::Error));
    EXPECT_TRUE(launched->launched().empty());
    a.quit();
    EXPECT_TRUE(e.quitRequested());
}

TEST(AppService, LocationRunsOnUnscaledTime) {
    engine::Engine e;
    e.log().setEcho(false);
    app::Options o;
    o.contentDir = "/nonexistent-content";
    o.userSettings = false;
    auto owned = std::make_unique<app::App>(o);
    owned->setErrorSink([](std::string_view) {});
    app::App& a = app::AppService::install(e, std::move(owned)).app();
    a.location().configure({.enabled = true, .latitude = 1, .longitude = 2, .startSeconds = 0.5});
    // With scaled time standing still, the service can get past Initializing only if it is driven
    // by unscaled time.
    e.time().timeScale = 0;
    e.frame(1.0 / 60);
    a.location().start();
    // At 60 frames a second, 0.5 s is 30 frames: 29 give about 0.483 s, and the one after the loop
    // completes the wait.
    for (int i = 0; i < 29; ++i)
        e.frame(1.0 / 60);
    EXPECT_EQ(a.location().status(), app::LocationStatus::Initializing);
    e.frame(1.0 / 60);
    EXPECT_EQ(a.location().status(), app::LocationStatus::Running);
}

} // namespace
