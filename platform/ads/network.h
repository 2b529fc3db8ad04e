#pragma once
// The simulated ad network SDK: banners, interstitials, the single rewarded-video object and the
// mediation test screen. Nothing happens on its own: update(now) is fed the unscaled clock each frame
// and every event (loaded, failed, opening, rewarded, closed) is raised from there, on the caller's
// thread. Fill, load delay and what a viewer does with a video come from NetworkConfig.

#include "platform/ads/event.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ads {

// The network's published test ids: always safe to request during development.
inline constexpr std::string_view kTestAppId = "sim-app-test~0000000000";
inline constexpr std::string_view kTestBannerUnitId = "sim-test/banner";
inline constexpr std::string_view kTestInterstitialUnitId = "sim-test/interstitial";
inline constexpr std::string_view kTestRewardedUnitId = "sim-test/rewarded";

struct AdRequest {
    bool nonPersonalized = false; // only non-personalised adverts
    bool underAge = false;        // the user is under the age of consent
};

enum class AdSize { Banner, MediumRectangle }; // 320×50, 300×250 dp
struct AdDimensions {
    int width = 0;  // dp
    int height = 0; // dp
};
AdDimensions dimensionsOf(AdSize size);

struct AdPosition {
    enum class Anchor { Top, Bottom, Custom };
    Anchor anchor = Anchor::Bottom; // top or bottom edge, centred; or x/y
    int x = 0;                      // dp from the left edge (Custom)
    int y = 0;                      // dp from the top edge (Custom)
    static AdPosition top() { return {Anchor::Top, 0, 0}; }
    static AdPosition bottom() { return {Anchor::Bottom, 0, 0}; }
    static AdPosition at(int x, int y) { return {Anchor::Custom, x, y}; }
};

struct Reward {
    std::string type; // what the network says was earned
    double amount = 0;
};

enum class ViewerAction { Watch, Skip, Fail }; // a shown video is watched to the end, closed early, or breaks

struct NetworkConfig {
    bool fill = true;                            // loads succeed; false: every load fails with "no fill"
    double loadDelay = 0.5;                      // unscaled seconds from a load to its loaded/failed event
    ViewerAction rewarded = ViewerAction::Watch; // what the viewer does with a shown video
    double showSeconds = 3;                      // a full-screen advert closes by itself after this long
    Reward reward{"coins", 10};                  // what a watched video reports
};

class Network;

// One banner view. Shown as soon as it has loaded, unless hidden.
class BannerView : public std::enable_shared_from_this<BannerView> {
public:
    const std::string& unitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    void loadAd(const AdRequest& request); // loaded or failed event after the load delay
    void show();                           // visible once loaded
    void hide();                           // not drawn; stays loaded
    bool isLoaded() const { return loaded_; }
    bool isVisible() const { return loaded_ && shown_; } // on screen
    void click(); // the player taps it; closed event when they come back

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad; // the reason
    Event<> onAdClosed;

    BannerView(Network& network, std::string unitId, AdSize size, AdPosition position);

private:
    friend class Network;
    Network* network_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    bool loaded_ = false;
    bool shown_ = true;
    uint64_t loadToken_ = 0; // a newer load supersedes an older one still pending
};

// One interstitial advert: load, then show once.
class Interstitial : public std::enable_shared_from_this<Interstitial> {
public:
    const std::string& unitId() const { return unitId_; }
    void loadAd(const AdRequest& request); // loaded or failed event after the load delay
    bool isLoaded() const { return loaded_; }
    bool show(); // false (and nothing happens) unless loaded and nothing else shows

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<> onAdClosed;

    Interstitial(Network& network, std::string unitId);

private:
    friend class Network;
    Network* network_;
    std::string unitId_;
    bool loaded_ = false;
    uint64_t loadToken_ = 0;
};

// The network's single rewarded-video object.
class RewardedVideo {
public:
    void loadAd(const AdRequest& request, std::string unitId); // loaded or failed after the load delay
    bool isLoaded() const { return loaded_; }
    bool show();                                          // false unless loaded and nothing else shows
    const std::string& unitId() const { return unitId_; } // of the last load

    Event<> onAdLoaded;
    Event<const std::string&> onAdFailedToLoad;
    Event<> onAdOpening;
    Event<const std::string&> onAdFailedToShow;
    Event<const Reward&> onAdRewarded; // watched to the end; raised before closed
    Event<> onAdClosed;

