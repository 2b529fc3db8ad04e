/*
 * Runs the game's ads, consent questions and analytics from one object that is kept across scenes.
 * awake settles which instance stays and reads the settings; start then sets up the ad network and
 * analytics, spreads the ad requests over time and looks up the player's country, which may lead
 * to the age question. SetConsent and SetUnderAge store the answers and rewrite the kept ad
 * requests, so later loads carry them. Game events show interstitials through placement, while a
 * rewarded video reports its reward through OnRewardedVideoCallBack. Without a network or
 * analytics service the calls that need one do nothing.
 */
#include "services/ads_manager.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "core/game_prefs.h"
#include "core/pref_keys.h"
#include "platform/ads/ads_service.h"
#include "platform/analytics/analytics.h"
#include "platform/app/app_service.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/templates.h"
#include "platform/engine/transform.h"
#include "platform/web/web_service.h"
#include "services/dialog_box.h"
#include "ui/loading.h"

namespace {

constexpr double kRequestStep = 0.2; // seconds between the steps of the request sequence
// Cash() falls back to this while no balance is stored, so a first addition counts from it: adding
// 50 stores 250.
constexpr int kDefaultGameCash = 200;
constexpr const char* kUnderAge = "UserUnderAge"; // "true" after the age question's Yes

// Greece and the United Kingdom appear under both of their codes (EL and GR, UK and GB). The array
// size must equal the number of entries: spare slots would be empty strings, and an unknown, empty
// countryCode would then match.
constexpr std::array<std::string_view, 34> kConsentCountries{
    "BE", "EL", "LT", "PT", "BG", "ES", "LU", "RO", "CZ", "FR", "HU", "SI", "DK", "HR", "MT", "SK", "DE",
    "IT", "NL", "FI", "EE", "CY", "AT", "SE", "IE", "LV", "PL", "UK", "CH", "NO", "IS", "LI", "GR", "GB"};

} // namespace

// An exact comparison, so "de" and an empty code both answer false.
bool isConsentCountry(std::string_view code) {
    return std::find(kConsentCountries.begin(), kConsentCountries.end(), code) != kConsentCountries.end();
}

