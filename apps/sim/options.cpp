/*
 * Turns the command line into an Options value, or into one message about the first thing found
 * wrong with it. A single pass splits each argument into a name and a value, looks the name up in
 * two tables, and stores the value once it has passed its own check. Rules about which options go
 * together wait until that pass is done, so their order on the line doesn't matter. Nothing here
 * touches the file system or the content: whether a path opens or a level exists is left to the
 * caller.
 */
#include "apps/sim/options.h"

#include <charconv>
#include <cmath>
#include <set>

namespace sim {

namespace {

// from_chars skips no white space and stops at the first character that doesn't fit, so the
// comparison with the end turns "12x" away. A number too large for T comes back as an error code
// instead of wrapping. With an unsigned T a minus sign fails here; with int, "-3" parses and the
// caller's range check has to reject it.
template <class T> bool wholeNumber(std::string_view text, T& out) {
    if (text.empty() || text.front() == '+') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool seconds(std::string_view text, double& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars also reads "inf" and "nan", hence the isfinite test. "0.02" and "2e-2" pass,
    // while "1/60" stops at the slash and fails.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// kMaxLevel limits the number, not the campaign: main compares the level with the content later.
// After a false return out may hold the rejected number, so use it only on true.
bool levelNumber(std::string_view text, int& out) {
    return wholeNumber(text, out) && out >= 1 && out <= kMaxLevel;
}

} // namespace

std::string usage() {
    return "usage: strikepoint-sim [OPTION]...\n"
           "The game without a window, on a fixed frame. It reads driver requests (JSON, one per line) from\n"
           "standard input, or from --script FILE, and answers each on standard output until `quit` or the end\n"
           "of the input (docs/driver.md); with --autoplay or --soak the bot plays instead.\n"
           "\n"
           "Data and content:\n"
           "  --data-dir DIR     preferences, logs and the navmesh cache live here (default: the user's data home)\n"
           "  --fresh            start from an empty preference store kept in memory (nothing is saved)\n"
           "  --content DIR      the game's content folder (default: the one next to the program)\n"
           "  --settings FILE    settings over the content's settings.json\n"
           "  --seed N           seed of the game's random numbers (whole number from 0)\n"
           "  --dt SECONDS       game time of one frame, above 0 and at most 1 (default 1/60)\n"
           "Starting somewhere:\n"
           "  --scene NAME       open this scene first (Boot, MainMenu, Gameplay, ...), then serve requests\n"
           "  --level N          with --scene Gameplay or --autoplay: that campaign level (1 to the last level)\n"
           "  --script FILE      requests from FILE instead of standard input ('#' lines are comments)\n"
           "The bot:\n"
           "  --autoplay         the bot plays every level (or --level N, or --levels A-B) through the menus and\n"
           "                     prints one JSON line per mission; the levels before the first count as cleared\n"
           "  --levels A-B       with --autoplay, --soak or --evaluate: levels A to B of the campaign\n"
           "  --soak N           the bot plays N missions in a row and prints wall time, game time, memory and\n"
           "                     live objects per mission (1 to " + std::to_string(kMaxSoakMissions) + ")\n"
           "  --evaluate         the bot plays every level (or --level N, or --levels A-B) once per seed, each\n"
           "                     from a fresh store, and prints each run and each level's success rate, mean\n"
           "                     health left and mean game time\n"
           "  --seeds N          with --evaluate: seeds --seed (default 1) and on, N of them (default " +
           std::to_string(kDefaultSeeds) + ")\n"
           "  --bot-profile P    sharp (default: knows every enemy, aims true) or human (sees and hears only\n"
           "                     what is near, reacts late, aims a little off, turns at a thumb's speed)\n"
           "Output:\n"
           "  --quiet            the log goes only to its file; what ends the run still reaches standard error\n"
           "  --help, -h         this text\n";
}

std::optional<Options> parseOptions(const std::vector<std::string_view>& args, std::string& error) {
    Options o;
    std::set<std::string, std::less<>> seen;
    // A name in either table also needs its own branch in the chain below; without one it would
    // reach the final else and switch on the help text.
    const std::set<std::string_view> takesValue = {"--data-dir", "--seed",    "--dt",
                                                   "--settings", "--content", "--scene",
                                                   "--level",    "--script",  "--levels",
                                                   "--soak",     "--seeds",   "--bot-profile"};
    const std::set<std::string_view> flags = {"--fresh", "--autoplay", "--evaluate", "--quiet", "--help", "-h"};
    auto fail = [&](std::string message) -> std::optional<Options> {
        error = std::move(message);
        return std::nullopt;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool inlineValue = false;
        // Splits at the first '=', so the value may contain more of them: "--content=/a=b" gives
        // "/a=b". Only arguments with two dashes are split; "-h=1" stays whole and ends as an
        // unknown option.
        if (const std::size_t eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        if (takesValue.count(arg)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) return fail(std::string(arg) + " needs a value");
                // The next argument is taken whatever it looks like, so "--seed -1" reaches the
                // number check and is reported as a bad value, not as an unknown option.
                value = args[++i];
            }
            // Catches both "--data-dir=" and an empty argument after the name, so no branch below
            // sees an empty value.
            if (value.empty()) return fail(std::string(arg) + " needs a non-empty value");
        } else if (flags.count(arg)) {
            if (inlineValue) return fail(std::string(arg) + " takes no value");
        } else {
            return fail(arg.starts_with("-") ? "unknown option " + std::string(arg)
                                             : "unexpected argument '" + std::string(arg) + "'");
        }
        // The name is recorded without its value, so "--seed 1 --seed=2" counts as a repeat.
        // --quiet and --fresh may be repeated, since a second one only sets the same flag again.
        if (!seen.insert(std::string(arg)).second && arg != "--quiet" && arg != "--fresh")
            return fail(std::string(arg) + " is given twice");

        if (arg == "--data-dir") {
            o.dataDir = std::filesystem::path(value);
        } else if (arg == "--fresh") {
            o.fresh = true;
        } else if (arg == "--seed") {
            uint64_t n = 0;
            if (!wholeNumber(value, n))
                return fail("--seed needs a whole number from 0, got '" + std::string(value) + "'");
            o.seed = n;
        } else if (arg == "--dt") {
            double d = 0;
            if (!seconds(value, d) || !(d > 0) || d > 1)
                return fail("--dt needs seconds per frame above 0 and at most 1, got '" + std::string(value) +
                            "'");
            o.dt = d;
        } else if (arg == "--settings") {
            o.settings = std::filesystem::path(value);
        } else if (arg == "--content") {
            o.content = std::filesystem::path(value);
        } else if (arg == "--scene") {
            o.scene = std::string(value);
        } else if (arg == "--level") {
            int n = 0;
            if (!levelNumber(value, n))
                return fail("--level needs a level number from 1 to " + std::to_string(kMaxLevel) +
                            ", got '" + std::string(value) + "'");
            o.level = n;
        } else if (arg == "--script") {
            o.script = std::filesystem::path(value);
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--levels") {
            const std::size_t dash = value.find('-');
            int a = 0, b = 0;
            // "2-4" gives 2 and 4, and "3-3" is a valid range of one level. A missing side, as in
            // "3-" or "-3", leaves an empty text, which fails; "2--4" leaves "-4", which is below
            // 1.
            if (dash == std::string_view::npos || !levelNumber(value.substr(0, dash), a) ||
                !levelNumber(value.substr(dash + 1), b) || a > b)
                return fail("--levels needs A-B with 1 <= A <= B <= " + std::to_string(kMaxLevel) +
                            ", got '" + std::string(value) + "'");
            o.levels = std::pair(a, b);
        } else if (arg == "--soak") {
            int n = 0;
            if (!wholeNumber(value, n) || n < 1 || n > kMaxSoakMissions)
                return fail("--soak needs a number of missions from 1 to " + std::to_string(kMaxSoakMissions) +
                            ", got '" + std::string(value) + "'");
            o.soak = n;
        } else if (arg == "--evaluate") {
            o.evaluate = true;
        } else if (arg == "--seeds") {
            int n = 0;
            if (!wholeNumber(value, n) || n < 1 || n > kMaxSeeds)
                return fail("--seeds needs a number of seeds from 1 to " + std::to_string(kMaxSeeds) + ", got '" +
                            std::string(value) + "'");
            o.seeds = n;
        } else if (arg == "--bot-profile") {
            // main takes every profile name other than "human" as the sharp one, so a misspelt
            // name has to be stopped here.
            if (value != "sharp" && value != "human")
                return fail("--bot-profile needs sharp or human, got '" + std::string(value) + "'");
            o.botProfile = std::string(value);
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else {
            o.help = true;
        }
    }
    // The checks from here on apply with --help too, so the help text is shown only when the rest
    // of the line is valid.
    if (o.level && !o.scene && !o.autoplay && !o.evaluate)
        return fail("--level goes with --scene, --autoplay or --evaluate");
    if (o.levels && !o.autoplay && !o.soak && !o.evaluate)
        return fail("--levels goes with --autoplay, --soak or --evaluate");
    if (o.seeds && !o.evaluate) return fail("--seeds goes with --evaluate");
    // main runs just one of soak, evaluate, autoplay or the opening scene, and serves no requests
    // after the first three. An accepted pair would leave one of its options silently ignored.
    if (o.evaluate && (o.autoplay || o.soak || o.script || o.scene))
        return fail("--evaluate cannot be combined with --autoplay, --soak, --script or --scene");
    if (o.soak && (o.autoplay || o.script || o.scene))
        return fail("--soak cannot be combined with --autoplay, --script or --scene");
    // Where main reads both, --levels wins over --level, so giving both would drop one without a
    // word.
    if (o.level && o.levels) return fail("give --level or --levels, not both");
    if (o.autoplay && o.script) return fail("--autoplay and --script cannot be combined");
    if (o.autoplay && o.scene) return fail("--autoplay and --scene cannot be combined");
    return o;
}

} // namespace sim
