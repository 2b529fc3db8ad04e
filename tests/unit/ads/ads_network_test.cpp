// The simulated network driven by an injected clock: every event comes out of update(now).

#include "platform/ads/network.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using ads::Network;

// A network with a fixed load delay and show time, a clock we move by hand, and a record of events.
class AdsNetworkTest : public ::testing::Test {
protected:
    // The network starts initialized because a load on an uninitialized one fails with "not
    // initialised". config() is static so that it can be called here, before any member exists,
    // and so that tests can take a copy, change one value and pass it to setConfig.
    AdsNetworkTest() : net_(config()) { net_.initialize(std::string(ads::kTestAppId)); }
    static ads::NetworkConfig config() {
        ads::NetworkConfig c;
        c.loadDelay = 1.0;
        c.showSeconds = 5.0;
        c.reward = {"coins", 25};
        return c;
    }
    void advanceTo(double t) { net_.update(t); }
    // Stamps the event with the network's clock in whole tenths of a second, cut and not rounded:
    // an event raised at 6.0 is written "closed@60". Two updates within the same tenth get the
    // same stamp.
    void record(std::string what) {
        events_.push_back(what + "@" + std::to_string(static_cast<int>(net_.now() * 10)));
    }

    // Attaches a recorder to every event of the rewarded video.
    void watchVideo() {
        // The handlers add up, so a second call in one test would record every event twice. They
        // read the clock while the event is being raised, so a stamp tells which update delivered
        // it, not when the load or show was asked for.
        ads::RewardedVideo& v = net_.rewardedVideo();
        v.onAdLoaded.add([this] { record("loaded"); });
        v.onAdFailedToLoad.add([this](const std::string& e) { record("failed:" + e); });
        v.onAdOpening.add([this] { record("opening"); });
        v.onAdFailedToShow.add([this](const std::string&) { record("failedToShow"); });
        v.onAdRewarded.add([this](const ads::Reward& r) {
            record("rewarded:" + r.type + ":" + std::to_string(int(r.amount)));
        });
        v.onAdClosed.add([this] { record("closed"); });
    }

    Network net_;
    std::vector<std::string> events_;
};

TEST_F(AdsNetworkTest, WatchedVideoLoadsShowsRewardsThenCloses) {
    watchVideo();
    ads::RewardedVideo& v = net_.rewardedVideo();
    v.loadAd({}, std::string(ads::kTestRewardedUnitId));
    // One tenth short of the 1.0 s load delay, so the video must still be pending.
    advanceTo(0.9);
    EXPECT_FALSE(v.isLoaded());
    advanceTo(1.0);
    EXPECT_TRUE(v.isLoaded());
    ASSERT_TRUE(v.show());
    EXPECT_FALSE(v.isLoaded()); // a video plays once
    EXPECT_EQ(net_.screen(), Network::Screen::Rewarded);
    // show() takes the screen at once but leaves its events for the next update, so the record
    // still holds nothing but the load.
    EXPECT_EQ(events_, (std::vector<std::string>{"loaded@10"})); // nothing raised inside show()
    // Repeating the same time delivers "opening" with stamp 10. Without this call the next update
    // would be the one at 5.9, and the stamp would be 59.
    advanceTo(1.0);
    advanceTo(5.9);
    EXPECT_EQ(net_.screen(), Network::Screen::Rewarded);
    // Shown at 1.0 with a show time of 5.0, the video ends at 6.0. Reward and close arrive in the
    // same update, the reward first.
    advanceTo(6.0);
    EXPECT_EQ(events_,
              (std::vector<std::string>{"loaded@10", "opening@10", "rewarded:coins:25@60", "closed@60"}));
    EXPECT_EQ(net_.screen(), Network::Screen::None);
    ASSERT_EQ(net_.shows().size(), 1u);
    EXPECT_EQ(net_.shows()[0].kind, "rewarded");
}

