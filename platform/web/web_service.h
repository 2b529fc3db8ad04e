#pragma once
// The web client as an engine service, polled in the Input phase so a routine waiting on a request
// resumes in the same frame the transfer ends.

#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/web/web.h"

#include <string>
#include <vector>

namespace web {

class WebService : public engine::Engine::System {
public:
    WebService(engine::Engine& engine, Settings settings);
    ~WebService() override;

    Client& client() { return client_; }
    std::shared_ptr<Request> get(std::string url, Origin origin = Origin::Downloaded) {
        return client_.get(std::move(url), origin);
    }
    std::shared_ptr<ImageRequest> getImage(std::string url, Origin origin = Origin::Downloaded) {
        return client_.getImage(std::move(url), origin);
    }
    void run(engine::Engine& engine, engine::Engine::Phase phase) override;

    // Installs the service on the engine (replacing an earlier one) and returns it.
    static WebService& install(engine::Engine& engine, Settings settings = {});

private:
    engine::Engine& engine_;
    Client client_;
};

// Reads the "web" settings section ({timeoutSeconds, maxResponseBytes, allowedSchemes, maxImageSide})
// over the defaults; bad values are kept at their default and described in problems.
Settings settingsFromJson(const engine::json::Value* section, const std::filesystem::path& contentRoot,
                          std::vector<std::string>& problems);

} // namespace web