// Each step that fails (bad JSON, not an object, no string under countryCode) gives nullopt, so
// the caller can tell a useless answer from a country that needs no consent.
std::optional<std::string> countryFromLookup(std::string_view answer) {
    engine::json::ParseResult parsed = engine::json::parse(answer, "ip lookup");
    if (!parsed || !parsed.value->isObject()) return std::nullopt;
    const engine::json::Value* code = parsed.value->find("countryCode");
    if (!code || !code->isString()) return std::nullopt;
    const std::string& s = code->asString();
    // "DE" passes; "de", "DEU" and "D1" do not. Lower case is refused rather than converted, as
    // isConsentCountry compares exactly.
    if (s.size() != 2 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
        return std::nullopt;
    return s;
}

std::string customEventName(int level, std::string_view title) {
    char digits[16];
    // Pads to at least two digits and never cuts: level 3 with title "Start" ends in
    // "Level_03_Start", level 120 in "Level_120_Start". Sixteen characters hold any 32-bit int
    // with its sign and terminator.
    std::snprintf(digits, sizeof digits, "%02d", level);
    return "UnknownQMTXV_Level_" + std::string(digits) + "_" + std::string(title);
}

// ---- lifecycle ----

ads::Network* AdsManager::network() const {
    // Looked up on every call instead of being kept, so callers must test for null each time.
    auto* service = engine().service<ads::AdsService>();
    return service ? &service->network() : nullptr;
}

analytics::Analytics* AdsManager::analytics() const {
    return engine().service<analytics::Analytics>();
}

prefs::Store& AdsManager::store() const {
    return storeOf(engine());
}

void AdsManager::awake() {
    // A second manager, for example from a scene loaded again, removes itself and leaves Instance
    // alone. The flag is set because start and onDestroy can still run on this object, and neither
    // may touch the shared services for it.
    if (Instance && Instance.get() != this) {
        duplicate_ = true;
        engine().destroy(object());
        return;
    }
    Instance = this;
    engine().keepAcrossScenes(object());
    // Must happen before start, which passes these ids to the network.
    readSettings();
}

// The ids and switches shipped in settings "adsManager" (under the field names) override the scene's.
void AdsManager::readSettings() {
    auto* service = engine().service<app::AppService>();
    const engine::json::Value* section = service ? service->app().settings().find("adsManager") : nullptr;
    // Without a usable section the scene's values stay as they are.
    if (!section || !section->isObject()) return;
    // Overwrites a field only when the key exists and holds a string, so one wrong entry leaves
    // that field at the scene's value and does not affect the others.
    auto text = [&](const char* key, std::string& out) {
        if (const auto* v = section->find(key); v && v->isString()) out = v->asString();
    };
    if (const auto* v = section->find("TestMode"); v && v->isBool()) TestMode = v->asBool();
    text("adAppId", adAppId);
    text("bannerBottomId", bannerBottomId);
    text("bannerTopId", bannerTopId);
    text("bannerRectId", bannerRectId);
    text("onLoadingInterstitialId", onLoadingInterstitialId);
    text("onHomeInterstitialId", onHomeInterstitialId);
    text("onNextInterstitialId", onNextInterstitialId);
    text("onReplayInterstitialId", onReplayInterstitialId);
    text("onPauseInterstitialId", onPauseInterstitialId);
    text("onGameFailInterstitialId", onGameFailInterstitialId);
    text("onGameCompleteInterstitialId", onGameCompleteInterstitialId);
    text("onMoreGamesInterstitialId", onMoreGamesInterstitialId);
    text("onExitInterstitialId", onExitInterstitialId);
    text("onSettingsInterstitialId", onSettingsInterstitialId);
    text("rewardedVideoAdId", rewardedVideoAdId);
}

void AdsManager::start() {
    if (duplicate_) return;
    InitializeAds();
    InitializeAnalytics();
    if (ads::Network* net = network()) {
        // The handler is stored in the network and may be called after this manager is gone, so it
        // captures a Ref and tests it before use. The returned id is kept for onDestroy.
        engine::Ref<AdsManager> self(this);
        dismissedHandler_ = net->onMediationTestSuiteDismissed.add([self](const std::string& what) {
            if (self)
                self->engine().log().info("HandleMediationTestSuiteDismissed event received " + what);
        });
    }
    // Once per launch: the only manager that ever starts is the one from the boot scene.
    startRoutine(CheckConsent(), "CheckConsent");
}

void AdsManager::onDestroy() {
    if (duplicate_) return;
    // rewardBasedVideo points at an object obtained from the network, so it is touched only while
    // the network can still be found. An id of 0 means that no handler was attached.
    if (ads::Network* net = network()) {
        if (dismissedHandler_) net->onMediationTestSuiteDismissed.remove(dismissedHandler_);
        if (rewardHandler_ && rewardBasedVideo) rewardBasedVideo->onAdRewarded.remove(rewardHandler_);
        if (rewardClosedHandler_ && rewardBasedVideo) rewardBasedVideo->onAdClosed.remove(rewardClosedHandler_);
    }
    // Clears the shared reference only if it still names this object, so a newer owner is not
    // dropped.
    if (Instance.get() == this) Instance.reset();
}

void AdsManager::InitializeAds() {
    InitializeAdNetwork();
}

void AdsManager::InitializeAdNetwork() {
    ads::Network* net = network();
    if (!net) return;
    // The network is initialised before the first request; StartRequesting then runs as a routine,
    // so start does not wait for it.
    net->initialize(adAppId);
    startRoutine(StartRequesting(), "StartRequesting");
}

void AdsManager::InitializeAnalytics() {
    engine().log().info("Enabling data collection.");
    analytics::Analytics* a = analytics();
    // Leaves analyticsInitialized unset when there is no analytics service. Otherwise collection
    // is switched first, so the stored choice is in force before the login event at the end. Only
    // a stored "False" switches it off; a player who has not answered yet counts as allowed.
    if (!a) return;
    // A player who refused consent is not tracked.
    a->setCollectionEnabled(store().getString(keys::UserConsent) != "False");
    a->setUserProperty(analytics::kUserPropertySignUpMethod, "Google");
    a->setMinimumSessionDuration(10);
    a->setSessionTimeout(30 * 60);
    analyticsInitialized = true;
    a->logEvent(analytics::kEventLogin);
}

// Creates the ads one by one with 13 pauses of 0.2 seconds, about 2.6 seconds in all, instead of
// starting every load in one frame. Until its turn comes a slot is null, and the show, hide and
// placement methods skip null slots.
engine::Routine AdsManager::StartRequesting() {
    RequestBannerBottom();
    co_await engine::waitForSeconds(kRequestStep);
    // Each banner is hidden one step after its request, so that loading does not leave it on
    // screen; the game shows it when wanted. A ShowBannerBottom call made during that step is
    // undone here.
    HideBannerBottom();
    RequestBannerTop();
    co_await engine::waitForSeconds(kRequestStep);
    HideBannerTop();
    RequestBannerRectangle();
    co_await engine::waitForSeconds(kRequestStep);
    HideBannerRectangle();
    RequestRewardedVideo();
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onLoadingInterstitial, onLoadingInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onHomeInterstitial, onHomeInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onNextInterstitial, onNextInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onReplayInterstitial, onReplayInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onPauseInterstitial, onPauseInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onGameFailInterstitial, onGameFailInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onGameCompleteInterstitial, onGameCompleteInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onMoreGamesInterstitial, onMoreGamesInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onExitInterstitial, onExitInterstitialId);
    co_await engine::waitForSeconds(kRequestStep);
    RequestInterstitial(onSettingsInterstitial, onSettingsInterstitialId);
}

