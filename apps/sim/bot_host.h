// A driver host that steps the engine by one fixed 1/60 s frame and owns a bot: what the simulator
// benchmark and the allocation test drive their missions with. (The simulator's own host adds a
// frame length from the command line, a quit of its own and a bot made on first use.)
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include "apps/driver/app_setup.h"
#include "apps/driver/host.h"
#include "apps/sim/bot.h"
#include "platform/engine/engine.h"

namespace bot {

class FixedStepHost : public driver::Host {
public:
    static constexpr double kDt = 1.0 / 60;

    FixedStepHost(engine::Engine& e, std::string_view name) : engine_(e), name_(name), bot_(e) {}
    engine::Engine& engine() override { return engine_; }
    bool advanceFrame() override {
        engine_.frame(kDt);
        return !engine_.quitRequested();
    }
    double frameSeconds() const override { return kDt; }
    void quit() override {}
    std::string_view appName() const override { return name_; }
    bool setAutoplay(bool on, std::string&) override {
        bot_.setEnabled(on);
        return true;
    }
    Bot& bot() { return bot_; }

private:
    engine::Engine& engine_;
    std::string_view name_;
    Bot bot_;
};

// The services of a headless bot run: this content and data folder, an empty store in memory, opened
// addresses recorded rather than handed to a desktop.
inline void installFreshServices(engine::Engine& e, const std::filesystem::path& content,
                                 const std::filesystem::path& data, uint64_t seed) {
    driver::ServiceOptions services;
    services.content = content;
    services.dataDir = data;
    services.seed = seed;
    services.fresh = true;
    services.recordUrls = true;
    driver::installServices(e, std::move(services));
}

} // namespace bot