TEST_F(AdsNetworkTest, NoFillFailsEveryKindOfLoadAfterTheDelay) {
    ads::NetworkConfig c = config();
    c.fill = false;
    // The config is replaced before any load is asked for, so all three loads below run without
    // fill.
    net_.setConfig(c);
    watchVideo();
    auto banner = net_.createBanner("b", ads::AdSize::Banner, ads::AdPosition::bottom());
    auto inter = net_.createInterstitial("i");
    banner->onAdFailedToLoad.add([this](const std::string& e) { record("banner:" + e); });
    inter->onAdFailedToLoad.add([this](const std::string& e) { record("inter:" + e); });
    // All three loads fall due at 1.0. Their failures are expected in the order the loads were
    // made, so moving one of these lines changes the expected list.
    net_.rewardedVideo().loadAd({}, "r");
    banner->loadAd({});
    inter->loadAd({});
    advanceTo(0.5);
    EXPECT_TRUE(events_.empty());
    advanceTo(1.0);
    EXPECT_EQ(events_,
              (std::vector<std::string>{"failed:no fill@10", "banner:no fill@10", "inter:no fill@10"}));
    EXPECT_FALSE(net_.rewardedVideo().isLoaded());
    // A failed load leaves nothing to show: show() answers false, and the refused attempts are not
    // added to shows().
    EXPECT_FALSE(net_.rewardedVideo().show());
    EXPECT_FALSE(banner->isVisible());
    EXPECT_FALSE(inter->show());
    EXPECT_TRUE(net_.shows().empty());
}

TEST_F(AdsNetworkTest, VideoClosedBeforeTheEndPaysNothing) {
    watchVideo();
    ads::RewardedVideo& v = net_.rewardedVideo();
    v.loadAd({}, "r");
    advanceTo(1.0);
    ASSERT_TRUE(v.show());
    // Lets "opening" out at 1.0, before the close is asked for at 3.0, so that the two events get
    // different stamps.
    advanceTo(1.0);
    advanceTo(3.0);
    net_.closeScreen();
    EXPECT_EQ(net_.screen(), Network::Screen::Rewarded); // closing is reported on the next update
    // The clock stays at 3.0, which shows that the close needs another update and not more time.
    // The stamp is therefore 30, and no reward comes before it.
    advanceTo(3.0);
    advanceTo(20.0); // past the natural end: the old close must not fire again
    EXPECT_EQ(events_, (std::vector<std::string>{"loaded@10", "opening@10", "closed@30"}));
    EXPECT_EQ(net_.screen(), Network::Screen::None);
}

// One row of the viewer table: what the simulated viewer does, and the full event strings that
// must follow, stamps included.
struct ViewerCase {
    ads::ViewerAction action;
    std::vector<std::string> after; // events after loading
};

TEST_F(AdsNetworkTest, ViewerActionDecidesWhatAShownVideoRaises) {
    const ViewerCase cases[] = {
        {ads::ViewerAction::Watch, {"opening@10", "rewarded:coins:25@60", "closed@60"}},
        {ads::ViewerAction::Skip, {"opening@10", "closed@60"}},
        {ads::ViewerAction::Fail, {"opening@10", "failedToShow@10"}},
    };
    for (const ViewerCase& c : cases) {
        // Each row gets its own network, so its clock and events start afresh and the stamps of
        // the three rows can be compared. The handlers below must read this network's clock, not
        // net_'s, which is why they don't use record().
        Network net(config());
        net.initialize("app");
        std::vector<std::string> seen;
        ads::RewardedVideo& v = net.rewardedVideo();
        v.onAdOpening.add([&] { seen.push_back("opening@" + std::to_string(int(net.now() * 10))); });
        v.onAdFailedToShow.add([&](const std::string&) {
            seen.push_back("failedToShow@" + std::to_string(int(net.now() * 10)));
        });
        v.onAdRewarded.add([&](const ads::Reward& r) {
            seen.push_back("rewarded:" + r.type + ":" + std::to_string(int(r.amount)) + "@" +
                           std::to_string(int(net.now() * 10)));
        });
        v.onAdClosed.add([&] { seen.push_back("closed@" + std::to_string(int(net.now() * 10))); });
        ads::NetworkConfig cfg = config();
        cfg.rewarded = c.action;
        net.setConfig(cfg);
        v.loadAd({}, "r");
        net.update(1.0);
        ASSERT_TRUE(v.show());
        // The first pass repeats 1.0 and delivers the opening. Steps of 0.5 are exact in binary,
        // so the loop lands on 6.0 itself and the close is stamped 60. Running on to 10.0 would
        // also catch an event raised twice.
        for (double t = 1.0; t <= 10.0; t += 0.5)
            net.update(t);
        // The action's number is printed because a failure inside the loop would not otherwise
        // tell which row it came from.
        EXPECT_EQ(seen, c.after) << static_cast<int>(c.action);
        EXPECT_EQ(net.screen(), Network::Screen::None);
    }
}

