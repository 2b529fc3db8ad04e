#pragma once
// The device location service. On the desktop it is simulated from settings (off unless enabled):
// after start() it reports Initializing for a while, then Running with the configured position, or
// Failed when told to fail.

namespace app {

enum class LocationStatus { Stopped, Initializing, Running, Failed };

struct LocationConfig {
    bool enabled = false;      // the player allows location services
    double latitude = 0;       // degrees reported once running
    double longitude = 0;      // degrees reported once running
    bool fail = false;         // initialising ends in Failed instead of Running
    double startSeconds = 1.0; // unscaled seconds spent initialising
};

class LocationService {
public:
    explicit LocationService(LocationConfig config = {}) : config_(config) {}

    void configure(const LocationConfig& config); // new behaviour; a running service picks up the position
    const LocationConfig& config() const { return config_; }
    bool isEnabledByUser() const { return config_.enabled; } // the player allows it

    void start();                                     // Initializing (Failed at once when not enabled)
    void stop();                                      // Stopped; the last position is kept
    LocationStatus status() const { return status_; } // where it stands
    double latitude() const { return latitude_; }     // last known, 0 until it first runs
    double longitude() const { return longitude_; }   // last known, 0 until it first runs

    void update(double now); // unscaled clock reading; ends initialising when due

private:
    LocationConfig config_;
    LocationStatus status_ = LocationStatus::Stopped;
    double now_ = 0;
    double readyAt_ = 0;
    double latitude_ = 0;
    double longitude_ = 0;
};

} // namespace app
