// strikepoint-sim: the game headless, on a fixed frame, driven by JSON requests on standard input (or
// a script file) with the answers on standard output. Nothing here reads the wall clock.
//
// Sections: the answer stream · the host · services · the request loop · main.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <unistd.h>

#include "apps/driver/app_setup.h"
#include "apps/driver/driver.h"
#include "apps/driver/have.h"
#include "apps/driver/line_reader.h"
#include "apps/driver/modules.h"
#include "apps/sim/bot.h"
#include "apps/sim/campaign.h"
#include "apps/sim/evaluate.h"
#include "apps/sim/soak.h"
#include "apps/sim/options.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/scene_manager.h"
#include "ui/level_list_builder.h"
#if SP_HAVE_PREFS
#include "platform/prefs/store.h"
#endif

#if SP_HAVE_CORE
#include "core/globals.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kExitUsage = 2;
constexpr int kFirstLevel = 1, kLastLevel = 4; // what --autoplay plays without --level or --levels
constexpr uint64_t kFirstEvaluationSeed = 1;   // --evaluate's first seed without --seed

// ---- the answer stream ----

// Answers go to a private copy of the original standard output; fd 1 then points at standard error, so
// whatever a library prints can never land in the middle of the protocol.
class AnswerStream {
public:
    bool open() {
        std::fflush(stdout);
        fd_ = ::dup(STDOUT_FILENO);
        if (fd_ < 0) return false;
        ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
        return ::dup2(STDERR_FILENO, STDOUT_FILENO) >= 0;
    }
    // False once the reader has gone away.
    bool write(const std::string& line) {
        std::string out = line + "\n";
        std::string_view rest = out;
        while (!rest.empty()) {
            const ssize_t n = ::write(fd_, rest.data(), rest.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    ~AnswerStream() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// ---- the host ----

class SimHost final : public driver::Host {
public:
    SimHost(engine::Engine& e, double dt) : engine_(e), dt_(dt) {}
    engine::Engine& engine() override { return engine_; }
    bool advanceFrame() override {
        engine_.frame(dt_);
        return !engine_.quitRequested();
    }
    double frameSeconds() const override { return dt_; }
    void quit() override { quit_ = true; }
    std::string_view appName() const override { return "strikepoint-sim"; }
    bool setAutoplay(bool on, std::string&) override {
        bot().setEnabled(on);
        return true;
    }
    bool quitting() const { return quit_ || engine_.quitRequested(); }
    // Made on first use; lives until the host goes, before the engine.
    bot::Bot& bot() {
        if (!bot_) bot_ = std::make_unique<bot::Bot>(engine_);
        return *bot_;
    }

private:
    engine::Engine& engine_;
    double dt_;
    bool quit_ = false;
    std::unique_ptr<bot::Bot> bot_;
};

// ---- the request loop ----

// Reads requests from fd until EOF, `quit`, the game quitting or the reader of the answers going away.
void serve(int fd, bool script, driver::Driver& driver, SimHost& host, AnswerStream& answers,
           engine::Log& log) {
    bool stop = false;
    auto answer = [&](const std::string& text) {
        if (!answers.write(text)) {
            log.fatal("strikepoint-sim: the answer stream is closed; stopping");
            stop = true;
        }
    };
    driver::LineReader reader(
        driver::kMaxLineBytes,
        [&](std::string_view line) {
            if (stop) return;
            const std::size_t first = line.find_first_not_of(" \t");
            if (first == std::string_view::npos) return; // blank lines are not requests
            if (script && line[first] == '#') return;    // comments in script files
            answer(driver.handleLine(line));
            if (host.quitting()) stop = true;
        },
        [&](std::size_t bytes) {
            if (!stop) answer(driver::Driver::overlongAnswer(bytes));
        });
    char buffer[64 * 1024];
    while (!stop) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
    }
    if (!stop) reader.finish();
}

} // namespace

// ---- main ----

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN); // a vanished reader shows up as a failed write instead
    AnswerStream answers;
    if (!answers.open()) {
        std::fprintf(stderr, "strikepoint-sim: cannot set up the answer stream: %s\n", std::strerror(errno));
        return 1;
    }

    std::vector<std::string_view> args(argv + 1, argv + argc);
    std::string error;
    std::optional<sim::Options> parsed = sim::parseOptions(args, error);
    if (!parsed) {
        std::fprintf(stderr, "strikepoint-sim: %s\n%s", error.c_str(), sim::usage().c_str());
        return kExitUsage;
    }
    const sim::Options& options = *parsed;
    if (options.help) {
        answers.write(sim::usage());
        return 0;
    }
    int input = STDIN_FILENO;
    if (options.script) {
        input = ::open(options.script->c_str(), O_RDONLY | O_CLOEXEC);
        if (input < 0) {
            std::fprintf(stderr, "strikepoint-sim: cannot read --script %s: %s\n", options.script->c_str(),
                         std::strerror(errno));
            return kExitUsage;
        }
    }

