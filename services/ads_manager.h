// The persistent ads manager: adverts, rewarded videos, pop-ups and analytics events. Callers reach it
// through Instance and skip the call while it is empty.
// For now only the surface the gameplay code calls; its behaviour is still to come.
#pragma once

#include <string>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "services/ads_placement.h"
#include "services/reward_types.h"

class AdsManager : public engine::Component, public AdsPlacement {
public:
    static inline engine::Ref<AdsManager> Instance; // the live manager; empty until one wakes

    engine::Ref<engine::SceneObject> CanvasObj; // parent of pop-ups; the menu or the HUD registers itself
    OnRewardedVideo OnRewardedVideoCallBack;    // raised when a rewarded video pays

    // Banners.
    virtual void ShowBannerBottom() {}
    virtual void HideBannerRectangle() {}
    // Rewarded video: whether one is loaded; show it promising that reward.
    virtual bool HasRewardedVideo() { return false; }
    virtual void ShowRewardedVideo(RewardType rewardType, int rewardAmount) {}
    // The rate-us prompt, unless the player already rated.
    virtual void ShowRateUsPopUp() {}
    // The consent question again (the player changes an earlier answer).
    virtual void ShowConsentPopup() {}
    // Analytics event of exactly that name.
    virtual void SetEvent(std::string eventName) {}
    // A dialog box; image may be empty.
    virtual void ShowPopUp(std::string popUpName, std::string heading, std::string positiveButtonText,
                           std::string negativeButtonText, std::string instruction, engine::AssetRef image) {}

    void OnLoading() override {}
    void OnHomeButton() override {}
    void OnNextButton() override {}
    void OnReplayButton() override {}
    void OnGamePause() override {}
    void OnGameFail() override {}
    void OnGameComplete() override {}
    void OnMoreGames() override {}
    void OnExitScreen() override {}
    void OnSettingsScreen() override {}
};

// A component's hold on the rewarded-video event of the manager that was live when it subscribed: made
// when the component is enabled, dropped when it is disabled. Nothing is held while no manager exists.
class RewardedVideoSubscription {
public:
    template <class T> void subscribe(T& owner, void (T::*handler)(RewardVideoResults, RewardType, int)) {
        if (id_ != 0 || !AdsManager::Instance) return;
        ads_ = AdsManager::Instance;
        engine::Ref<T> self(&owner);
        id_ = ads_->OnRewardedVideoCallBack.add([self, handler](RewardVideoResults r, RewardType t, int v) {
            if (self) (self.get()->*handler)(r, t, v);
        });
    }
    void unsubscribe() {
        if (id_ != 0 && ads_) ads_->OnRewardedVideoCallBack.remove(id_);
        id_ = 0;
        ads_.reset();
    }

private:
    OnRewardedVideo::Id id_ = 0;
    engine::Ref<AdsManager> ads_; // the manager that holds the subscription
};

void registerAdsManager();