// ---- consent ----

engine::Routine AdsManager::CheckConsent() {
    auto* webService = engine().service<web::WebService>();
    auto* appService = engine().service<app::AppService>();
    // An unset ipLookup.url and a missing app service both end up as an empty string and take the
    // same path below.
    const std::string base = appService ? appService->app().settings().getString("ipLookup.url") : "";
    if (!webService || base.empty()) {
        // No lookup configured counts as a failed one: only a country found earlier could ask.
        StartConsent();
        co_return;
    }
    std::string url = base;
    // Drops one trailing slash so that the joined path does not contain two.
    if (!url.empty() && url.back() == '/') url.pop_back();
    // Bounded by the web layer's whole-request timeout.
    std::shared_ptr<web::Request> r = webService->get(url + "/json/", web::Origin::Settings);
    // r is held by the routine across the wait, which keeps the request alive until it ends.
    co_await engine::waitFor(*r);
    // A failed or empty request falls through and keeps the countryCode the manager already had,
    // so the question may still be asked. An answer that arrives without a valid code ends the
    // routine with no question.
    if (r->succeeded() && !r->text().empty()) {
        std::optional<std::string> code = countryFromLookup(r->text());
        if (!code) {
            engine().log().info("AdsManager: the IP lookup answered without a valid countryCode");
            co_return;
        }
        countryCode = *code;
    }
    // The answer may come while the boot scene still shows: ask where a canvas can hold the question.
    co_await engine::waitUntil([this] { return static_cast<bool>(CanvasObj); });
    StartConsent();
}

void AdsManager::StartConsent() {
    // Two gates: the country must be on the consent list, and no answer may be stored. An empty
    // countryCode fails the first, so an unknown country is not asked.
    if (!isConsentCountry(countryCode)) return;
    // A key that was never written reads as "false" through the default. SetConsent stores "true",
    // which ends the asking for later launches as well.
    if (store().getString(keys::ConsentReceived, "false") != "false") return;
    ShowAgePopUp();
    engine().log().info("asking consent");
}

// Asks regardless of country or an earlier answer, unlike StartConsent, so a player can change the
// choice.
void AdsManager::AskConsent() {
    ShowAgePopUp();
}

void AdsManager::ShowAgePopUp() {
    ShowPopUp("AgePopUp", "Age Verification", "Yes", "No", "Are you under 16?", {});
}

void AdsManager::ShowConsentPopup() {
    ShowPopUp("Consent", "Your Privacy", "Yes", "No",
              "Can we use your data to show you adverts tailored to you and to improve the game?", {});
}

void AdsManager::ShowIPPermissionPopUp() {
    // Only a stored "true" stops the question; after a No, IPPermissionResult stores "false" and
    // the next call asks again.
    if (store().getString(keys::IPPermission) == "true") {
        engine().log().info("IPPermission has been set, No need to show this pop up any more");
        return;
    }
    ShowPopUp("IPPermission", "User Permissions..!", "Yes", "No",
              "We are collecting your ip address for analytics purpose, Do you want us to allow this?", {});
}

