// The request sequence, banners, interstitial placements, the rewarded video and its event, analytics.
#include "tests/unit/ads_manager/ads_manager_fixture.h"

#include <algorithm>

#include "ui/hud_format.h"

namespace adstest {
namespace {

using Adverts = AdsFixture;

// Returns a pointer into the network's own request log, or null when no advert of that kind was
// asked for. The loop has to take records by reference, as the address of a copy would be dead on
// return.
const ads::Network::RequestRecord* firstOf(const ads::Network& net, std::string_view kind) {
    for (const auto& r : net.requests())
        if (r.kind == kind) return &r;
    return nullptr;
}

TEST_F(Adverts, TheSequenceRequestsEveryAdvertInOrderEveryFifthOfASecond) {
    makeManager();
    seconds(3);
    const auto& reqs = net->requests();
    // Three banners, one rewarded video and ten interstitials. The last is asked for 13 * 0.2 =
    // 2.6 s after the first, so 3 s cover the whole sequence.
    ASSERT_EQ(reqs.size(), 14u);
    const char* kinds[] = {"banner", "banner", "banner", "rewarded"};
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        EXPECT_EQ(reqs[i].kind, i < 4 ? kinds[i] : "interstitial") << i;
        // A step can run only when a frame does, so it may be off by one frame; the tiny extra
        // absorbs floating-point rounding.
        EXPECT_NEAR(reqs[i].time - reqs[0].time, 0.2 * static_cast<double>(i), kFrame + 1e-9) << i;
    }
    // Each banner is hidden at the step after its own request.
    for (const auto& b : net->banners())
        EXPECT_FALSE(b->isVisible()) << b->unitId();
}

TEST_F(Adverts, TheRewardedVideoIsAbsentBeforeTheFourthStep) {
    AdsManager& m = makeManager();
    // The video is the fourth request, 0.6 s after the first. Stopping two frames earlier tests
    // the time when the manager has no video to ask about yet.
    seconds(0.6 - 2 * kFrame);
    EXPECT_FALSE(m.HasRewardedVideo());
    // Asking too early must be harmless: nothing is shown, and the sequence still goes on to
    // request the video.
    m.ShowRewardedVideo(RewardType::Shield, 1);
    EXPECT_TRUE(net->shows().empty());
    seconds(0.1 + 2 * kFrame);
    ASSERT_NE(firstOf(*net, "rewarded"), nullptr);
    // Longer than the fixture's 0.1 s load delay, so the video asked for at the fourth step has
    // arrived.
    seconds(0.2);
    EXPECT_TRUE(m.HasRewardedVideo());
}

TEST_F(Adverts, TestModeAsksForTestIdsAndTheRewardedReloadForTheConfiguredOne) {
    AdsManager& m = makeManager([](AdsManager& a) { a.TestMode = true; });
    seconds(3);
    for (const auto& r : net->requests()) {
        const std::string test = r.kind == "banner"         ? std::string(ads::kTestBannerUnitId)
                                 : r.kind == "interstitial" ? std::string(ads::kTestInterstitialUnitId)
                                                            : std::string(ads::kTestRewardedUnitId);
        EXPECT_EQ(r.unitId, test) << r.kind;
    }
    ASSERT_TRUE(m.HasRewardedVideo());
    // Taken after the start-up sequence has finished, so the one request that follows can only
    // come from the video closing.
    const std::size_t before = net->requests().size();
    m.ShowRewardedVideo(RewardType::Shield, 1);
    seconds(4); // watched and closed: the next video is asked for at once
    ASSERT_EQ(net->requests().size(), before + 1);
    // The reload uses the configured id even in test mode; test ids apply to the start-up sequence
    // checked in the loop above.
    EXPECT_EQ(net->requests().back().unitId, "configured/rewarded");
    EXPECT_TRUE(m.HasRewardedVideo()) << "loaded by the time the player asks again";
    EXPECT_EQ(net->requests().size(), before + 1) << "a loaded video is not asked for twice";
}

TEST_F(Adverts, WithoutTestModeTheConfiguredIdsAreAsked) {
    makeManager();
    seconds(3);
    EXPECT_EQ(net->requests().front().unitId, "configured/banner");
    EXPECT_EQ(firstOf(*net, "rewarded")->unitId, "configured/rewarded");
}

TEST_F(Adverts, BannersShowOneFullWidthAtATimeAndTheRectangleIsPlacedInDp) {
    AdsManager& m = makeManager([](AdsManager& a) { a.screenDpi = 320; });
    // Lets the start-up sequence finish first: it hides each banner one step after requesting it,
    // which would disturb the visibility checked below.
    seconds(3);
    m.ShowBannerTop();
    frame();
    EXPECT_TRUE(m.bannerViewTop->isVisible());
    // Showing one full-width banner hides the other within the same call; no frame runs between
    // this line and the checks.
    m.ShowBannerBottom();
    EXPECT_TRUE(m.bannerViewBottom->isVisible());
    EXPECT_FALSE(m.bannerViewTop->isVisible());
    m.ShowBannerRectangle();
    EXPECT_TRUE(m.bannerViewRect->isVisible());
    EXPECT_TRUE(m.bannerViewBottom->isVisible()) << "the rectangle leaves the others";
    m.HideBannerRectangle();
    EXPECT_FALSE(m.bannerViewRect->isVisible());
    EXPECT_EQ(m.bannerViewRect->size(), ads::AdSize::MediumRectangle);
    EXPECT_EQ(m.bannerViewRect->position().y, 90);
    EXPECT_EQ(m.bannerViewBottom->position().anchor, ads::AdPosition::Anchor::Bottom);
    EXPECT_EQ(m.bannerViewTop->position().anchor, ads::AdPosition::Anchor::Top);
}

// The density is dpi / 160 and the result is cut towards zero. At 240 dpi it is 1.5, so 181 pixels
// give 120.67 and then 120. At 320 dpi, -3 pixels give -1.5 and then -1, where rounding down would
// give -2.
TEST_F(Adverts, PixelsToDpDividesByTheDensityOverOneSixtyAndTruncates) {
    struct Case {
        float dpi, pixels;
        int dp;
    } cases[] = {{320, 320, 160}, {160, 320, 320}, {480, 180, 60}, {240, 181, 120}, {320, -3, -1}};
    AdsManager& m = makeManager();
    for (const Case& c : cases) {
        // Changed after the manager has started: the conversion reads the field at every call and
        // keeps no density from start-up.
        m.screenDpi = c.dpi;
        EXPECT_EQ(m.ConvertPixelsToDP(c.pixels), c.dp) << c.dpi << " " << c.pixels;
    }
}

TEST_F(Adverts, APlacementShowsItsLoadedInterstitialAndTheServedSlotReloadsWhenItCloses) {
    AdsManager& m = makeManager();
    seconds(3);
    m.OnGamePause();
    ASSERT_EQ(net->shows().size(), 1u);
    EXPECT_EQ(net->shows().back().unitId, "configured/pause");
    EXPECT_EQ(m.adServed, m.onPauseInterstitial);
    // The close handler reloads whichever interstitial is current when the advert closes, not the
    // one that was shown. Switching it while the pause advert is up therefore moves the reload to
    // the home slot.
    m.SetCurrentInterstitial(m.onHomeInterstitial); // the next close reloads this one instead
    const std::size_t before = net->requests().size();
    seconds(4);
    ASSERT_EQ(net->requests().size(), before + 1);
    EXPECT_EQ(net->requests().back().unitId, m.onHomeInterstitial->unitId());
    EXPECT_TRUE(engine.log().contains("___Interstitial___OnAdClosed", engine::LogLevel::Info));
}

TEST_F(Adverts, APlacementThatNeverLoadsKeepsAnsweringFalseAndReloading) {
    ads::NetworkConfig c = net->config();
    c.fill = false;
    // Set before the manager exists, so the start-up requests fail as well and no placement ever
    // has an advert.
    net->setConfig(c);
    AdsManager& m = makeManager();
    seconds(3);
    for (int i = 1; i <= 3; ++i) {
        const std::size_t before = net->requests().size();
        m.OnGameFail();
        // Every failed attempt sends exactly one new request, so the placement keeps trying and
        // does not give up after the first refusal.
        EXPECT_EQ(net->requests().size(), before + 1) << i;
        EXPECT_TRUE(net->shows().empty());
        // Gives the request time to fail (the delay is 0.1 s), so the next round starts with
        // nothing pending.
        seconds(0.2);
    }
    EXPECT_TRUE(engine.log().contains("___Interstitial___NotLoaded_Requesting", engine::LogLevel::Info));
}

TEST_F(Adverts, AShieldVideoPaysOnceToEverySubscriberAlsoAfterASkippedOne) {
    AdsManager& m = makeManager();
    seconds(3);
    std::vector<std::string> paid[2];
    // One record per subscriber. The lambda's reference binds to the array element, not to the
    // loop variable, so it stays valid after the loop.
    for (auto& p : paid)
        m.OnRewardedVideoCallBack.add([&p](RewardVideoResults r, RewardType t, int v) {
            p.push_back(std::to_string(static_cast<int>(r)) + " " + std::to_string(static_cast<int>(t)) + " " +
                        std::to_string(v));
        });
    ads::NetworkConfig c = net->config();
    c.rewarded = ads::ViewerAction::Skip;
    net->setConfig(c);
    ASSERT_TRUE(m.HasRewardedVideo());
    // Uses another type and amount than the paid video below, so a reward left over from the
    // skipped one would show up in the record.
    m.ShowRewardedVideo(RewardType::ContinueGame, 100);
    seconds(4);
    EXPECT_TRUE(paid[0].empty()) << "a skipped video pays nothing";
    c.rewarded = ads::ViewerAction::Watch;
    net->setConfig(c);
    // The answer is ignored on purpose: whether or not a video is ready yet, the half second that
    // follows leaves time for a load before the real check.
    m.HasRewardedVideo();
    seconds(0.5);
    ASSERT_TRUE(m.HasRewardedVideo());
    m.ShowRewardedVideo(RewardType::Shield, 1);
    seconds(4);
    for (auto& p : paid)
        EXPECT_EQ(p, std::vector<std::string>{"0 5 1"});
    EXPECT_EQ(m._rewardVideoResults, RewardVideoResults::Completed);
}

TEST_F(Adverts, TheGameSendsEveryEventNameExactly) {
    const std::vector<std::string> names = {
        "Start",
        hud::levelEventName("Start_Level_", 0),
        hud::levelEventName("Start_Level_", 7),
        hud::levelEventName("Start_Level_", 10),
        "Pause",
        hud::levelEventName("Pause_Level_", 12),
        "Setting",
        "Game_Status_Quit_Levels_Cleared_3",
        "Level Status_Failed_Levels_Cleared_3",
        "Level Status_Completed_Levels Cleared_4",
        "LevelStatus_Completed_6",
        "AdsManager_Test",
        customEventName(4, "Boss"),
        customEventName(12, "Boss"),
        customEventName(123, "Boss"),
    };
    // Written out in full and not built with the same helpers, so a change in their formatting is
    // caught. Levels are padded to two digits (7 gives "07") but longer ones are not cut (123
    // stays "123").
    const std::vector<std::string> expected = {
        "Start", "Start_Level_00", "Start_Level_07", "Start_Level_10", "Pause", "Pause_Level_12", "Setting",
        "Game_Status_Quit_Levels_Cleared_3", "Level Status_Failed_Levels_Cleared_3",
        "Level Status_Completed_Levels Cleared_4", "LevelStatus_Completed_6", "AdsManager_Test",
        "UnknownQMTXV_Level_04_Boss", "UnknownQMTXV_Level_12_Boss", "UnknownQMTXV_Level_123_Boss"};
    AdsManager& m = makeManager();
    // Start-up sends events of its own, such as the login, so the comparison begins after the last
    // one sent so far.
    const uint64_t since = stats->lastSeq();
    for (const std::string& n : names)
        m.SetEvent(n);
    // This call must send nothing: "Menu" does not appear in the expected list.
    m.SetEventWithParam("Menu", "Ignored", 3);
    std::vector<std::string> sent;
    for (const auto& e : stats->eventsSince(since))
        sent.push_back(e.name);
    EXPECT_EQ(sent, expected);
}

TEST_F(Adverts, StartUpConfiguresAnalyticsAndCustomEventsUseTheLevel) {
    // Set before the manager wakes; the custom event below picks it up and pads it to "05".
    AdsManager& m = makeManager([](AdsManager& a) { a.level = 5; });
    EXPECT_TRUE(m.analyticsInitialized);
    EXPECT_TRUE(stats->collectionEnabled());
    EXPECT_DOUBLE_EQ(stats->minimumSessionDuration(), 10);
    EXPECT_DOUBLE_EQ(stats->sessionTimeout(), 1800);
    ASSERT_FALSE(stats->events().empty());
    EXPECT_EQ(stats->events().front().name, analytics::kEventLogin);
    m.CustomEvent("Boss");
    EXPECT_EQ(stats->events().back().name, "UnknownQMTXV_Level_05_Boss");
    m.SetScreenName("Shop");
    EXPECT_EQ(stats->screens().back().screen, "Shop");
    EXPECT_EQ(stats->screens().back().screenClass, "Active");
    EXPECT_TRUE(engine.log().contains("Enabling data collection.", engine::LogLevel::Info));
}

TEST_F(Adverts, APlayerWhoRefusedIsNotTracked) {
    // Stored before the manager is made, because consent is applied during start-up. Not even the
    // login event may be sent, so the whole list must be empty and not just lack "Start".
    store->setString("UserConsent", "False");
    AdsManager& m = makeManager();
    m.SetEvent("Start");
    EXPECT_FALSE(stats->collectionEnabled());
    EXPECT_TRUE(stats->events().empty());
}

TEST_F(Adverts, TheMediationScreenOpensForTheAppAndItsDismissalIsLogged) {
    // Differs from the fixture's own id, which shows that the manager hands the network the value
    // it holds when it wakes.
    AdsManager& m = makeManager([](AdsManager& a) { a.adAppId = "app~1"; });
    EXPECT_EQ(net->appId(), "app~1");
    m.ShowMediationTestSuite();
    EXPECT_TRUE(net->mediationTestSuiteOpen());
    net->dismissMediationTestSuite();
    // The network reports the dismissal in an update, so frames must run before the log line can
    // exist. The line ends with the event's argument, "dismissed".
    frame(2);
    EXPECT_TRUE(engine.log().contains("HandleMediationTestSuiteDismissed event received dismissed",
                                      engine::LogLevel::Info));
}

} // namespace
} // namespace adstest
