/*
 * Connects an app to the engine for as long as the service lives. The constructor routes error
 * lines and quit requests to the engine and joins the Input phase, where each run hands unscaled
 * time to the location service; the destructor leaves the phase again.
 */
#include "platform/app/app_service.h"

#include "platform/engine/log.h"

namespace app {

AppService::AppService(engine::Engine& engine, std::unique_ptr<App> app)
    : engine_(engine), app_(std::move(app)) {
    app_->setErrorSink([&engine](std::string_view line) { engine.log().error(line); });
    app_->setQuitHandler([&engine] { engine.quit(); });
    engine_.addSystem(engine::Engine::Phase::Input, this);
}

AppService::~AppService() {
    engine_.removeSystem(this);
}

void AppService::run(engine::Engine& engine, engine::Engine::Phase) {
    app_->location().update(engine.time().unscaledTime);
}

AppService& AppService::install(engine::Engine& engine, std::unique_ptr<App> app) {
    // Has to come before the move below, which leaves app empty.
    for (const std::string& problem : app->problems())
        engine.log().error(problem);
    return engine.setService(std::make_unique<AppService>(engine, std::move(app)));
}

} // namespace app
