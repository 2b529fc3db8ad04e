/*
 * Simulates location as a small state machine driven by clock readings. start sets a due time
 * counted from the last reading, and the first update to reach it settles on Running or Failed.
 */
#include "platform/app/location.h"

namespace app {

void LocationService::configure(const LocationConfig& config) {
    config_ = config;
    if (status_ == LocationStatus::Running) {
        latitude_ = config_.latitude;
        longitude_ = config_.longitude;
    }
}

void LocationService::start() {
    // Failed is not listed, so start() can try again after a failure.
    if (status_ == LocationStatus::Initializing || status_ == LocationStatus::Running) return;
    if (!config_.enabled) {
        status_ = LocationStatus::Failed;
        return;
    }
    status_ = LocationStatus::Initializing;
    readyAt_ = now_ + config_.startSeconds;
}

void LocationService::stop() {
    status_ = LocationStatus::Stopped;
}

void LocationService::update(double now) {
    now_ = now;
    // The tolerance keeps rounding in the sum from costing an extra update.
    if (status_ != LocationStatus::Initializing || now_ + 1e-9 < readyAt_) return;
    if (config_.fail || !config_.enabled) {
        status_ = LocationStatus::Failed;
        return;
    }
    status_ = LocationStatus::Running;
    latitude_ = config_.latitude;
    longitude_ = config_.longitude;
}

} // namespace app