    {
        const fs::path content = options.content.value_or(driver::findContent());
        // The level is checked where the campaign plays it: the bot's runs and the gameplay scene.
        const bool campaign =
            options.autoplay || options.soak || options.evaluate || (options.scene && *options.scene == "Gameplay");
        std::optional<int> lastLevel = campaign ? options.level : std::nullopt;
        if (campaign && options.levels) lastLevel = options.levels->second;
        if (!driver::checkContentAndLevel(content, lastLevel, options.levels ? "--levels" : "--level", error)) {
            std::fprintf(stderr, "strikepoint-sim: %s\n", error.c_str());
            return kExitUsage;
        }
    }
#if SP_HAVE_CORE
    Globals::reset();
#endif
    driver::registerModuleTypes();

    int status = 0;
    {
        engine::Engine engine;
        engine::Log& log = engine.log();
        log.setEcho(!options.quiet); // fatal errors reach the terminal through log.fatal
        const fs::path dataDir = options.dataDir.value_or(driver::defaultDataDirectory());
        const fs::path content = options.content.value_or(driver::findContent());
        driver::openDataDirectory(log, dataDir, "strikepoint-sim");
        log.info("strikepoint-sim: content " + content.string() + ", data " + dataDir.string() +
                 (options.fresh ? " (fresh preferences)" : "") + ", frame " + std::to_string(options.dt) +
                 " s");
        driver::ServiceOptions services;
        services.content = content;
        services.dataDir = dataDir;
        services.settings = options.settings;
        services.seed = options.seed;
        services.fresh = options.fresh;
        services.recordUrls = true; // the driver's `urls` answers what the game opened
        driver::installServices(engine, std::move(services));

        SimHost host(engine, options.dt);
        host.bot().setProfile(options.botProfile == "human" ? bot::Profile::Human : bot::Profile::Sharp);
        host.bot().reseed(options.seed.value_or(kFirstEvaluationSeed));
        {
            driver::Driver driver(host);
            bool started = true;
            if (options.soak) {
                const auto [first, last] = options.levels.value_or(std::pair(kFirstLevel, kLastLevel));
                const bot::SoakReport r = bot::soak(
                    driver, host, host.bot(), *options.soak, first, last,
                    [&](const std::string& line) { answers.write(line); },
                    [&](const std::string& why) { log.fatal(why); }); // the reason reaches stderr even when quiet
                // A lost mission is the bot's luck, not a fault of the run: it shows in its line.
                status = !r.growing && r.missions == *options.soak ? 0 : 1;
                started = false;
            } else if (options.evaluate) {
                // Every level of the campaign unless told otherwise.
                int first = kFirstLevel, last = options.level.value_or(0);
                if (options.level) first = *options.level;
                if (options.levels) std::tie(first, last) = *options.levels;
                if (last == 0) {
                    std::string why;
                    const std::optional<int> length = levels::campaignLength(content, "Gameplay", why);
                    last = length.value_or(0);
                    if (!length) log.fatal("strikepoint-sim: --evaluate: " + why);
                }
                bot::EvaluateRequest request;
                request.program = "/proc/self/exe";
                request.args = {"--quiet", "--data-dir", dataDir.string(), "--content", content.string()};
                if (options.dt != 1.0 / 60) { // the frame asked for, to the last digit
                    char dt[64];
                    std::snprintf(dt, sizeof dt, "%.17g", options.dt);
                    request.args.emplace_back("--dt");
                    request.args.emplace_back(dt);
                }
                if (options.settings) {
                    request.args.emplace_back("--settings");
                    request.args.push_back(options.settings->string());
                }
                request.first = first;
                request.last = last;
                request.seeds = options.seeds.value_or(sim::kDefaultSeeds);
                request.firstSeed = options.seed.value_or(kFirstEvaluationSeed);
                request.profile = options.botProfile;
                const bool ran = last >= first &&
                                 bot::evaluate(
                                     request, [&](const std::string& line) { answers.write(line); },
                                     [&](const std::string& why) { log.fatal(why); });
                status = ran ? 0 : 1;
                started = false;
            } else if (options.autoplay) {
                const auto [first, last] = options.levels.value_or(
                    std::pair(options.level.value_or(kFirstLevel), options.level.value_or(kLastLevel)));
                const bool all = bot::playLevels(
                    driver, host, host.bot(), first, last,
                    [&](const std::string& line) { answers.write(line); },
                    [&](const std::string& why) { log.fatal(why); }); // the reason reaches stderr even when quiet
                status = all ? 0 : 1;
                started = false;
            } else if (options.scene) {
#if SP_HAVE_CORE
                if (options.level) Globals::currentLevelNumber = *options.level;
#endif
                if (!driver.openScene(*options.scene, error)) {
                    log.fatal("strikepoint-sim: --scene " + *options.scene + ": " + error);
                    status = 1;
                    started = false;
                }
            }
            if (started && !host.quitting())
                serve(input, options.script.has_value(), driver, host, answers, log);
        }
        if (!engine.quitRequested()) engine.quit();
#if SP_HAVE_PREFS
        if (auto* store = engine.service<prefs::Store>()) store->save();
#endif
        log.info("strikepoint-sim: stopped at frame " + std::to_string(engine.time().frameCount));
    }
    if (input != STDIN_FILENO) ::close(input);
    return status;
}
