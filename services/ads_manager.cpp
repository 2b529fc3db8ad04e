#include "services/ads_manager.h"

#include "platform/engine/registry.h"

void registerRewardEnums() {
    engine::registerEnum<RewardType>("RewardType", {{"Cash", RewardType::Cash},
                                                    {"Gold", RewardType::Gold},
                                                    {"Coins", RewardType::Coins},
                                                    {"Grenades", RewardType::Grenades},
                                                    {"InventoryItem", RewardType::InventoryItem},
                                                    {"Shield", RewardType::Shield},
                                                    {"DoubleReward", RewardType::DoubleReward},
                                                    {"MainMenuCash", RewardType::MainMenuCash},
                                                    {"ContinueGame", RewardType::ContinueGame},
                                                    {"FlashBang", RewardType::FlashBang},
                                                    {"DamageGrenade", RewardType::DamageGrenade}});
    engine::registerEnum<RewardVideoResults>("RewardVideoResults",
                                             {{"Completed", RewardVideoResults::Completed},
                                              {"Skipped", RewardVideoResults::Skipped},
                                              {"Failed", RewardVideoResults::Failed}});
}

void registerAdsManager() {
    engine::registerType<AdsManager>("AdsManager")
        .op("ShowBannerBottom", &AdsManager::ShowBannerBottom)
        .op("HideBannerRectangle", &AdsManager::HideBannerRectangle)
        .op("HasRewardedVideo", &AdsManager::HasRewardedVideo)
        .op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
        .op("SetEvent", &AdsManager::SetEvent)
        .op("ShowPopUp", &AdsManager::ShowPopUp)
        .op("OnLoading", &AdsManager::OnLoading)
        .op("OnHomeButton", &AdsManager::OnHomeButton)
        .op("OnNextButton", &AdsManager::OnNextButton)
        .op("OnReplayButton", &AdsManager::OnReplayButton)
        .op("OnGamePause", &AdsManager::OnGamePause)
        .op("OnGameFail", &AdsManager::OnGameFail)
        .op("OnGameComplete", &AdsManager::OnGameComplete)
        .op("OnMoreGames", &AdsManager::OnMoreGames)
        .op("OnExitScreen", &AdsManager::OnExitScreen)
        .op("OnSettingsScreen", &AdsManager::OnSettingsScreen);
}
