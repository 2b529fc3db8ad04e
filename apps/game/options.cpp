/*
 * Turns the command line into an Options value, or into one error message. parseOptions() walks
 * the arguments once, and its small helpers take an option's value, check it and write the error.
 * Any failure ends the parse at once with nullopt, so the message is about the first problem met.
 * Rules that tie options together are checked after the loop, since options may come in any order.
 * usage() states the same names and ranges as hand-written text.
 */
#include "apps/game/options.h"

#include <charconv>
#include <cmath>

namespace game {
namespace {

// True only if the whole text is a number that fits T. std::from_chars skips no spaces and takes
// no leading plus, and the p == end test turns down leftovers such as "12x". Empty text fails as
// well.
template <class T> bool number(std::string_view text, T& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

} // namespace

// error is written only on failure. An option given twice keeps its last value.
std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        // Captures i by reference: ++i moves the loop past the value, so it is not read again as
        // an option. The next argument is taken as it stands, even if it starts with dashes. a
        // still names the option afterwards, as it is a separate view.
        auto value = [&](std::string_view& out) {
            if (i + 1 >= args.size()) {
                error = std::string(a) + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // Both ends of the range are allowed. out may already hold a rejected number when this
        // returns false, so callers must give up then. For example, --level 1000 parses, but fails
        // the upper limit of 999.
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
            // Parsing goes on after this, so a bad option later in the line still ends in an error
            // instead of the help.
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
            // Only the two words checked above reach this line, so anything other than touch means
            // desktop.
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
        } else if (a == "--data-dir" || a == "--settings" || a == "--content" || a == "--screenshot" ||
                   a == "--screenshot-dir") {
            if (!value(v)) return std::nullopt;
            // An empty argument can arrive from a shell variable that is not set. Whether the path
            // exists is not checked here.
            if (v.empty()) {
                error = std::string(a) + " needs a non-empty path";
                return std::nullopt;
            }
            std::filesystem::path p(v);
            if (a == "--data-dir") o.dataDir = p;
            else if (a == "--settings") o.settings = p;
            else if (a == "--content") o.content = p;
            else if (a == "--screenshot-dir") o.screenshotDir = p;
            else o.screenshot = p;
        } else if (a == "--scene") {
            if (!value(v)) return std::nullopt;
            if (v.empty()) {
                error = "--scene needs a scene name";
                return std::nullopt;
            }
            // Copied, so that the result does not depend on the argument text. The name is not
            // compared with any list of scenes here.
            o.scene = std::string(v);
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            // Parsed as unsigned 64-bit instead of through integer(), whose long long would stop
            // at half the range. A minus sign is refused, because from_chars accepts one only for
            // signed types.
            uint64_t s = 0;
            if (!number(v, s)) {
                error = "--seed: expected a whole number, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.seed = s;
        } else if (a == "--level") {
            // Only bounds the number; whether such a level exists is not known here.
            if (!integer(1, 999, n)) return std::nullopt;
            o.level = static_cast<int>(n);
        } else if (a == "--frames") {
            if (!integer(1, 100000000, n)) return std::nullopt;
            o.frames = n;
        } else if (a == "--driver-port") {
            // Port 0 is refused, so the caller always has to name a definite port.
            if (!integer(1, 65535, n)) return std::nullopt;
            o.driverPort = static_cast<int>(n);
        } else if (a == "--driver-token") {
            if (!value(v)) return std::nullopt;
            // Sent inside a JSON string by clients: keep it to characters nobody has to escape.
            const bool plain = v.size() >= 8 && v.size() <= 256 &&
                               v.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                   "0123456789-_.") == std::string_view::npos;
            if (!plain) {
                // The message does not repeat the value, so a rejected token does not end up in
                // the error text.
                error = "--driver-token: expected 8 to 256 letters, digits, '-', '_' or '.'";
                return std::nullopt;
            }
            o.driverToken = std::string(v);
        } else if (a == "--width" || a == "--height") {
            if (!integer(64, 16384, n)) return std::nullopt;
            (a == "--width" ? o.width : o.height) = static_cast<int>(n);
            // Set by either option. If only one is given, the other dimension keeps the value
            // Options starts with.
            o.sizeGiven = true;
        } else if (a == "--fps-cap") {
            if (!value(v)) return std::nullopt;
            double f = 0;
            // from_chars also accepts "inf" and "nan". The isfinite test is needed for nan, which
            // compares false with both limits and would otherwise pass. 0 is let through, as it
            // means uncapped.
            if (!number(v, f) || !std::isfinite(f) || f < 0 || f > 1000) {
                error = "--fps-cap: expected frames per second from 0 (uncapped) to 1000, got \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.fpsCap = f;
            // Tells a cap given here from the starting value, which no number could do, since 0 is
            // a valid choice too.
            o.fpsCapGiven = true;
        } else if (a == "--dt") {
            // A fixed step makes a run repeatable whatever the machine's speed (screenshots in CI).
            if (!value(v)) return std::nullopt;
            double f = 0;
            // Takes a plain decimal such as 0.0167, not a fraction such as 1/60. The lower limit
            // also rules out 0, with which game time would stand still.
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
    // Any scene satisfies this check; it does not insist on Gameplay.
    if (o.level && !o.scene) {
        error = "--level needs --scene";
        return std::nullopt;
    }
    // Both options matter only to the driver, which is off without a port. If both are given
    // without one, the message names the token.
    if ((o.driverToken || o.screenshotDir) && !o.driverPort) {
        error = std::string(o.driverToken ? "--driver-token" : "--screenshot-dir") + " needs --driver-port N";
        return std::nullopt;
    }
    // The picture is taken of the last frame, so the run needs a known end.
    if (o.screenshot && !o.frames) {
        error = "--screenshot needs --frames N";
        return std::nullopt;
    }
    return o;
}

// The limits here (64 to 16384, 0 to 1000, 0.001 to 0.1) are typed out a second time, so change
// them together with the checks in parseOptions(). The adjacent literals join into one string that
// already ends in a newline.
std::string usage() {
    return "usage: strikepoint [OPTION]...\n"
           "The desktop game: a window, the mouse and keyboard, a gamepad or touch. With no option it opens the\n"
           "boot scene with the player's own preferences.\n"
           "\n"
           "Data and content:\n"
           "  --data-dir DIR        preferences, logs, the navmesh cache and screenshots live here\n"
           "                        (default: the user's data home, ~/.local/share/strikepoint)\n"
           "  --fresh               start from an empty preference store kept in memory (nothing is saved)\n"
           "  --content DIR         the game's content folder (default: the one next to the program)\n"
           "  --settings FILE       settings over the content's settings.json (ids, addresses, switches)\n"
           "  --seed N              seed of the game's random numbers (whole number), for repeatable runs\n"
           "Starting somewhere:\n"
           "  --scene NAME          open this scene instead of the boot scene (Boot, MainMenu, Gameplay, ...)\n"
           "  --level N             with --scene Gameplay: the campaign level to play (1 to the last level)\n"
           "  --autoplay            the simulator's bot plays, through the menus, as a player would\n"
           "Window and frames:\n"
           "  --width W, --height H window pixels, 64 to 16384 (default 1280 x 720; overrides the options)\n"
           "  --layout touch|desktop  the controls to start with (default desktop; F2 switches)\n"
           "  --quality low|high    high (default): sky, fog and shadows; low: flat colours, for slow devices\n"
           "  --fps-cap FPS         frames per second, 0 to 1000, 0 = uncapped (default: the player's option, 60)\n"
           "  --dt SECONDS          every frame advances this much game time, 0.001 to 0.1 (repeatable runs)\n"
           "  --frames N            quit after N frames\n"
           "  --screenshot FILE     with --frames N: write a PNG of the last frame to FILE\n"
           "Automation (docs/driver.md):\n"
           "  --driver-port N       serve the JSON-lines driver on 127.0.0.1:N (off unless given)\n"
           "  --driver-token T      the token hello must carry (default: a random one, printed at start)\n"
           "  --screenshot-dir DIR  where the driver's screenshot requests may write (default DATA/screenshots)\n"
           "Output:\n"
           "  --quiet               the log goes only to its file; what ends the run still reaches the terminal\n"
           "  --help, -h            this text\n"
           "Keys: F2 touch/desktop layout, F3 frame-time overlay; the rest are in the README and the options.\n";
}

} // namespace game
