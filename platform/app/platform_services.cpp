/*
 * Installs AppService first, because the settings and directories of the app it returns configure
 * the web, ads and analytics services that follow.
 */
#include "platform/app/platform_services.h"

#include "platform/ads/ads_service.h"
#include "platform/analytics/analytics_service.h"
#include "platform/app/app_service.h"
#include "platform/engine/log.h"
#include "platform/web/web_service.h"

namespace app {

App& installPlatformServices(engine::Engine& engine, std::unique_ptr<App> owned) {
    App& a = AppService::install(engine, std::move(owned)).app();
    std::vector<std::string> problems;
    web::WebService::install(engine,
                             web::settingsFromJson(a.settings().find("web"), a.contentDirectory(), problems));
    // Holds what the web settings reader reported; WebService is installed even when there are
    // problems.
    for (const std::string& p : problems)
        engine.log().error(p);
    ads::AdsService::install(engine, a.settings().find("ads"));
    // Analytics gets an empty path when the data directory cannot be ensured.
    analytics::install(engine, a.ensureDataDirectory() ? a.dataDirectory() : std::filesystem::path());
    return a;
}

} // namespace app
