/*
 * Passes button presses of the panel on to the live ads manager and gets no result back. A press
 * arrives at a method under the name registered at the end, goes through onManager, and there runs
 * a small lambda on the manager. The placement buttons call the same methods that AdsPlacement
 * declares for the game flow, so what appears is decided by the manager and not here.
 */
#include "services/ads_test_manager.h"

#include "platform/engine/registry.h"
#include "services/ads_manager.h"

namespace {

// The panel is only used with a live manager; without one a press does nothing.
template <class F> void onManager(F f) {
    // Instance is read at the press and not kept, so a manager that has gone or been replaced
    // since the last press is not used.
    if (AdsManager::Instance) f(*AdsManager::Instance);
}

} // namespace

void AdsTestManager::ShowBannerBottom() { onManager([](AdsManager& m) { m.ShowBannerBottom(); }); }
void AdsTestManager::ShowBannerTop() { onManager([](AdsManager& m) { m.ShowBannerTop(); }); }
void AdsTestManager::ShowBannerRect() { onManager([](AdsManager& m) { m.ShowBannerRectangle(); }); }
// The rectangle is the one banner this panel can hide again; the bottom and top ones only have a
// show button.
void AdsTestManager::HideBannerRect() { onManager([](AdsManager& m) { m.HideBannerRectangle(); }); }
// Uses the loading placement, so it does the same as EveryLoadingScreen.
void AdsTestManager::ShowTestInterstitial() { onManager([](AdsManager& m) { m.OnLoading(); }); }
void AdsTestManager::EveryLoadingScreen() { onManager([](AdsManager& m) { m.OnLoading(); }); }
void AdsTestManager::GamePausePanel() { onManager([](AdsManager& m) { m.OnGamePause(); }); }
void AdsTestManager::GameFailPanel() { onManager([](AdsManager& m) { m.OnGameFail(); }); }
void AdsTestManager::GameCompletePanel() { onManager([](AdsManager& m) { m.OnGameComplete(); }); }
// Despite the Exit in its name this is the more-games placement; the exit placement belongs to
// ExitGamePanel.
void AdsTestManager::MoreGameExitPanel() { onManager([](AdsManager& m) { m.OnMoreGames(); }); }
void AdsTestManager::ExitGamePanel() { onManager([](AdsManager& m) { m.OnExitScreen(); }); }
void AdsTestManager::ReplayButton() { onManager([](AdsManager& m) { m.OnReplayButton(); }); }
void AdsTestManager::HomeButton() { onManager([](AdsManager& m) { m.OnHomeButton(); }); }
void AdsTestManager::SettingsGamePanel() { onManager([](AdsManager& m) { m.OnSettingsScreen(); }); }
// Asks for a video that promises 100 of Cash. The panel does not subscribe to the reward event, so
// a payout shows up only where other code listens for it.
void AdsTestManager::ShowTestRewardedVideo() {
    onManager([](AdsManager& m) { m.ShowRewardedVideo(RewardType::Cash, 100); });
}
// SetEvent takes the name exactly as given, without the level prefix that CustomEvent builds.
void AdsTestManager::OnAnalyticsTest() { onManager([](AdsManager& m) { m.SetEvent("AdsManager_Test"); }); }
void AdsTestManager::ShowRateUsPopUp() { onManager([](AdsManager& m) { m.ShowRateUsPopUp(); }); }
void AdsTestManager::ShowRateUsDialog() { onManager([](AdsManager& m) { m.ShowRateUsPopUp(); }); }

// The names are plain strings, so renaming a C++ method does not change the name it is registered
// under. The operations from LeaderBoardLogin on have empty bodies but stay registered, so their
// names still resolve.
void registerAdsTestManager() {
    engine::registerType<AdsTestManager>("AdsTestManager")
        .field("name", &AdsTestManager::name)
        .field("rank", &AdsTestManager::rank)
        .field("score", &AdsTestManager::score)
        .op("ShowBannerBottom", &AdsTestManager::ShowBannerBottom)
        .op("ShowBannerTop", &AdsTestManager::ShowBannerTop)
        .op("ShowBannerRect", &AdsTestManager::ShowBannerRect)
        .op("HideBannerRect", &AdsTestManager::HideBannerRect)
        .op("ShowTestInterstitial", &AdsTestManager::ShowTestInterstitial)
        .op("EveryLoadingScreen", &AdsTestManager::EveryLoadingScreen)
        .op("GamePausePanel", &AdsTestManager::GamePausePanel)
        .op("GameFailPanel", &AdsTestManager::GameFailPanel)
        .op("GameCompletePanel", &AdsTestManager::GameCompletePanel)
        .op("MoreGameExitPanel", &AdsTestManager::MoreGameExitPanel)
        .op("ExitGamePanel", &AdsTestManager::ExitGamePanel)
        .op("ReplayButton", &AdsTestManager::ReplayButton)
        .op("HomeButton", &AdsTestManager::HomeButton)
        .op("SettingsGamePanel", &AdsTestManager::SettingsGamePanel)
        .op("ShowTestRewardedVideo", &AdsTestManager::ShowTestRewardedVideo)
        .op("OnAnalyticsTest", &AdsTestManager::OnAnalyticsTest)
        .op("ShowRateUsPopUp", &AdsTestManager::ShowRateUsPopUp)
        .op("ShowRateUsDialog", &AdsTestManager::ShowRateUsDialog)
        .op("LeaderBoardLogin", &AdsTestManager::LeaderBoardLogin)
        .op("LeaderBoardShow", &AdsTestManager::LeaderBoardShow)
        .op("LeaderBoardAddScore", &AdsTestManager::LeaderBoardAddScore)
        .op("LeaderBoardLogout", &AdsTestManager::LeaderBoardLogout)
        .op("AchievementShow", &AdsTestManager::AchievementShow)
        .op("AchievementUnlock", &AdsTestManager::AchievementUnlock)
        .op("LeaderboardInfo", &AdsTestManager::LeaderboardInfo)
        .op("ThirdNetworkTest", &AdsTestManager::ThirdNetworkTest);
}
