// The networks inside a running engine: unscaled time, events during the frame, settings.

#include "platform/ads/ads_service.h"

#include "platform/engine/log.h"

#include <gtest/gtest.h>

namespace {

namespace json = engine::json;

// A bad text marks the test as failed but does not stop it. The empty value returned then keeps
// the caller from reading a result that isn't there.
json::Value parse(std::string_view text) {
    json::ParseResult r = json::parse(text);
    EXPECT_TRUE(r) << r.error.format();
    return r ? *r.value : json::Value();
}

TEST(AdsService, AdvertsKeepTheirTimingWhileTheGameIsPaused) {
    engine::Engine e;
    e.log().setEcho(false);
    json::Value settings = parse(R"({"loadDelay": 0.5, "showSeconds": 1, "rewarded": "watch",
                                     "reward": {"type": "gems", "amount": 3}})");
    ads::Network& net = ads::AdsService::install(e, &settings).network();
    net.initialize("app");
    // Scaled time stands still from here on, so the load and the show can only end if the network
    // is driven by unscaled time.
    e.time().timeScale = 0;
    std::vector<std::string> seen;
    net.rewardedVideo().onAdLoaded.add([&] { seen.push_back("loaded"); });
    net.rewardedVideo().onAdRewarded.add([&](const ads::Reward& r) { seen.push_back(r.type); });
    net.rewardedVideo().loadAd({}, "r");
    for (int i = 0; i < 30; ++i)
        e.frame(1.0 / 60); // 0.5 s of unscaled time
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded"}));
    ASSERT_TRUE(net.rewardedVideo().show());
    // 60 frames make up the show time of 1 s; one more leaves room for rounding in the summed
    // frame times.
    for (int i = 0; i < 61; ++i)
        e.frame(1.0 / 60);
    EXPECT_EQ(seen, (std::vector<std::string>{"loaded", "gems"}));
}

TEST(AdsService, ThrowingHandlerBecomesAnErrorLine) {
    engine::Engine e;
    e.log().setEcho(false);
    ads::Network& net = ads::AdsService::install(e).network();
    net.initialize("app");
    net.rewardedVideo().onAdLoaded.add([] { throw std::runtime_error("reward handler broke"); });
    net.rewardedVideo().loadAd({}, "r");
    // One second of frames with default settings, which has to cover the default load delay. The
    // exception must end in the log, with "ads: " before its text, and not leave frame().
    for (int i = 0; i < 60; ++i)
        e.frame(1.0 / 60);
    EXPECT_TRUE(e.log().contains("ads: reward handler broke", engine::LogLevel::Error));
}

struct ConfigCase {
    const char* json;
    const char* problem; // part of the only problem; nullptr: none
};

TEST(AdsSettings, SectionOverridesDefaultsAndReportsBadValues) {
    const ConfigCase cases[] = {
        {R"({"fill": false, "loadDelay": 2, "showSeconds": 4, "rewarded": "skip", "reward": {"type": "t", "amount": 1}})",
         nullptr},
        {R"({"fill": "no"})", "ads.fill"},
        {R"({"loadDelay": -1})", "ads.loadDelay"},
        {R"({"showSeconds": "3"})", "ads.showSeconds"},
        {R"({"rewarded": "watched"})", "ads.rewarded"},
        {R"({"reward": {"type": "t"}})", "ads.reward"},
    };
    for (const ConfigCase& c : cases) {
        json::Value v = parse(c.json);
        std::vector<std::string> problems;
        ads::NetworkConfig cfg = ads::networkConfigFromJson(&v, problems);
        // The values checked here are those of the first row, the one without a problem. Another
        // nullptr row would have to carry the same values.
        if (!c.problem) {
            EXPECT_TRUE(problems.empty()) << c.json;
            EXPECT_FALSE(cfg.fill);
            EXPECT_EQ(cfg.loadDelay, 2);
            EXPECT_EQ(cfg.showSeconds, 4);
            EXPECT_EQ(cfg.rewarded, ads::ViewerAction::Skip);
            EXPECT_EQ(cfg.reward.type, "t");
        } else {
            // A bad value gives exactly one problem, which names its key, and the setting keeps
            // its default. The -1 row, for example, must leave loadDelay as a fresh NetworkConfig
            // has it.
            ASSERT_EQ(problems.size(), 1u) << c.json;
            EXPECT_NE(problems[0].find(c.problem), std::string::npos) << problems[0];
            EXPECT_TRUE(cfg.fill);
            EXPECT_EQ(cfg.loadDelay, ads::NetworkConfig().loadDelay);
        }
    }
    json::Value second = parse(R"({"secondNetworkHasVideo": false})");
    EXPECT_FALSE(ads::secondNetworkFromJson(&second));
    // A missing section means that the second network has a video; it has to be switched off
    // explicitly.
    EXPECT_TRUE(ads::secondNetworkFromJson(nullptr));
}

} // namespace