TEST_F(AdsNetworkTest, LoadsBeforeInitialisingOrWithoutAUnitFail) {
    // The fixture's net_ is already initialized, so the first error needs a network of its own.
    Network fresh(config());
    std::vector<std::string> errors;
    fresh.rewardedVideo().onAdFailedToLoad.add([&](const std::string& e) { errors.push_back(e); });
    fresh.rewardedVideo().loadAd({}, "r");
    // This update runs before initialize(), so the first load is answered while the network is
    // still uninitialized. The second load then fails for its empty unit id alone.
    fresh.update(1.0);
    fresh.initialize("app");
    fresh.rewardedVideo().loadAd({}, "");
    fresh.update(2.0);
    EXPECT_EQ(errors, (std::vector<std::string>{"not initialised", "invalid unit id"}));
}

TEST_F(AdsNetworkTest, ANewerLoadReplacesOneStillPending) {
    auto inter = net_.createInterstitial("i");
    int loaded = 0;
    inter->onAdLoaded.add([&] { ++loaded; });
    inter->loadAd({});
    advanceTo(0.6);
    // Asked for at 0.6, the second load is due at 1.6. The first would have been due at 1.0, where
    // nothing may arrive: the newer request restarts the wait, and one load event comes out of two
    // requests.
    inter->loadAd({});
    advanceTo(1.0);
    EXPECT_EQ(loaded, 0);
    EXPECT_FALSE(inter->isLoaded());
    advanceTo(1.6);
    EXPECT_EQ(loaded, 1);
}

TEST_F(AdsNetworkTest, InterstitialShowsOnceAndOnlyOneFullScreenAdvertAtATime) {
    auto a = net_.createInterstitial("a");
    auto b = net_.createInterstitial("b");
    a->onAdClosed.add([this] { record("a closed"); });
    a->loadAd({});
    b->loadAd({});
    net_.rewardedVideo().loadAd({}, "r");
    advanceTo(1.0);
    // All three adverts are loaded by now, so the refusals below come from a being used up or on
    // screen, not from a missing load.
    ASSERT_TRUE(a->show());
    EXPECT_FALSE(a->show()); // used up
    EXPECT_FALSE(b->show()); // a is on screen
    EXPECT_FALSE(net_.rewardedVideo().show());
    EXPECT_TRUE(b->isLoaded());
    EXPECT_TRUE(net_.rewardedVideo().isLoaded()); // refused shows leave adverts loaded
    // The time of the show plus the show time: 1.0 + 5.0.
    EXPECT_DOUBLE_EQ(net_.screenClosesAt(), 6.0);
    advanceTo(6.0);
    EXPECT_EQ(events_, (std::vector<std::string>{"a closed@60"}));
    // b was refused while a was up. It can be shown now without a new load, once a's close has
    // freed the screen.
    EXPECT_TRUE(b->show());
}

