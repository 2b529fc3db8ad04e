/*
 * Plugs the web client into the engine loop and turns a JSON section into the client's settings.
 * Constructing the service registers it for the Input phase, each run polls the client, and
 * destruction takes it out again. settingsFromJson stands apart: it starts from the defaults,
 * overrides what passes its checks and appends a message for what fails.
 */
#include "platform/web/web_service.h"

namespace web {

WebService::WebService(engine::Engine& engine, Settings settings)
    : engine_(engine), client_(std::move(settings)) {
    // The engine is given this object's own address, so the service must not move afterwards;
    // install builds it on the heap.
    engine_.addSystem(engine::Engine::Phase::Input, this);
}

WebService::~WebService() {
    // Unregister before client_ is destroyed, or the engine could still call run on a dead object.
    engine_.removeSystem(this);
}

void WebService::run(engine::Engine&, engine::Engine::Phase) {
    client_.poll();
}

WebService& WebService::install(engine::Engine& engine, Settings settings) {
    return engine.setService(std::make_unique<WebService>(engine, std::move(settings)));
}

namespace {

std::string where(const engine::json::Value& v) {
    return v.line() > 0 ? " (line " + std::to_string(v.line()) + ")" : std::string();
}

} // namespace

Settings settingsFromJson(const engine::json::Value* section, const std::filesystem::path& contentRoot,
                          std::vector<std::string>& problems) {
    Settings s;
    s.contentRoot = contentRoot;
    // A missing section is not a problem: the defaults stand, with contentRoot already set.
    if (!section) return s;
    if (!section->isObject()) {
        problems.push_back("settings: web must be an object" + where(*section));
        return s;
    }
    if (const auto* v = section->find("timeoutSeconds")) {
        // 600 passes and 0 does not; a NaN fails the comparisons and is reported too.
        if (v->isNumber() && v->asDouble() > 0 && v->asDouble() <= 600) {
            s.timeoutSeconds = v->asDouble();
        } else {
            problems.push_back("settings: web.timeoutSeconds must be a number of seconds in (0, 600]" +
                               where(*v));
        }
    }
    if (const auto* v = section->find("maxResponseBytes")) {
        if (v->isInteger() && v->asInt() > 0 && v->asInt() <= (int64_t(1) << 30)) {
            s.maxResponseBytes = static_cast<std::size_t>(v->asInt());
        } else {
            problems.push_back("settings: web.maxResponseBytes must be a whole number in [1, 1 GiB]" +
                               where(*v));
        }
    }
    if (const auto* v = section->find("maxImageSide")) {
        if (v->isInteger() && v->asInt() > 0 && v->asInt() <= 16384) {
            s.maxImageSide = static_cast<int>(v->asInt());
        } else {
            problems.push_back("settings: web.maxImageSide must be a whole number in [1, 16384]" + where(*v));
        }
    }
    if (const auto* v = section->find("allowLocalAddresses")) {
        if (v->isBool())
            s.allowLocalAddresses = v->asBool();
        else
            problems.push_back("settings: web.allowLocalAddresses must be true or false" + where(*v));
    }
    if (const auto* v = section->find("allowedSchemes")) {
        if (!v->isArray()) {
            problems.push_back("settings: web.allowedSchemes must be a list of schemes" + where(*v));
        } else {
            // A list replaces the default schemes instead of adding to them. Entries that fail are
            // reported and left out, so ["https", "ftp"] leaves just https.
            s.allowedSchemes.clear();
            for (const auto& item : v->items()) {
                const std::string& name = item.asString();
                if (item.isString() && (name == "http" || name == "https" || name == "file")) {
                    s.allowedSchemes.push_back(name);
                } else {
                    problems.push_back(
                        "settings: web.allowedSchemes: only http, https and file are possible" + where(item));
                }
            }
        }
    }
    return s;
}

} // namespace web
