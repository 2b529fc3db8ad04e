// The advert test panel on the real ads manager and the simulated network: its rewarded video pays
// (Completed, Cash, 100), which no game component takes, and a placement whose slot is empty only loads.

#include "core/pref_keys.h"
#include "services/ads_test_manager.h"
#include "ui/main_menu_controller.h"
#include "tests/unit/ads_manager/ads_manager_fixture.h"

namespace adstest {
namespace {

using TestPanel = AdsFixture;

AdsTestManager& makePanel(engine::Scene& scene, engine::Engine& engine) {
    engine::Engine::LoadBatch batch(engine);
    return scene.createObject("AdsTestPanel").addComponent<AdsTestManager>();
}

TEST_F(TestPanel, TheRewardedVideoPaysCashOneHundredThatNoGameComponentTakes) {
    AdsManager& m = makeManager();
    AdsTestManager& panel = makePanel(scene, engine);
    {
        engine::Engine::LoadBatch batch(engine);
        scene.createObject("Menu").addComponent<MainMenuController>(); // a payer of its own kind of video
    }
    seconds(3); // the request sequence has loaded the video
    std::vector<std::string> paid;
    m.OnRewardedVideoCallBack.add([&paid](RewardVideoResults r, RewardType t, int v) {
        paid.push_back(std::to_string(static_cast<int>(r)) + " " + std::to_string(static_cast<int>(t)) + " " +
                       std::to_string(v));
    });
    store->setInt(keys::Dollars, 250);
    ASSERT_TRUE(m.HasRewardedVideo());
    std::string error;
    ASSERT_TRUE(engine::callOperation(panel, "ShowTestRewardedVideo", &error)) << error;
    seconds(4); // the simulated viewer watches it to the end
    const std::string completedCash100 = std::to_string(static_cast<int>(RewardVideoResults::Completed)) + " " +
                                         std::to_string(static_cast<int>(RewardType::Cash)) + " 100";
    EXPECT_EQ(paid, std::vector<std::string>{completedCash100});
    EXPECT_EQ(m._rewardVideoResults, RewardVideoResults::Completed);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 250) << "nothing pays Cash";

    // The same road with the menu's own kind does pay: the check above could have caught a payer.
    seconds(1);
    ASSERT_TRUE(m.HasRewardedVideo());
    m.ShowRewardedVideo(RewardType::MainMenuCash, MainMenuController::kVideoCash);
    seconds(4);
    EXPECT_EQ(store->getInt(keys::Dollars, 0), 250 + MainMenuController::kVideoCash);
}

TEST_F(TestPanel, ThePausePlacementWithAnEmptySlotShowsNothingAndLoadsIt) {
    ads::NetworkConfig c = net->config();
    c.fill = false;
    net->setConfig(c);
    AdsManager& m = makeManager();
    AdsTestManager& panel = makePanel(scene, engine);
    seconds(3);
    const std::size_t before = net->requests().size();
    panel.GamePausePanel();
    EXPECT_TRUE(net->shows().empty());
    ASSERT_EQ(net->requests().size(), before + 1);
    EXPECT_EQ(net->requests().back().unitId, m.onPauseInterstitial->unitId());
}

} // namespace
} // namespace adstest
