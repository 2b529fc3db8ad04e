// A diagnostics panel: each button calls one operation of the ads manager, so every banner, placement,
// rewarded video, analytics call and pop-up can be tried by hand. No state of its own.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/ui/graphic.h"

class AdsTestManager : public engine::Component {
public:
    engine::Ref<ui::Text> name; // labels of the panel; nothing writes them
    engine::Ref<ui::Text> rank;
    engine::Ref<ui::Text> score;

    void ShowBannerBottom();
    void ShowBannerTop();
    void ShowBannerRect();
    void HideBannerRect();
    void ShowTestInterstitial();
    void EveryLoadingScreen();
    void GamePausePanel();
    void GameFailPanel();
    void GameCompletePanel();
    void MoreGameExitPanel();
    void ExitGamePanel();
    void ReplayButton();
    void HomeButton();
    void SettingsGamePanel();
    void ShowTestRewardedVideo();
    void OnAnalyticsTest();
    void ShowRateUsPopUp();
    void ShowRateUsDialog();
    // Leaderboards, achievements and a third network are not part of this build: they do nothing.
    void LeaderBoardLogin() {}
    void LeaderBoardShow() {}
    void LeaderBoardAddScore() {}
    void LeaderBoardLogout() {}
    void AchievementShow() {}
    void AchievementUnlock() {}
    void LeaderboardInfo() {}
    void ThirdNetworkTest() {}
};

void registerAdsTestManager();