    explicit RewardedVideo(Network& network) : network_(&network) {}

private:
    friend class Network;
    Network* network_;
    std::string unitId_;
    bool loaded_ = false;
    uint64_t loadToken_ = 0;
};

class Network {
public:
    using ErrorSink = std::function<void(std::string_view what)>;

    explicit Network(NetworkConfig config = {});
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    void initialize(std::string appId); // loads before this fail with "not initialised"
    bool initialized() const { return !appId_.empty(); }
    const std::string& appId() const { return appId_; }

    std::shared_ptr<BannerView> createBanner(std::string unitId, AdSize size, AdPosition position);
    std::shared_ptr<Interstitial> createInterstitial(std::string unitId);
    RewardedVideo& rewardedVideo() { return rewarded_; } // the single instance

    void openMediationTestSuite(); // shows the test screen
    bool mediationTestSuiteOpen() const { return testSuiteOpen_; }
    void dismissMediationTestSuite();                        // closes it; dismissed event on the next update
    Event<const std::string&> onMediationTestSuiteDismissed; // argument: "dismissed"

    const NetworkConfig& config() const { return config_; }
    void setConfig(const NetworkConfig& config) { config_ = config; } // for loads and shows from now on

    // Reads the unscaled clock and raises every event due by then, in the order they were scheduled.
    // Events scheduled while raising wait for the next update.
    void update(double now);
    double now() const { return now_; }
    void setErrorSink(ErrorSink sink) { errorSink_ = std::move(sink); } // where a throwing handler goes

    // What is on screen (the desktop client draws it; the driver reports it).
    enum class Screen { None, Interstitial, Rewarded, TestSuite };
    Screen screen() const;
    double screenClosesAt() const { return closesAt_; } // clock reading; 0 when nothing closes by itself
    void closeScreen(); // the player closes the full-screen advert now (a video closed early pays nothing)

    struct RequestRecord {
        uint64_t seq = 0;
        std::string kind; // "banner", "interstitial", "rewarded"
        std::string unitId;
        AdRequest request;
        double time = 0; // clock reading
    };
    const std::vector<RequestRecord>& requests() const { return requests_; } // every load, in order
    struct ShowRecord {
        uint64_t seq = 0;
        std::string kind; // "interstitial", "rewarded"
        std::string unitId;
        double time = 0;
    };
    const std::vector<ShowRecord>& shows() const { return shows_; } // every show that started
    std::vector<std::shared_ptr<BannerView>> banners() const;       // live banners, creation order

private:
    friend class BannerView;
    friend class Interstitial;
    friend class RewardedVideo;

    // Runs fire on the first update at or after now + delay.
    void schedule(double delay, std::function<void()> fire);
    // Shared by the three loaders: records the request and schedules the answer. alive owns the advert.
    template <class Ad>
    void startLoad(Ad& ad, std::weak_ptr<void> alive, std::string_view kind, const std::string& unitId,
                   const AdRequest& request);
    bool beginShow(Screen screen, std::string_view kind, const std::string& unitId);
    void endShow();

    struct Pending {
        double due;
        uint64_t seq;
        std::function<void()> fire;
    };

    NetworkConfig config_;
    std::string appId_;
    RewardedVideo rewarded_;
    std::shared_ptr<int> self_ = std::make_shared<int>(0); // liveness of things the network owns
    std::vector<std::weak_ptr<BannerView>> banners_;
    std::vector<std::weak_ptr<Interstitial>> interstitials_;
    std::vector<Pending> pending_;
    std::vector<Pending> due_; // reused by update
    uint64_t nextSeq_ = 1;
    double now_ = 0;
    Screen screen_ = Screen::None;
    double closesAt_ = 0;
    uint64_t showToken_ = 0; // a closed screen's scheduled close must not close the next one
    std::function<void()> closeEarly_;
    bool testSuiteOpen_ = false;
    std::vector<RequestRecord> requests_;
    std::vector<ShowRecord> shows_;
    uint64_t nextRecord_ = 1;
    ErrorSink errorSink_;
};

// The second network: it only says whether it holds a rewarded video at its default location.
class SecondNetwork {
public:
    static constexpr std::string_view kDefaultLocation = "Default";
    explicit SecondNetwork(bool hasRewardedVideo = true) : available_(hasRewardedVideo) {}
    bool hasRewardedVideo() const { return available_; } // at the default location
    void setHasRewardedVideo(bool available) { available_ = available; }

private:
    bool available_;
};

} // namespace ads
