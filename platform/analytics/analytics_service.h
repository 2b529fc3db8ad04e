#pragma once
// Analytics as an engine service; records go to <data dir>/analytics.jsonl while collection is on.

#include "platform/analytics/analytics.h"
#include "platform/engine/engine.h"

#include <filesystem>

namespace analytics {

inline constexpr const char* kFileName = "analytics.jsonl";

// Installs the service (replacing an earlier one); an empty data directory keeps records in memory only.
Analytics& install(engine::Engine& engine, const std::filesystem::path& dataDirectory);

} // namespace analytics
