// Every button of the advert test panel reaches the ads manager's operation it names.

#include "services/ads_test_manager.h"

#include "tests/unit/promo/promo_fixture.h"

namespace promotest {
namespace {

// Records the manager calls the panel makes, without a network behind it.
class RecordingAds : public AdsManager {
public:
    // One entry per call in the order made, with any arguments after the name, so a test can
    // compare a whole press with a single string.
    std::vector<std::string> calls;

    // Registers the recorder as the shared instance, which is where the panel's calls have to
    // arrive. The empty start and onDestroy below keep the base class's own versions from running.
    void awake() override { Instance = this; }
    void start() override {}
    void onDestroy() override {}
    void ShowBannerBottom() override { calls.push_back("ShowBannerBottom"); }
    void HideBannerRectangle() override { calls.push_back("HideBannerRectangle"); }
    void ShowRewardedVideo(RewardType type, int amount) override {
        // The enum is written as its number, so a call with Cash and 100 is recorded as the name,
        // that number and 100, separated by blanks.
        calls.push_back("ShowRewardedVideo " + std::to_string(static_cast<int>(type)) + " " + std::to_string(amount));
    }
    void SetEvent(std::string eventName) override { calls.push_back("SetEvent " + eventName); }
    void ShowRateUsPopUp() override { calls.push_back("ShowRateUsPopUp"); }
    void OnLoading() override { calls.push_back("OnLoading"); }
    void OnHomeButton() override { calls.push_back("OnHomeButton"); }
    void OnReplayButton() override { calls.push_back("OnReplayButton"); }
    void OnGamePause() override { calls.push_back("OnGamePause"); }
    void OnGameFail() override { calls.push_back("OnGameFail"); }
    void OnGameComplete() override { calls.push_back("OnGameComplete"); }
    void OnMoreGames() override { calls.push_back("OnMoreGames"); }
    void OnExitScreen() override { calls.push_back("OnExitScreen"); }
    void OnSettingsScreen() override { calls.push_back("OnSettingsScreen"); }
};

using AdsPanelTest = PromoFixture;

TEST_F(AdsPanelTest, EveryButtonReachesItsManagerOperation) {
    // The pointers are declared outside the block because the batch ends at its closing brace,
    // while both components are used until the end of the test.
    RecordingAds* ads = nullptr;
    AdsTestManager* panel = nullptr;
    {
        engine::Engine::LoadBatch batch(engine);
        ads = &scene.createObject("Ads").addComponent<RecordingAds>();
        panel = &scene.createObject("Panel").addComponent<AdsTestManager>();
    }
    frame();
    // Taken from the enum instead of written out, so renumbering RewardType does not break the
    // expected text.
    const std::string cash = std::to_string(static_cast<int>(RewardType::Cash));
    // Button names and manager calls are not one to one: two buttons lead to OnLoading and two to
    // ShowRateUsPopUp. The last two rows must succeed as operations without calling the manager.
    struct Case {
        const char* button;
        std::string call; // empty: nothing reaches the manager
    } cases[] = {{"ShowBannerBottom", "ShowBannerBottom"},
                 {"HideBannerRect", "HideBannerRectangle"},
                 {"ShowTestInterstitial", "OnLoading"},
                 {"EveryLoadingScreen", "OnLoading"},
                 {"GamePausePanel", "OnGamePause"},
                 {"GameFailPanel", "OnGameFail"},
                 {"GameCompletePanel", "OnGameComplete"},
                 {"MoreGameExitPanel", "OnMoreGames"},
                 {"ExitGamePanel", "OnExitScreen"},
                 {"ReplayButton", "OnReplayButton"},
                 {"HomeButton", "OnHomeButton"},
                 {"SettingsGamePanel", "OnSettingsScreen"},
                 {"ShowTestRewardedVideo", "ShowRewardedVideo " + cash + " 100"},
                 {"OnAnalyticsTest", "SetEvent AdsManager_Test"},
                 {"ShowRateUsPopUp", "ShowRateUsPopUp"},
                 {"ShowRateUsDialog", "ShowRateUsPopUp"},
                 {"LeaderBoardLogin", ""},
                 {"AchievementUnlock", ""}};
    for (const Case& c : cases) {
        // Clearing before each press means the list holds the calls of this button alone.
        ads->calls.clear();
        std::string error;
        // An operation name the panel does not know stops the test here with its error text, so a
        // renamed button is not mistaken for one that does nothing.
        ASSERT_TRUE(engine::callOperation(*panel, c.button, &error)) << c.button << ": " << error;
        // Whole lists are compared, so an extra or repeated call fails too. An empty expectation
        // becomes an empty list, not a list holding one empty string.
        EXPECT_EQ(ads->calls, c.call.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.call})
            << c.button;
    }
    ads->calls.clear();
    // This clears the shared reference while the test keeps its own pointer to the recorder, whose
    // list is read below. The press must still count as a successful operation.
    AdsManager::Instance.reset(); // no manager: a press does nothing
    EXPECT_TRUE(engine::callOperation(*panel, "GamePausePanel", nullptr));
    EXPECT_TRUE(ads->calls.empty());
}

} // namespace
} // namespace promotest