// Stores the answer first, because refreshRequests reads it back from the store. Analytics follows
// at once, without waiting for the next launch.
void AdsManager::SetConsent(bool consent) {
    prefs::Store& s = store();
    // The spelling matters: InitializeAnalytics compares with "False" and currentRequest with
    // "True", both with a capital, while ConsentReceived on the next line uses lower case.
    s.setString(keys::UserConsent, consent ? "True" : "False");
    s.setString(keys::ConsentReceived, "true");
    engine().log().info("Consent Received");
    if (analytics::Analytics* a = analytics()) a->setCollectionEnabled(consent);
    refreshRequests();
}

void AdsManager::SetUnderAge(bool underAge) {
    // Lower case, as currentRequest compares with "true". Consent itself is not changed here.
    store().setString(kUnderAge, underAge ? "true" : "false");
    refreshRequests();
}

void AdsManager::IPPermissionResult(bool permission) {
    store().setString(keys::IPPermission, permission ? "true" : "false");
    store().setString(keys::PermissionGranted, "true");
}

void AdsManager::ShowRateUsPopUp() {
    if (store().getString(keys::RateUsClicked) == "true") {
        engine().log().info("User has rated this app, No need to show this pop up any more");
        return;
    }
    ShowPopUp("RateUsPopUp", "Will you Rate Us?", "Yes", "No",
              "You might have liked our game, tap on YES and give us a review.", {});
}

// Builds a request from the stored answers and countryCode at the moment of the call. Each load
// path copies the result into a member, and refreshRequests renews those copies.
ads::AdRequest AdsManager::currentRequest() const {
    const prefs::Store& s = storeOf(engine());
    ads::AdRequest r;
    const bool consented = s.getString(keys::UserConsent) == "True";
    // An empty countryCode does not count as outside, so an unknown country is treated like a
    // consent country.
    const bool outside = !countryCode.empty() && !isConsentCountry(countryCode);
    // Personalised ads need a stored Yes or a known country off the list. With "DE" and no answer
    // the request is non-personalised; with "US" and no answer it is not.
    r.nonPersonalized = !(consented || outside);
    r.underAge = s.getString(kUnderAge) == "true";
    return r;
}

void AdsManager::refreshRequests() {
    const ads::AdRequest now = currentRequest();
    // Only requests that were already made are rewritten; an empty one is filled when its ad is
    // first requested. Nothing is reloaded here: ads already loaded stay, and the new values count
    // from the next load that uses the copy.
    for (std::optional<ads::AdRequest>* r :
         {&bannerRequestBottom, &bannerRequestTop, &bannerRequestRect, &interstitialRequest, &rewardedRequest})
        if (r->has_value()) **r = now;
}

// ---- pop-ups and scenes ----

