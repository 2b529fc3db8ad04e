/*
 * Connects the simulated ad networks to the engine. Settings are parsed into a NetworkConfig,
 * install logs the problems found and builds the service from the result, and from then on each
 * run passes the engine's unscaled time to the network, which raises its events from there.
 */
#include "platform/ads/ads_service.h"

#include "platform/engine/log.h"

namespace ads {

AdsService::AdsService(engine::Engine& engine, NetworkConfig config, bool secondHasVideo)
    : engine_(engine), network_(std::move(config)), second_(secondHasVideo) {
    network_.setErrorSink(
        [&engine](std::string_view what) { engine.log().error(std::string("ads: ") + std::string(what)); });
    engine_.addSystem(engine::Engine::Phase::Input, this);
}

// The constructor handed the engine a bare pointer to this object, so it has to be withdrawn here.
// The engine must therefore outlive the service.
AdsService::~AdsService() {
    engine_.removeSystem(this);
}

void AdsService::run(engine::Engine& engine, engine::Engine::Phase) {
    network_.update(engine.time().unscaledTime);
}

AdsService& AdsService::install(engine::Engine& engine, const engine::json::Value* section) {
    std::vector<std::string> problems;
    NetworkConfig config = networkConfigFromJson(section, problems);
    for (const std::string& p : problems)
        engine.log().error(p);
    // The new service is fully built, and already added as a system, before setService receives
    // it.
    return engine.setService(
        std::make_unique<AdsService>(engine, std::move(config), secondNetworkFromJson(section)));
}

bool parseViewerAction(std::string_view text, ViewerAction& out) {
    if (text == "watch") {
        out = ViewerAction::Watch;
    } else if (text == "skip") {
        out = ViewerAction::Skip;
    } else if (text == "fail") {
        out = ViewerAction::Fail;
    } else {
        // out is left untouched here, which lets a caller pass in a field that already holds its
        // default.
        return false;
    }
    return true;
}

namespace {

std::string where(const engine::json::Value& v) {
    return v.line() > 0 ? " (line " + std::to_string(v.line()) + ")" : std::string();
}

// A missing key is silent and keeps the default. Both bounds are allowed: 0 and 3600 pass, while
// -1 or 3601 leaves out as it was and adds a message.
void seconds(const engine::json::Value& section, const char* key, double& out,
             std::vector<std::string>& problems) {
    const auto* v = section.find(key);
    if (!v) return;
    if (v->isNumber() && v->asDouble() >= 0 && v->asDouble() <= 3600) {
        out = v->asDouble();
    } else {
        problems.push_back(std::string("settings: ads.") + key + " must be a number of seconds in [0, 3600]" +
                           where(*v));
    }
}

} // namespace

NetworkConfig networkConfigFromJson(const engine::json::Value* section, std::vector<std::string>& problems) {
    NetworkConfig c;
    if (!section) return c;
    if (!section->isObject()) {
        problems.push_back("settings: ads must be an object" + where(*section));
        return c;
    }
    if (const auto* v = section->find("fill")) {
        if (v->isBool()) {
            c.fill = v->asBool();
        } else {
            problems.push_back("settings: ads.fill must be true or false" + where(*v));
        }
    }
    seconds(*section, "loadDelay", c.loadDelay, problems);
    seconds(*section, "showSeconds", c.showSeconds, problems);
    if (const auto* v = section->find("rewarded")) {
        // Parses straight into c.rewarded; an unknown word such as "close" leaves it at Watch.
        if (!v->isString() || !parseViewerAction(v->asString(), c.rewarded)) {
            problems.push_back("settings: ads.rewarded must be \"watch\", \"skip\" or \"fail\"" + where(*v));
        }
    }
    if (const auto* v = section->find("reward")) {
        const auto* type = v->find("type");
        const auto* amount = v->find("amount");
        // The reward is replaced as a whole or not at all: a type without an amount keeps both
        // defaults, "coins" and 10.
        if (v->isObject() && type && type->isString() && amount && amount->isNumber()) {
            c.reward = {type->asString(), amount->asDouble()};
        } else {
            problems.push_back("settings: ads.reward must be {\"type\": text, \"amount\": number}" +
                               where(*v));
        }
    }
    return c;
}

// Unlike the keys above, a value of the wrong type is not reported; it gives true, just like a
// missing one.
bool secondNetworkFromJson(const engine::json::Value* section) {
    const engine::json::Value* v = section ? section->find("secondNetworkHasVideo") : nullptr;
    return v && v->isBool() ? v->asBool() : true;
}

} // namespace ads
