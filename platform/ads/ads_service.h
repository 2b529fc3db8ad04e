#pragma once
// The ad networks as an engine service. The simulated network reads the engine's unscaled clock in the
// Input phase, so adverts keep their timing while the game is paused, and its events reach the game on
// the main thread before update().

#include "platform/ads/network.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"

#include <string>
#include <vector>

namespace ads {

class AdsService : public engine::Engine::System {
public:
    AdsService(engine::Engine& engine, NetworkConfig config, bool secondHasVideo);
    ~AdsService() override;

    Network& network() { return network_; }
    SecondNetwork& second() { return second_; }
    void run(engine::Engine& engine, engine::Engine::Phase phase) override;

    // Installs the service (replacing an earlier one) configured from the "ads" settings section.
    static AdsService& install(engine::Engine& engine, const engine::json::Value* section = nullptr);

private:
    engine::Engine& engine_;
    Network network_;
    SecondNetwork second_;
};

// Reads the "ads" settings section ({fill, loadDelay, rewarded: "watch"|"skip"|"fail", showSeconds,
// reward: {type, amount}}) over the defaults; bad values keep their default and are described in problems.
NetworkConfig networkConfigFromJson(const engine::json::Value* section, std::vector<std::string>& problems);
// "ads.secondNetworkHasVideo" (default true).
bool secondNetworkFromJson(const engine::json::Value* section);
// "watch", "skip", "fail"; false for anything else.
bool parseViewerAction(std::string_view text, ViewerAction& out);

} // namespace ads