TEST_F(AdsNetworkTest, BannersShowWhenLoadedAndKeepTheirShape) {
    auto top = net_.createBanner("t", ads::AdSize::Banner, ads::AdPosition::top());
    auto rect = net_.createBanner("r", ads::AdSize::MediumRectangle, ads::AdPosition::at(0, 90));
    top->loadAd({});
    rect->loadAd({});
    // Hidden while its load is still pending. The wish must outlast the load: at 1.0 the rectangle
    // is loaded but stays invisible until show(), whereas the top banner appears by itself.
    rect->hide();
    EXPECT_FALSE(top->isVisible());
    advanceTo(1.0);
    EXPECT_TRUE(top->isVisible());
    EXPECT_TRUE(rect->isLoaded());
    EXPECT_FALSE(rect->isVisible());
    rect->show();
    EXPECT_TRUE(rect->isVisible());
    EXPECT_EQ(ads::dimensionsOf(rect->size()).width, 300);
    EXPECT_EQ(ads::dimensionsOf(rect->size()).height, 250);
    EXPECT_EQ(ads::dimensionsOf(top->size()).height, 50);
    EXPECT_EQ(rect->position().anchor, ads::AdPosition::Anchor::Custom);
    EXPECT_EQ(rect->position().y, 90);
    EXPECT_EQ(net_.banners().size(), 2u);
    // A tapped banner reports closed when the player comes back, after the show time.
    top->onAdClosed.add([this] { record("top closed"); });
    rect->hide();
    rect->click(); // hidden: cannot be tapped
    // Tapped at 1.0, so the close is due 5.0 s later, at 6.0; the update at 5.9 must still be
    // silent.
    top->click();
    advanceTo(5.9);
    EXPECT_TRUE(events_.empty());
    advanceTo(6.0);
    EXPECT_EQ(events_, (std::vector<std::string>{"top closed@60"}));
    // Dropping the caller's pointer is enough to take the banner out of the network's list, so
    // whoever creates a banner has to keep hold of it.
    rect.reset();
    EXPECT_EQ(net_.banners().size(), 1u);
}

TEST_F(AdsNetworkTest, AdvertsDroppedOrOutlivingTheNetworkAreSafe) {
    auto banner = net_.createBanner("b", ads::AdSize::Banner, ads::AdPosition::bottom());
    int calls = 0;
    banner->onAdLoaded.add([&] { ++calls; });
    banner->loadAd({});
    banner.reset(); // dropped while its load is pending
    // The load was due at 1.0. Going past that gives the network the chance to finish a load whose
    // advert no longer exists.
    advanceTo(2.0);
    EXPECT_EQ(calls, 0);

    // Declared outside the block so that it outlives the network, which is destroyed at the
    // closing brace with this advert's load still pending.
    std::shared_ptr<ads::Interstitial> survivor;
    {
        Network shortLived(config());
        shortLived.initialize("app");
        survivor = shortLived.createInterstitial("i");
        survivor->loadAd({});
    }
    // With its network gone, the advert must still accept calls: loading has nothing to ask, and
    // show() answers false.
    survivor->loadAd({});
    EXPECT_FALSE(survivor->show());
}

TEST_F(AdsNetworkTest, HandlerDroppingItsOwnBannerWhileRaisingIsSafe) {
    auto banner = net_.createBanner("b", ads::AdSize::Banner, ads::AdPosition::bottom());
    int later = 0;
    // The handler captures the test's own pointer by reference and clears it, so the banner loses
    // its owner in the middle of raising its event. The second handler must still run, which needs
    // the network to hold the banner until the raise is over.
    banner->onAdLoaded.add([&] { banner.reset(); });
    banner->onAdLoaded.add([&] { ++later; });
    banner->loadAd({});
    advanceTo(1.0);
    EXPECT_EQ(banner, nullptr);
    EXPECT_EQ(later, 1); // the advert lived until its handlers were done
}

TEST_F(AdsNetworkTest, RequestsAreLoggedWithTheirFlags) {
    auto inter = net_.createInterstitial("i");
    ads::AdRequest kid;
    kid.underAge = true;
    kid.nonPersonalized = true;
    inter->loadAd(kid);
    net_.rewardedVideo().loadAd({}, "r");
    // No update has run yet: a request is logged when loadAd is called, not when it is answered.
    ASSERT_EQ(net_.requests().size(), 2u);
    EXPECT_EQ(net_.requests()[0].kind, "interstitial");
    EXPECT_TRUE(net_.requests()[0].request.underAge);
    EXPECT_TRUE(net_.requests()[0].request.nonPersonalized);
    EXPECT_EQ(net_.requests()[1].unitId, "r");
    EXPECT_FALSE(net_.requests()[1].request.underAge);
    // seq gives the order of requests made at the same clock time, as these two are.
    EXPECT_LT(net_.requests()[0].seq, net_.requests()[1].seq);
}