engine::SceneObject* AdsManager::makeDialog() {
    // The template is set in the scene, so a scene without it logs an error and callers get null,
    // which they must test.
    if (!DialogBox) {
        engine().log().error("AdsManager: no DialogBox template");
        return nullptr;
    }
    return engine::instantiate(engine(), DialogBox, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

void AdsManager::placeUnderCanvas(engine::SceneObject& popUp) {
    // Without a canvas the object stays where instantiate put it.
    if (CanvasObj) popUp.setParent(CanvasObj.get(), false);
}

// Creates the dialog, fills it and only then puts it under the canvas. The texts decide which
// SetPopUpDetails overload is used.
void AdsManager::ShowPopUp(std::string popUpName, std::string heading, std::string positiveButtonText,
                           std::string negativeButtonText, std::string instruction, engine::AssetRef image) {
    engine::SceneObject* popUp = makeDialog();
    if (!popUp) return;
    auto* dialog = popUp->getComponent<::DialogBox>();
    if (dialog) {
        // With an instruction but no negative text the dialog gets one button; with both it gets
        // two. With no instruction the dialog receives only heading, positive text and image, and
        // a negative text passed in is not used.
        if (negativeButtonText.empty() && !instruction.empty())
            dialog->SetPopUpDetails(popUpName, heading, positiveButtonText, instruction, image);
        else if (instruction.empty())
            dialog->SetPopUpDetails(popUpName, heading, positiveButtonText, image);
        else
            dialog->SetPopUpDetails(popUpName, heading, positiveButtonText, negativeButtonText, instruction,
                                    image, "");
    }
    placeUnderCanvas(*popUp);
}

void AdsManager::LoadScene(std::string sceneName) {
    // Scene changes go through the loading screen, so without its template nothing is loaded at
    // all.
    if (!Loading) return;
    engine::SceneObject* screen =
        engine::instantiate(engine(), Loading, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!screen) return;
    // The screen's own component does the loading; this method only creates the screen and hands
    // it the name.
    if (auto* l = screen->getComponent<::Loading>()) l->LoadScene(sceneName);
    placeUnderCanvas(*screen);
}

void AdsManager::LoadScene(int sceneIndex) {
    if (!Loading) return;
    engine::SceneObject* screen =
        engine::instantiate(engine(), Loading, engine::Vec3(0.0f), engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    if (!screen) return;
    // The same path as the overload by name, but with an index. The two are separate methods
    // because the component has an overload for each.
    if (auto* l = screen->getComponent<::Loading>()) l->LoadScene(sceneIndex);
    placeUnderCanvas(*screen);
}

engine::SceneObject* AdsManager::GetCanvas() const {
    return CanvasObj.get();
}

void AdsManager::SetCanvas(engine::SceneObject* canvas) {
    CanvasObj = canvas;
}

int AdsManager::Cash() const {
    return storeOf(engine()).getInt(keys::GameCash, kDefaultGameCash);
}

void AdsManager::Cash(int value) {
    // Adds to the balance instead of setting it: with 200 stored, Cash(50) stores 250 and
    // Cash(-30) stores 170. There is no lower bound here.
    store().setInt(keys::GameCash, value + Cash());
}

void AdsManager::ShowMediationTestSuite() {
    if (ads::Network* net = network()) net->openMediationTestSuite();
}

// ---- banners ----

void AdsManager::ShowBannerBottom() {
    // Top and bottom banners exclude each other: showing one hides the other. The rectangle is
    // independent of both.
    if (bannerViewTop) bannerViewTop->hide();
    if (bannerViewBottom) bannerViewBottom->show();
}

void AdsManager::ShowBannerTop() {
    if (bannerViewBottom) bannerViewBottom->hide();
    if (bannerViewTop) bannerViewTop->show();
}

void AdsManager::ShowBannerRectangle() {
    if (bannerViewRect) bannerViewRect->show();
}

void AdsManager::HideBannerBottom() {
    if (bannerViewBottom) bannerViewBottom->hide();
}

void AdsManager::HideBannerTop() {
    if (bannerViewTop) bannerViewTop->hide();
}

void AdsManager::HideBannerRectangle() {
    if (bannerViewRect) bannerViewRect->hide();
}

// Converts with 160 dots per inch as the base, where one dp is one pixel: at 320 dpi the scale is
// 2, so 180 pixels become 90. Fractions are cut off, not rounded.
int AdsManager::ConvertPixelsToDP(float pixels) const {
    const float scale = screenDpi / 160.0f;
    // Written as a negated test so that a NaN is caught along with zero and negative values;
    // pixels then pass through unscaled instead of being divided by them.
    if (!(scale > 0)) return static_cast<int>(pixels);
    return static_cast<int>(pixels / scale);
}

namespace {

// Shared by the three banner requests. view and request are references to the manager's members,
// so each call replaces the banner and the request kept for it.
void loadBanner(AdsManager& self, std::shared_ptr<ads::BannerView>& view, std::optional<ads::AdRequest>& request,
                ads::Network& net, const std::string& unitId, ads::AdSize size, ads::AdPosition position) {
    view = net.createBanner(self.TestMode ? std::string(ads::kTestBannerUnitId) : unitId, size, position);
    request = self.currentRequest();
    engine::Ref<AdsManager> ref(&self);
    // Attached before loadAd, so that a failure reported during the call is logged too.
    view->onAdFailedToLoad.add([ref](const std::string& why) {
        if (ref) ref->engine().log().info("___Banner___OnAdFailedToLoad " + why);
    });
    view->loadAd(*request);
}

} // namespace

void AdsManager::RequestBannerBottom() {
    if (ads::Network* net = network())
        loadBanner(*this, bannerViewBottom, bannerRequestBottom, *net, bannerBottomId, ads::AdSize::Banner,
                   ads::AdPosition::bottom());
}

void AdsManager::RequestBannerTop() {
    if (ads::Network* net = network())
        loadBanner(*this, bannerViewTop, bannerRequestTop, *net, bannerTopId, ads::AdSize::Banner,
                   ads::AdPosition::top());
}

void AdsManager::RequestBannerRectangle() {
    // The vertical position is given as 180 pixels and converted, so it depends on screenDpi: 90
    // at 320 dpi, 120 at 240 dpi.
    if (ads::Network* net = network())
        loadBanner(*this, bannerViewRect, bannerRequestRect, *net, bannerRectId, ads::AdSize::MediumRectangle,
                   ads::AdPosition::at(0, ConvertPixelsToDP(180)));
}

// ---- interstitials ----

void AdsManager::RequestInterstitial(Slot& slot, const std::string& unitId) {
    ads::Network* net = network();
    if (!net) return;
    slot = net->createInterstitial(TestMode ? std::string(ads::kTestInterstitialUnitId) : unitId);
    engine::Ref<AdsManager> self(this);
    // Reloads the ad named by adServed, which ShowInterstitial sets, and not the slot this handler
    // was attached for. That way the placement used last is filled again for its next use.
    slot->onAdClosed.add([self] {
        if (!self) return;
        self->engine().log().info("___Interstitial___OnAdClosed");
        if (self->interstitialRequest && self->adServed) self->adServed->loadAd(*self->interstitialRequest);
    });
    slot->onAdLoaded.add([self] {
        if (self) self->engine().log().info("___Interstitial___OnAdLoaded");
    });
    // One request object serves all interstitial slots, so the latest call or refreshRequests
    // decides what each later reload sends.
    interstitialRequest = currentRequest();
    slot->loadAd(*interstitialRequest);
}

// More than a query: an ad that is not ready starts loading as a side effect, which also gives a
// failed load another try.
bool AdsManager::HasInterstitial(Slot& slot) {
    if (!slot) return false;
    engine().log().info("___Interstitial___HasInterstitial");
    if (!slot->isLoaded()) {
        engine().log().info("___Interstitial___NotLoaded_Requesting");
        if (interstitialRequest) slot->loadAd(*interstitialRequest);
    }
    // Asked again after the load call. If the load is still running the answer is false, so this
    // occasion passes without an ad and a later one can use it.
    return slot->isLoaded();
}

void AdsManager::ShowInterstitial(Slot& slot) {
    if (!slot) return;
    engine().log().info("___Interstitial___ShowInterstitial");
    if (slot->isLoaded()) slot->show();
    // Remembered so that the close handler knows which ad to load again.
    adServed = slot;
}

// The single path for the game's hooks below. HasInterstitial must come first, as it is the step
// that starts a load when the ad is missing.
void AdsManager::placement(Slot& slot) {
    if (HasInterstitial(slot)) ShowInterstitial(slot);
}

// These hooks differ only in their slot, so each game event has its own ad unit and its own loaded
// ad. They return at once if no ad is ready, and the game must not wait for one.
void AdsManager::OnLoading() { placement(onLoadingInterstitial); }
void AdsManager::OnHomeButton() { placement(onHomeInterstitial); }
void AdsManager::OnNextButton() { placement(onNextInterstitial); }
void AdsManager::OnReplayButton() { placement(onReplayInterstitial); }
void AdsManager::OnGamePause() { placement(onPauseInterstitial); }
void AdsManager::OnGameFail() { placement(onGameFailInterstitial); }
void AdsManager::OnGameComplete() { placement(onGameCompleteInterstitial); }
void AdsManager::OnMoreGames() { placement(onMoreGamesInterstitial); }
void AdsManager::OnExitScreen() { placement(onExitInterstitial); }
void AdsManager::OnSettingsScreen() { placement(onSettingsInterstitial); }

// ---- rewarded video ----

void AdsManager::RequestRewardedVideo() {
    ads::Network* net = network();
    if (!net) return;
    rewardedRequest = currentRequest();
    // The pointer refers to the network's rewarded video and is not owned here; nothing in this
    // class deletes it.
    rewardBasedVideo = &net->rewardedVideo();
    rewardBasedVideo->loadAd(*rewardedRequest,
                             TestMode ? std::string(ads::kTestRewardedUnitId) : rewardedVideoAdId);
    // A watched or skipped video is gone: the next one loads at once, so a button pressed again finds
    // one (the main menu's cash video used to work once per launch).
    if (rewardClosedHandler_ == 0 || !rewardBasedVideo->onAdClosed.contains(rewardClosedHandler_)) {
        engine::Ref<AdsManager> self(this);
        // The id is kept so that calling RequestRewardedVideo again does not attach a second
        // handler, which would run the reload twice for each closed video.
        rewardClosedHandler_ = rewardBasedVideo->onAdClosed.add([self] {
            if (self) self->reloadRewardedVideo();
        });
    }
}

void AdsManager::reloadRewardedVideo() {
    // The reload asks for the configured id, test mode or not.
    if (rewardBasedVideo && !rewardBasedVideo->isLoaded())
        rewardBasedVideo->loadAd(rewardedRequest ? *rewardedRequest : currentRequest(), rewardedVideoAdId);
}

// Also starts a load when no video is ready, so asking before showing a button helps to fill it.
// The result is the state right after that call.
bool AdsManager::HasRewardedVideo() {
    if (!rewardBasedVideo) return false;
    reloadRewardedVideo();
    return rewardBasedVideo->isLoaded();
}

void AdsManager::ShowRewardedVideo(RewardType rewardType, int rewardAmount) {
    // Does nothing without a loaded video, and no callback is raised then, so callers should ask
    // HasRewardedVideo first.
    if (!rewardBasedVideo || !rewardBasedVideo->isLoaded()) return;
    // Stored before show because OnVideoRewarded reads them later. A handler left from an
    // unrewarded video therefore pays out the new type and amount, not the old ones.
    _rewardType = rewardType;
    _rewardValue = rewardAmount;
    // A video closed without its reward leaves the handler attached; never attach it twice.
    if (rewardHandler_ == 0 || !rewardBasedVideo->onAdRewarded.contains(rewardHandler_)) {
        engine::Ref<AdsManager> self(this);
        // The network's own reward value is ignored; the game pays what the caller of
        // ShowRewardedVideo asked for.
        rewardHandler_ = rewardBasedVideo->onAdRewarded.add([self](const ads::Reward&) {
            if (self) self->OnVideoRewarded();
        });
    }
    rewardBasedVideo->show();
}

// Takes the handler off first, so one show pays at most once, then tells the subscribers. After
// ShowRewardedVideo(RewardType::Cash, 100) they receive Completed, Cash and 100.
void AdsManager::OnVideoRewarded() {
    if (rewardBasedVideo && rewardHandler_) rewardBasedVideo->onAdRewarded.remove(rewardHandler_);
    rewardHandler_ = 0;
    _rewardVideoResults = RewardVideoResults::Completed;
    OnRewardedVideoCallBack.raise(RewardVideoResults::Completed, _rewardType, _rewardValue);
}

// ---- analytics ----

void AdsManager::SetEvent(std::string eventName) {
    // Without an analytics service the event is dropped, not queued.
    if (analytics::Analytics* a = analytics()) a->logEvent(eventName);
}

void AdsManager::CustomEvent(std::string title) {
    // Uses the level field as it stands at the call, so it has to be current before the event is
    // sent.
    SetEvent(customEventName(level, title));
}

void AdsManager::SetScreenName(std::string name) {
    if (analytics::Analytics* a = analytics()) a->setCurrentScreen(name, "Active");
}

// ---- registration ----

void registerRewardEnums() {
    // Ties each enumerator to its text name. An enumerator missing from this list has no name
    // registered here, so a new reward type needs an entry.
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
                                                    {"DamageGrenade", RewardType::DamageGrenade},
                                                    {"RefillHealth", RewardType::RefillHealth}});
    engine::registerEnum<RewardVideoResults>("RewardVideoResults",
                                             {{"Completed", RewardVideoResults::Completed},
                                              {"Skipped", RewardVideoResults::Skipped},
                                              {"Failed", RewardVideoResults::Failed}});
}

// Publishes the manager's fields and operations under text names, which data refers to, so
// renaming a string breaks its users even though the code still compiles. The dialog type is
// registered first, since the pop-ups look for that component.
void registerAdsManager() {
    registerDialogBox();
    engine::registerType<AdsManager>("AdsManager")
        .field("TestMode", &AdsManager::TestMode)
        .field("CanvasObj", &AdsManager::CanvasObj)
        .field("DialogBox", &AdsManager::DialogBox)
        .field("Loading", &AdsManager::Loading)
        .field("countryCode", &AdsManager::countryCode)
        .field("level", &AdsManager::level)
        .field("adAppId", &AdsManager::adAppId)
        .field("screenDpi", &AdsManager::screenDpi)
        .field("bannerBottomId", &AdsManager::bannerBottomId)
        .field("bannerTopId", &AdsManager::bannerTopId)
        .field("bannerRectId", &AdsManager::bannerRectId)
        .field("onLoadingInterstitialId", &AdsManager::onLoadingInterstitialId)
        .field("onHomeInterstitialId", &AdsManager::onHomeInterstitialId)
        .field("onNextInterstitialId", &AdsManager::onNextInterstitialId)
        .field("onReplayInterstitialId", &AdsManager::onReplayInterstitialId)
        .field("onPauseInterstitialId", &AdsManager::onPauseInterstitialId)
        .field("onGameFailInterstitialId", &AdsManager::onGameFailInterstitialId)
        .field("onGameCompleteInterstitialId", &AdsManager::onGameCompleteInterstitialId)
        .field("onMoreGamesInterstitialId", &AdsManager::onMoreGamesInterstitialId)
        .field("onExitInterstitialId", &AdsManager::onExitInterstitialId)
        .field("onSettingsInterstitialId", &AdsManager::onSettingsInterstitialId)
        .field("rewardedVideoAdId", &AdsManager::rewardedVideoAdId)
        .op("ShowBannerBottom", &AdsManager::ShowBannerBottom)
        .op("ShowBannerTop", &AdsManager::ShowBannerTop)
        .op("ShowBannerRectangle", &AdsManager::ShowBannerRectangle)
        .op("HideBannerBottom", &AdsManager::HideBannerBottom)
        .op("HideBannerTop", &AdsManager::HideBannerTop)
        .op("HideBannerRectangle", &AdsManager::HideBannerRectangle)
        .op("HasRewardedVideo", &AdsManager::HasRewardedVideo)
        .op("ShowRewardedVideo", &AdsManager::ShowRewardedVideo)
        .op("SetEvent", &AdsManager::SetEvent)
        .op("CustomEvent", &AdsManager::CustomEvent)
        .op("SetScreenName", &AdsManager::SetScreenName)
        .op("SetEventWithParam", &AdsManager::SetEventWithParam)
        .op("ShowPopUp", &AdsManager::ShowPopUp)
        .op("ShowRateUsPopUp", &AdsManager::ShowRateUsPopUp)
        .op("ShowConsentPopup", &AdsManager::ShowConsentPopup)
        .op("ShowIPPermissionPopUp", &AdsManager::ShowIPPermissionPopUp)
        .op("SetConsent", &AdsManager::SetConsent)
        .op("IPPermissionResult", &AdsManager::IPPermissionResult)
        .op("CheckConsent", &AdsManager::CheckConsent)
        .op("StartConsent", &AdsManager::StartConsent)
        .op("AskConsent", &AdsManager::AskConsent)
        .op("ShowMediationTestSuite", &AdsManager::ShowMediationTestSuite)
        .op("LoadScene", [](AdsManager& self, engine::json::Value scene) {
            // One operation covers both overloads: text is a scene name, a whole number an index.
            // The index is clamped before the cast so it fits an int: -7 becomes -1 and 5000000000
            // becomes 2147483647. Other values are logged and load nothing.
            if (scene.isString())
                self.LoadScene(scene.asString());
            else if (scene.isInteger())
                self.LoadScene(static_cast<int>(std::clamp<int64_t>(scene.asInt(), -1, INT32_MAX)));
            else
                self.engine().log().error("AdsManager.LoadScene: expected a scene name or a build index");
        })
        .op("Cash", [](AdsManager& self) { return self.Cash(); })
        .op("AddCash", [](AdsManager& self, int value) { self.Cash(value); })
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
