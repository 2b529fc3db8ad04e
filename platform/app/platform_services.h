#pragma once
// Wires the outside-world services into an engine in one call, from the app's settings:
// app (settings "location"), web ("web"), ads ("ads"), analytics (file in the data directory).
// Problems found in the settings become error lines in the engine log.

#include "platform/app/app.h"
#include "platform/engine/engine.h"

#include <memory>

namespace app {

// Installs AppService, web::WebService, ads::AdsService and analytics::Analytics; returns the app.
App& installPlatformServices(engine::Engine& engine, std::unique_ptr<App> app);

} // namespace app
