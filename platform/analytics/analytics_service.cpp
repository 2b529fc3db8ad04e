/*
 * Builds an Analytics whose log file sits in the data directory and hands its ownership to the
 * engine.
 */
#include "platform/analytics/analytics_service.h"

namespace analytics {

Analytics& install(engine::Engine& engine, const std::filesystem::path& dataDirectory) {
    std::filesystem::path file = dataDirectory.empty() ? std::filesystem::path() : dataDirectory / kFileName;
    return engine.setService(std::make_unique<Analytics>(std::move(file)));
}

} // namespace analytics
