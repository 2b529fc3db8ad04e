// The persistent ads manager: adverts, rewarded videos, pop-ups, the consent questions and analytics
// events. It lives in the boot scene, survives every scene change and destroys any later copy of itself.
// Callers reach it through Instance and skip the call while it is empty.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ads/network.h"
#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/routine.h"
#include "services/ads_placement.h"
#include "services/reward_types.h"

namespace prefs {
class Store;
}
namespace analytics {
class Analytics;
}

class AdsManager : public engine::Component, public AdsPlacement {
public:
    static inline engine::Ref<AdsManager> Instance; // the live manager; empty until one wakes

    bool TestMode = false;                      // every first request uses the network's test ids
    engine::Ref<engine::SceneObject> CanvasObj; // parent of pop-ups; the menu or the HUD registers itself
    engine::TemplateRef DialogBox;              // carries the DialogBox component
    engine::TemplateRef Loading;                // carries the loading-screen component
    RewardVideoResults _rewardVideoResults = RewardVideoResults::Failed;
    RewardType _rewardType = RewardType::Cash;
    int _rewardValue = 0;
    std::string countryCode; // from the IP lookup; empty until one succeeds
    int level = 0;           // used by CustomEvent
    bool analyticsInitialized = false;
    OnRewardedVideo OnRewardedVideoCallBack; // raised when a rewarded video pays
    std::string adAppId;
    float screenDpi = 160; // dots per inch of the screen the banners are placed on

    std::string bannerBottomId, bannerTopId, bannerRectId;
    std::string onLoadingInterstitialId, onHomeInterstitialId, onNextInterstitialId, onReplayInterstitialId,
        onPauseInterstitialId, onGameFailInterstitialId, onGameCompleteInterstitialId,
        onMoreGamesInterstitialId, onExitInterstitialId, onSettingsInterstitialId;
    std::string rewardedVideoAdId;

    using Slot = std::shared_ptr<ads::Interstitial>;
    Slot onLoadingInterstitial, onHomeInterstitial, onNextInterstitial, onReplayInterstitial,
        onPauseInterstitial, onGameFailInterstitial, onGameCompleteInterstitial, onMoreGamesInterstitial,
        onExitInterstitial, onSettingsInterstitial;
    std::shared_ptr<ads::BannerView> bannerViewBottom;
    std::optional<ads::AdRequest> bannerRequestBottom;
    std::shared_ptr<ads::BannerView> bannerViewTop;
    std::optional<ads::AdRequest> bannerRequestTop;
    std::shared_ptr<ads::BannerView> bannerViewRect;
    std::optional<ads::AdRequest> bannerRequestRect;
    std::optional<ads::AdRequest> interstitialRequest; // of the last interstitial requested; serves reloads
    Slot adServed;                                     // the slot last shown; reloaded when it closes
    ads::RewardedVideo* rewardBasedVideo = nullptr;    // the network's single video; none until requested
    std::optional<ads::AdRequest> rewardedRequest;

    void awake() override;
    void start() override;
    void onDestroy() override;

    // Start-up.
    void InitializeAds();
    void InitializeAdNetwork();
    void InitializeAnalytics();
    engine::Routine StartRequesting();

    // Consent and pop-ups.
    engine::Routine CheckConsent();
    void StartConsent();
    void AskConsent();
    void ShowAgePopUp();
    void ShowIPPermissionPopUp();
    void SetConsent(bool consent);
    void IPPermissionResult(bool permission);
    void SetUnderAge(bool underAge); // the age question's answer; later requests carry it
    // The rate-us prompt, unless the player already rated.
    virtual void ShowRateUsPopUp();
    // The consent question again (the player changes an earlier answer).
    virtual void ShowConsentPopup();
    // A dialog box; image may be empty. The form follows from which texts are empty.
    virtual void ShowPopUp(std::string popUpName, std::string heading, std::string positiveButtonText,
                           std::string negativeButtonText, std::string instruction, engine::AssetRef image);
    engine::SceneObject* GetCanvas() const;
    void SetCanvas(engine::SceneObject* canvas);
    void LoadScene(std::string sceneName);
    void LoadScene(int sceneIndex);
    int Cash() const;       // "GameCash", 200 when absent
    void Cash(int value);   // adds value to the stored amount
    void ShowMediationTestSuite();

    // Banners.
    virtual void ShowBannerBottom();
    void ShowBannerTop();
    void ShowBannerRectangle();
    void HideBannerBottom();
    void HideBannerTop();
    virtual void HideBannerRectangle();
    void RequestBannerBottom();
    void RequestBannerTop();
    void RequestBannerRectangle();
    int ConvertPixelsToDP(float pixels) const;

    // Interstitials.
    void RequestInterstitial(Slot& slot, const std::string& unitId);
    bool HasInterstitial(Slot& slot);
    void ShowInterstitial(Slot& slot);
    void SetCurrentInterstitial(Slot& slot) { adServed = slot; }

    // Rewarded video: whether one is loaded; show it promising that reward.
    void RequestRewardedVideo();
    virtual bool HasRewardedVideo();
    virtual void ShowRewardedVideo(RewardType rewardType, int rewardAmount);
    void OnVideoRewarded();

    // Analytics.
    virtual void SetEvent(std::string eventName); // an event of exactly that name
    void CustomEvent(std::string title);          // "UnknownQMTXV_Level_" + level (2 digits) + "_" + title
    void SetScreenName(std::string name);         // screen class "Active"
    void SetEventWithParam(std::string screenName, std::string eventName, int value) {}

    void OnLoading() override;
    void OnHomeButton() override;
    void OnNextButton() override;
    void OnReplayButton() override;
    void OnGamePause() override;
    void OnGameFail() override;
    void OnGameComplete() override;
    void OnMoreGames() override;
    void OnExitScreen() override;
    void OnSettingsScreen() override;

    // What every request carries: non-personalised unless the player consented or is known to be outside
    // the consent countries; under-age after the age question's Yes.
    ads::AdRequest currentRequest() const;

private:
    void placement(Slot& slot);
    void placeUnderCanvas(engine::SceneObject& popUp);
    engine::SceneObject* makeDialog();
    void refreshRequests(); // consent changed: later loads carry the new answer
    void readSettings();
    ads::Network* network() const;
    analytics::Analytics* analytics() const;
    prefs::Store& store() const;

    bool duplicate_ = false;
    ads::Event<>::Id rewardHandler_ = 0;
    ads::Event<>::Id rewardClosedHandler_ = 0; // loads the next video once one closes
    void reloadRewardedVideo();                 // asks for the next video unless one is loaded
    uint64_t dismissedHandler_ = 0;
};

// The consent country list (the thirty-two the game was made for, plus "GR" and "GB", the codes the
// lookup actually answers for Greece and the United Kingdom).
bool isConsentCountry(std::string_view code);
// "countryCode" of the lookup's JSON answer when it is two capital letters; nothing otherwise.
std::optional<std::string> countryFromLookup(std::string_view answer);
// "UnknownQMTXV_Level_" + level with at least two digits + "_" + title.
std::string customEventName(int level, std::string_view title);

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
