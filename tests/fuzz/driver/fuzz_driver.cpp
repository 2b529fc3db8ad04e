// Any bytes as driver request lines: every line gets exactly one answer, a JSON object with "ok".
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "apps/driver/driver.h"
#include "apps/driver/host.h"
#include "apps/driver/modules.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"

namespace {

// Runs at most a few hundred frames per input, so `step 1000000` costs nothing.
class BudgetHost final : public driver::Host {
public:
    engine::Engine& engine() override { return engine_; }
    bool advanceFrame() override {
        // The count belongs to the host, so all lines of one input share the 300 frames; the next
        // call is refused.
        if (++frames_ > 300) return false;
        engine_.frame(1.0 / 60);
        return true;
    }
    double frameSeconds() const override { return 1.0 / 60; }
    // Does nothing, because the process must live on for the next input; the loop below stops
    // through quitAnswered instead.
    void quit() override {}
    std::string_view appName() const override { return "strikepoint-fuzz"; }

private:
    engine::Engine engine_;
    int frames_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A static initializer runs once per process, so later inputs do not register the types again.
    static const bool registered = (driver::registerModuleTypes(), true);
    (void)registered;
    // A new host brings a new engine for each input. It is declared before the driver that refers
    // to it, so it is destroyed after it.
    BudgetHost host;
    driver::Driver drv(host);
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (int lines = 0; !rest.empty() && lines < 64; ++lines) {
        const std::size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        // "a\n\nb" gives the lines "a", "" and "b", and the empty one must be answered too; a
        // final newline adds no further line.
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        const std::string answer = drv.handleLine(line);
        const engine::json::ParseResult parsed = engine::json::parse(answer);
        if (!parsed || !parsed.value->isObject()) std::abort();
        const engine::json::Value* ok = parsed.value->find("ok");
        if (!ok || !ok->isBool()) std::abort();
        if (drv.quitAnswered()) break;
    }
    return 0;
}
