/*
 * Installs the whole set of platform services from one App and checks that its settings file
 * reaches each service looked up here. Values are read back from the services themselves, so a
 * setting that is parsed but not passed on fails the test. Analytics is checked by its effect, a
 * file in the data folder.
 */
#include "platform/app/platform_services.h"

#include "platform/ads/ads_service.h"
#include "platform/analytics/analytics.h"
#include "platform/app/app_service.h"
#include "platform/engine/log.h"
#include "platform/web/web_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(PlatformServices, SettingsReachEveryServiceAndBadValuesAreLogged) {
    const fs::path dir = fs::temp_directory_path() / ("sp_services_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "content");
    std::ofstream(dir / "content" / "build.json")
        << R"({"productName": "P", "identifier": "i", "scenes": []})";
    // Only maxImageSide is a bad value. The settings beside it must still take effect, which the
    // checks on timeoutSeconds and allowedSchemes show.
    std::ofstream(dir / "content" / "settings.json") << R"({
        "web": {"timeoutSeconds": 2, "allowedSchemes": ["https", "file"], "maxImageSide": -1},
        "ads": {"fill": false, "secondNetworkHasVideo": false},
        "location": {"enabled": true}
    })";
    {
        engine::Engine e;
        e.log().setEcho(false);
        app::Options o;
        o.contentDir = dir / "content";
        o.dataDir = dir / "data";
        app::App& a = app::installPlatformServices(e, std::make_unique<app::App>(o));
        EXPECT_EQ(e.service<app::AppService>()->app().productName(), "P");
        EXPECT_TRUE(a.location().isEnabledByUser());
        const web::Settings& w = e.service<web::WebService>()->client().settings();
        EXPECT_EQ(w.timeoutSeconds, 2);
        EXPECT_EQ(w.allowedSchemes, (std::vector<std::string>{"https", "file"}));
        // The settings file does not give this value; it comes from the App's content folder.
        EXPECT_EQ(w.contentRoot, dir / "content");
        EXPECT_TRUE(e.log().contains("web.maxImageSide", engine::LogLevel::Error));
        EXPECT_FALSE(e.service<ads::AdsService>()->network().config().fill);
        EXPECT_FALSE(e.service<ads::AdsService>()->second().hasRewardedVideo());
        analytics::Analytics* an = e.service<analytics::Analytics>();
        ASSERT_NE(an, nullptr);
        // Collection is switched on before the event is logged, and the data folder, which this
        // test does not create, must exist by the time the file is written.
        an->setCollectionEnabled(true);
        an->logEvent("Start");
        EXPECT_TRUE(fs::exists(dir / "data" / "analytics.jsonl"));
    }
    fs::remove_all(dir);
}

} // namespace
