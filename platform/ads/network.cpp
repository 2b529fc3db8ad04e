/*
 * Simulates loading and showing adverts against a clock the caller feeds in. A load or show
 * changes state at once and queues closures with a due time; update later runs the due ones, and
 * they raise the events. Queued closures are not withdrawn, so those that finish a load or close
 * an advert carry a token and do nothing once it is out of date. Interstitials, rewarded videos
 * and the test suite share one screen slot, taken on show and released by endShow.
 */
#include "platform/ads/network.h"

#include <algorithm>
#include <exception>

// Every answer goes through the pending queue, also the immediate ones, so handlers always run from
// update() and never inside the call that caused them (the way a real SDK calls back later).

namespace ads {

namespace {

// Absorbs floating-point rounding: a load at 0.1 with a delay of 0.2 falls due at
// 0.30000000000000004, and an update at 0.3 should still answer it.
constexpr double kEpsilon = 1e-9;

// The network holds its adverts weakly, so entries for released ones stay behind until the next
// advert of that kind is created.
template <class T> void prune(std::vector<std::weak_ptr<T>>& list) {
    std::erase_if(list, [](const std::weak_ptr<T>& w) { return w.expired(); });
}

} // namespace

AdDimensions dimensionsOf(AdSize size) {
    switch (size) {
    case AdSize::Banner:
        return {320, 50};
    case AdSize::MediumRectangle:
        return {300, 250};
    }
    // Reached only by a value outside the enumerators, which gets 0 by 0.
    return {};
}

// ---- BannerView

BannerView::BannerView(Network& network, std::string unitId, AdSize size, AdPosition position)
    : network_(&network), unitId_(std::move(unitId)), size_(size), position_(position) {}

void BannerView::loadAd(const AdRequest& request) {
    // network_ is null once the network has been destroyed; the call then does nothing and no
    // event follows.
    if (network_) network_->startLoad(*this, weak_from_this(), "banner", unitId_, request);
}

void BannerView::show() {
    shown_ = true;
}
void BannerView::hide() {
    shown_ = false;
}

// A click does not take the screen slot, so it can overlap a full-screen advert. The weak pointer
// lets the game drop the banner before the closed event is due.
void BannerView::click() {
    if (!network_ || !isVisible()) return;
    std::weak_ptr<BannerView> alive = weak_from_this();
    network_->schedule(network_->config().showSeconds, [alive] {
        if (auto self = alive.lock()) self->onAdClosed.raise();
    });
}

// ---- Interstitial

Interstitial::Interstitial(Network& network, std::string unitId)
    : network_(&network), unitId_(std::move(unitId)) {}

void Interstitial::loadAd(const AdRequest& request) {
    if (network_) network_->startLoad(*this, weak_from_this(), "interstitial", unitId_, request);
}

bool Interstitial::show() {
    if (!network_ || !loaded_) return false;
    Network& n = *network_;
    // Checked last because success already records the show and takes the screen. On refusal
    // loaded_ stays true, so the advert can be shown later.
    if (!n.beginShow(Network::Screen::Interstitial, "interstitial", unitId_)) return false;
    loaded_ = false; // an interstitial is shown once
    std::weak_ptr<Interstitial> alive = weak_from_this();
    // Read after beginShow, which has just advanced it, so it identifies this show.
    const uint64_t token = n.showToken_;
    n.schedule(0, [alive] {
        if (auto self = alive.lock()) self->onAdOpening.raise();
    });
    // Shared by the timed and the early close; whichever runs first makes the token stale for the
    // other. The screen is freed even if the advert has been released, and before the event, so a
    // closed handler can start another show.
    auto close = [&n, alive, token] {
        if (n.showToken_ != token) return; // already closed
        n.endShow();
        if (auto self = alive.lock()) self->onAdClosed.raise();
    };
    n.schedule(n.config().showSeconds, close);
    n.closeEarly_ = [&n, close] { n.schedule(0, close); };
    return true;
}

// ---- RewardedVideo

void RewardedVideo::loadAd(const AdRequest& request, std::string unitId) {
    unitId_ = std::move(unitId);
    // The video object is a member of the network and has no shared_ptr of its own, so self_
    // stands in as its sign of life.
    network_->startLoad(*this, network_->self_, "rewarded", unitId_, request);
}

bool RewardedVideo::show() {
    if (!loaded_) return false;
    Network& n = *network_;
    if (!n.beginShow(Network::Screen::Rewarded, "rewarded", unitId_)) return false;
    loaded_ = false;
    const uint64_t token = n.showToken_;
    // Outcome and reward are copied now, so a later setConfig does not alter a video already
    // showing.
    const ViewerAction action = n.config().rewarded;
    const Reward reward = n.config().reward;
    n.schedule(0, [this] { onAdOpening.raise(); });
    if (action == ViewerAction::Fail) {
        // Due at the same moment as the opening event but queued after it, so opening is raised
        // first. No closed event follows a failure.
        n.schedule(0, [this, &n, token] {
            if (n.showToken_ != token) return;
            n.endShow();
            onAdFailedToShow.raise("the video could not be played");
        });
        return true;
    }
    // Skip lasts as long as Watch here and differs only in raising no reward.
    n.schedule(n.config().showSeconds, [this, &n, token, action, reward] {
        if (n.showToken_ != token) return;
        n.endShow();
        if (action == ViewerAction::Watch) onAdRewarded.raise(reward);
        onAdClosed.raise();
    });
    // Closed by the player before the end: no reward.
    n.closeEarly_ = [this, &n, token] {
        n.schedule(0, [this, &n, token] {
            if (n.showToken_ != token) return;
            n.endShow();
            onAdClosed.raise();
        });
    };
    return true;
}

// ---- Network

Network::Network(NetworkConfig config) : config_(std::move(config)), rewarded_(*this) {}

Network::~Network() {
    // Adverts the game still holds must not reach a network that is gone.
    for (auto& w : banners_) {
        if (auto b = w.lock()) b->network_ = nullptr;
    }
    for (auto& w : interstitials_) {
        if (auto i = w.lock()) i->network_ = nullptr;
    }
}

void Network::initialize(std::string appId) {
    appId_ = std::move(appId);
}

std::shared_ptr<BannerView> Network::createBanner(std::string unitId, AdSize size, AdPosition position) {
    prune(banners_);
    auto b = std::make_shared<BannerView>(*this, std::move(unitId), size, position);
    banners_.push_back(b);
    return b;
}

std::shared_ptr<Interstitial> Network::createInterstitial(std::string unitId) {
    prune(interstitials_);
    auto i = std::make_shared<Interstitial>(*this, std::move(unitId));
    interstitials_.push_back(i);
    return i;
}

std::vector<std::shared_ptr<BannerView>> Network::banners() const {
    std::vector<std::shared_ptr<BannerView>> out;
    for (const auto& w : banners_) {
        if (auto b = w.lock()) out.push_back(std::move(b));
    }
    return out;
}

template <class Ad>
void Network::startLoad(Ad& ad, std::weak_ptr<void> alive, std::string_view kind, const std::string& unitId,
                        const AdRequest& request) {
    requests_.push_back({nextRecord_++, std::string(kind), unitId, request, now_});
    ad.loaded_ = false;
    // Two loads in quick succession take tokens 1 and 2; when the first answer falls due it finds
    // 2 and stays silent, so only the newer load reports.
    const uint64_t token = ++ad.loadToken_;
    std::string error;
    // The outcome is fixed at the call and reported after the delay: initialising in between does
    // not rescue this load.
    if (!initialized()) {
        error = "not initialised";
    } else if (unitId.empty()) {
        error = "invalid unit id";
    } else if (!config_.fill) {
        error = "no fill";
    }
    Ad* target = &ad;
    schedule(config_.loadDelay, [target, alive, token, error] {
        auto keep = alive.lock(); // the advert stays alive while its handlers run
        if (!keep || target->loadToken_ != token) return;
        if (error.empty()) {
            target->loaded_ = true;
            target->onAdLoaded.raise();
        } else {
            target->onAdFailedToLoad.raise(error);
        }
    });
}

bool Network::beginShow(Screen screen, std::string_view kind, const std::string& unitId) {
    if (screen_ != Screen::None) return false;
    screen_ = screen;
    ++showToken_;
    closesAt_ = now_ + config_.showSeconds;
    shows_.push_back({nextRecord_++, std::string(kind), unitId, now_});
    return true;
}

// Advancing the token voids the close still queued: a show that began with token 1 leaves 2
// behind, so its timed close returns early instead of ending the next show.
void Network::endShow() {
    screen_ = Screen::None;
    closesAt_ = 0;
    ++showToken_;
    closeEarly_ = nullptr;
}

Network::Screen Network::screen() const {
    return screen_;
}

void Network::closeScreen() {
    if (screen_ == Screen::TestSuite) {
        dismissMediationTestSuite();
        return;
    }
    std::function<void()> close = std::move(closeEarly_);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly; a second
    // call before the queued close runs then does nothing.
    closeEarly_ = nullptr;
    if (close) close();
}

void Network::openMediationTestSuite() {
    if (screen_ != Screen::None) return;
    screen_ = Screen::TestSuite;
    closesAt_ = 0;
    ++showToken_;
    testSuiteOpen_ = true;
}

void Network::dismissMediationTestSuite() {
    // Without this check a stray call would end whatever advert is on screen and void its close.
    if (!testSuiteOpen_) return;
    testSuiteOpen_ = false;
    endShow();
    schedule(0, [this] { onMediationTestSuiteDismissed.raise("dismissed"); });
}

// A negative delay counts as 0. Such an entry is due at once but still waits for the next update,
// even if the clock has not moved by then.
void Network::schedule(double delay, std::function<void()> fire) {
    pending_.push_back({now_ + std::max(0.0, delay), nextSeq_++, std::move(fire)});
}

void Network::update(double now) {
    // The clock never runs backwards: after 5, an update with 3 leaves it at 5.
    now_ = std::max(now_, now);
    auto isDue = [this](const Pending& p) { return p.due <= now_ + kEpsilon; };
    if (std::none_of(pending_.begin(), pending_.end(), isDue)) return;
    // Take the due ones out first: their handlers may schedule more.
    auto firstDue =
        std::stable_partition(pending_.begin(), pending_.end(), [&](const Pending& p) { return !isDue(p); });
    std::move(firstDue, pending_.end(), std::back_inserter(due_));
    pending_.erase(firstDue, pending_.end());
    // After a long frame several entries may be due together. They run by due time, then by
    // queueing order: one due at 1.5 precedes one due at 2.0 that was queued earlier.
    std::stable_sort(due_.begin(), due_.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.seq < b.seq;
    });
    for (Pending& p : due_) {
        // An exception ends only the closure that threw; the remaining due entries still run.
        try {
            p.fire();
        } catch (const std::exception& e) {
            if (errorSink_) errorSink_(e.what());
        } catch (...) {
            if (errorSink_) errorSink_("unknown exception");
        }
    }
    // Clearing keeps the capacity for the next frame. As the loop walks this member, handlers must
    // not call update themselves.
    due_.clear();
}

} // namespace ads