TEST_F(AdsNetworkTest, ThrowingHandlerIsReportedAndTheOthersStillRun) {
    std::vector<std::string> errors;
    // The sink gets the exception's text as a view, and the test copies it into a string to keep
    // it beyond the call.
    net_.setErrorSink([&](std::string_view e) { errors.emplace_back(e); });
    auto a = net_.createInterstitial("a");
    auto b = net_.createInterstitial("b");
    a->onAdLoaded.add([] { throw std::runtime_error("handler broke"); });
    b->onAdLoaded.add([this] { record("b loaded"); });
    a->loadAd({});
    b->loadAd({});
    advanceTo(1.0);
    EXPECT_EQ(errors, (std::vector<std::string>{"handler broke"}));
    EXPECT_EQ(events_, (std::vector<std::string>{"b loaded@10"}));
    // The advert counts as loaded although its own handler threw, and b, due in the same update,
    // still gets its event.
    EXPECT_TRUE(a->isLoaded());
}

TEST_F(AdsNetworkTest, MediationTestScreenReportsItsDismissal) {
    std::vector<std::string> got;
    net_.onMediationTestSuiteDismissed.add([&](const std::string& arg) { got.push_back(arg); });
    net_.openMediationTestSuite();
    EXPECT_EQ(net_.screen(), Network::Screen::TestSuite);
    net_.dismissMediationTestSuite();
    // Like closing an advert, dismissing is reported by the next update and not from inside the
    // call.
    EXPECT_TRUE(got.empty());
    advanceTo(0.1);
    EXPECT_EQ(got, (std::vector<std::string>{"dismissed"}));
    EXPECT_EQ(net_.screen(), Network::Screen::None);
    net_.dismissMediationTestSuite(); // not open: nothing more
    advanceTo(0.2);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdsNetworkTest, HandlerReloadingOnCloseIsAnsweredOnALaterUpdate) {
    ads::NetworkConfig c = config();
    // With no delay, a load is due at the very time it is asked for. That makes the reload below
    // ready during the update that raises the close.
    c.loadDelay = 0;
    net_.setConfig(c);
    auto inter = net_.createInterstitial("i");
    int loads = 0;
    inter->onAdLoaded.add([&] { ++loads; });
    // Captured by reference: a copy of the shared pointer, stored in the interstitial's own event,
    // would make the advert own itself and never be freed.
    inter->onAdClosed.add([&] { inter->loadAd({}); });
    inter->loadAd({});
    advanceTo(0);
    ASSERT_TRUE(inter->show());
    advanceTo(5.0);
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(inter->isLoaded());
    // The time is again 5.0, but this is a new update, and it answers the reload. Had the update
    // before answered it too, a handler that reloads could be served again within one call.
    advanceTo(5.0);
    EXPECT_EQ(loads, 2);
}

TEST(AdsEvent, HandlersRemovedWhileRaisingAreSkippedAndAddedOnesWait) {
    ads::Event<int> e;
    std::vector<std::string> calls;
    // The first handler needs the second one's id, which exists only after the second add, so it
    // captures this variable by reference and reads it during the raise.
    ads::Event<int>::Id second = 0;
    e.add([&](int v) {
        calls.push_back("first " + std::to_string(v));
        e.remove(second);
        e.add([&](int) { calls.push_back("added"); });
    });
    second = e.add([&](int) { calls.push_back("second"); });
    e.raise(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1"}));
    EXPECT_FALSE(e.contains(second));
    // The first handler and the one it added are left. The added one is in the event but was not
    // called by the raise that added it.
    EXPECT_EQ(e.size(), 2u);
}

TEST(AdsSecondNetwork, AnswersWhatItWasToldAtItsDefaultLocation) {
    ads::SecondNetwork second(false);
    EXPECT_FALSE(second.hasRewardedVideo());
    // The constructor's flag is just the starting answer; the setter replaces it.
    second.setHasRewardedVideo(true);
    EXPECT_TRUE(second.hasRewardedVideo());
}

} // namespace
