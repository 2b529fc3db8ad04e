#include "apps/game/options.h"

#include <charconv>
#include <cmath>

namespace game {
namespace {

template <class T> bool number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

} // namespace

std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        auto value = [&](std::string_view& out) {
            if (i + 1 >= args.size()) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto integer = [&](long long lo, long long hi, long long& out) {
            std::string_view v;
            if (!value(v)) return false;
            if (!number(v, out) || out < lo || out > hi) {
                error = std::string(a) + ": expected a whole number from " + std::to_string(lo) + " to " +
                        std::to_string(hi) + ", got \"" + std::string(v) + "\"";
                return false;
            }
            return true;
        };
        std::string_view v;
        long long n = 0;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--fresh") {
            o.fresh = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--layout") {
            if (!value(v)) return std::nullopt;
            if (v != "touch" && v != "desktop") {
                error = "--layout: expected touch or desktop, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.touchLayout = v == "touch";
        } else if (a == "--quality") {
            if (!value(v)) return std::nullopt;
            if (v != "low" && v != "high") {
                error = "--quality: expected low or high, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.lowQuality = v == "low";
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--data-dir" || a == "--settings" || a == "--content" || a == "--screenshot") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = std::string(a) + " needs a non-empty path";
                return std::nullopt;
            }
            std::filesystem::path p(v);
            if (a == "--data-dir") o.dataDir = p;
            else if (a == "--settings") o.settings = p;
            else if (a == "--content") o.content = p;
            else o.screenshot = p;
        } else if (a == "--scene") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = "--scene needs a scene name";
                return std::nullopt;
            }
            o.scene = std::string(v);
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            uint64_t s = 0;
            if (!number(v, s)) {
                error = "--seed: expected a whole number, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--level") {
            if (!integer(1, 999, n)) return std::nullopt;
            o.level = static_cast<int>(n);
        } else if (a == "--frames") {
            if (!integer(1, 100000000, n)) return std::nullopt;
            o.frames = n;
        } else if (a == "--driver-port") {
            if (!integer(1, 65535, n)) return std::nullopt;
            o.driverPort = static_cast<int>(n);
        } else if (a == "--width" || a == "--height") {
            if (!integer(64, 16384, n)) return std::nullopt;
            (a == "--width" ? o.width : o.height) = static_cast<int>(n);
        } else if (a == "--fps-cap") {
            if (!value(v)) return std::nullopt;
            double f = 0;
            if (!number(v, f) || !std::isfinite(f) || f < 0 || f > 1000) {
                error = "--fps-cap: expected frames per second from 0 (uncapped) to 1000, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.fpsCap = f;
        } else if (a == "--dt") {
            // A fixed step makes a run repeatable whatever the machine's speed (screenshots in CI).
            if (!value(v)) return std::nullopt;
            double f = 0;
            if (!number(v, f) || !std::isfinite(f) || f < 0.001 || f > 0.1) {
                error = "--dt: expected seconds per frame from 0.001 to 0.1, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.fixedDt = f;
        } else {
            error = "unknown option \"" + std::string(a) + "\"";
            return std::nullopt;
        }
    }
    if (o.level && !o.scene) {
        error = "--level needs --scene";
        return std::nullopt;
    }
    if (o.screenshot && !o.frames) {
        error = "--screenshot needs --frames N";
        return std::nullopt;
    }
    return o;
}

std::string usage() {
    return "usage: strikepoint [--data-dir DIR] [--fresh] [--seed N] [--settings FILE] [--content DIR]\n"
           "                  [--scene NAME [--level N]] [--screenshot FILE --frames N] [--frames N]\n"
           "                  [--driver-port N] [--width W] [--height H] [--fps-cap FPS] [--dt SECONDS] [--autoplay] [--quiet]\n"
           "                  [--layout touch|desktop] [--quality low|high]\n"
           "keys: F2 touch/desktop layout, F3 frame-time overlay\n";
}

} // namespace game
