#pragma once
// The app as an engine service: error lines go to the engine log, quit() ends the engine's run, and the
// location service runs on unscaled time in the Input phase.

#include "platform/app/app.h"
#include "platform/engine/engine.h"

#include <memory>

namespace app {

class AppService : public engine::Engine::System {
public:
    AppService(engine::Engine& engine, std::unique_ptr<App> app);
    ~AppService() override;

    App& app() { return *app_; }
    void run(engine::Engine& engine, engine::Engine::Phase phase) override;

    // Installs the service (replacing an earlier one); the app's load problems go to the log once.
    static AppService& install(engine::Engine& engine, std::unique_ptr<App> app);

private:
    engine::Engine& engine_;
    std::unique_ptr<App> app_;
};

} // namespace app
