/*
 * Measures how a bot profile fares by running a program once per level and seed and reading the
 * mission's JSON line from its output. evaluate builds the arguments, runAndRead starts the child
 * and collects what it prints, and the figures are summed per level. One line is printed per run,
 * then one with the level's means. Runs go strictly one after another, and the first that yields
 * no result ends the evaluation.
 */
#include "apps/sim/evaluate.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/engine/json.h"

// POSIX leaves this declaration to the program; it is passed on so that the child inherits our
// environment.
extern char** environ;

namespace bot {

namespace {

namespace json = engine::json;

json::Value rounded(double v) {
    return json::Value::number(std::round(v * 1000) / 1000);
}

// Runs the program with args; its standard output is collected, its standard error is ours.
bool runAndRead(const std::filesystem::path& program, const std::vector<std::string>& args, std::string& out,
                int& status, std::string& error) {
    // Index 0 is the end to read from, index 1 the end to write to.
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in the order added: the write end must become standard output
    // before the originals are closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    // By convention the first argument is the program itself. The pointers taken below point into
    // these strings, so the vector must not change until the child has been spawned.
    std::vector<std::string> argv{program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargs;
    for (std::string& a : argv)
        cargs.push_back(a.data());
    cargs.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, cargs.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    // posix_spawn returns its error number rather than setting errno, hence strerror of the
    // result.
    if (spawned != 0) {
        ::close(pipeFds[0]);
        error = "cannot start " + program.string() + ": " + std::strerror(spawned);
        return false;
    }
    char buffer[4096];
    // Reads until end of file, which comes only when no process holds the write end; that is why
    // ours is closed beforehand. Reading comes before waiting, since a child that fills the pipe
    // would block and never exit.
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    // Collects the child's exit status, retrying when a signal interrupts. True means that the
    // program was started, not that it succeeded; the caller judges the status.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace

// A failed mission is a result like any other and lowers the success rate. False means a run could
// not be started or gave no result, and that level's summary line is then not printed.
bool evaluate(const EvaluateRequest& request, const std::function<void(const std::string&)>& print,
              const std::function<void(const std::string&)>& report) {
    for (int level = request.first; level <= request.last; ++level) {
        LevelFigures f;
        f.level = level;
        for (int i = 0; i < request.seeds; ++i) {
            // Each level gets the same seeds: a first seed of 10 with 3 seeds gives 10, 11 and 12.
            const uint64_t seed = request.firstSeed + static_cast<uint64_t>(i);
            // A fresh copy for each run, as the level and seed are appended to it.
            std::vector<std::string> args = request.args;
            for (const char* a : {"--fresh", "--autoplay", "--level"})
                args.emplace_back(a);
            args.push_back(std::to_string(level));
            args.emplace_back("--seed");
            args.push_back(std::to_string(seed));
            args.emplace_back("--bot-profile");
            args.push_back(request.profile);
            std::string out, error;
            int status = 0;
            if (!runAndRead(request.program, args, out, status, error)) {
                report("strikepoint-sim: evaluate: " + error);
                return false;
            }
            // The run's own line: the last JSON object it printed.
            json::Value mission;
            bool found = false;
            std::size_t start = 0;
            while (start < out.size()) {
                std::size_t end = out.find('\n', start);
                // The last line may lack its newline; start then moves past the end and the loop
                // stops.
                if (end == std::string::npos) end = out.size();
                const std::string line = out.substr(start, end - start);
                if (!line.empty() && line.front() == '{') {
                    // A later match replaces an earlier one, so the last object with an outcome
                    // wins; other output is passed over.
                    if (json::ParseResult r = json::parse(line); r && r.value->isObject() && r.value->find("outcome")) {
                        mission = *r.value;
                        found = true;
                    }
                }
                start = end + 1;
            }
            // Only an end by signal is refused here. A nonzero exit code is accepted as long as an
            // outcome was printed.
            if (!found || !WIFEXITED(status)) {
                report("strikepoint-sim: evaluate: level " + std::to_string(level) + " seed " + std::to_string(seed) +
                       ": the run gave no result");
                return false;
            }
            const bool complete = mission.find("outcome")->asString() == "complete";
            // A key that is missing or not a number counts as 0.
            const auto number = [&](const char* key) {
                const json::Value* v = mission.find(key);
                return v && v->isNumber() ? v->asDouble() : 0.0;
            };
            json::Value run = json::Value::object({});
            run.set("profile", json::Value::string(request.profile));
            run.set("level", json::Value::integer(level));
            run.set("seed", json::Value::integer(static_cast<int64_t>(seed)));
            run.set("outcome", json::Value::string(complete ? "complete" : "failed"));
            run.set("seconds", rounded(number("seconds")));
            run.set("health", json::Value::integer(static_cast<int64_t>(number("health"))));
            run.set("kills", json::Value::integer(static_cast<int64_t>(number("kills"))));
            run.set("reward", json::Value::integer(static_cast<int64_t>(number("reward"))));
            print(json::write(run));
            ++f.runs;
            // These hold sums until the level's runs are over and are divided into means below.
            f.meanHealth += number("health");
            f.meanSeconds += number("seconds");
            if (complete) {
                ++f.wins;
                f.winSeconds += number("seconds");
            }
        }
        // Divided by the wins alone. Runs of 40, 60 and 300 seconds with the first two won give a
        // meanWinSeconds of 50 and a meanSeconds of 133.333.
        if (f.wins > 0) f.winSeconds /= f.wins;
        if (f.runs > 0) {
            f.meanHealth /= f.runs;
            f.meanSeconds /= f.runs;
        }
        json::Value line = json::Value::object({});
        line.set("profile", json::Value::string(request.profile));
        line.set("level", json::Value::integer(level));
        line.set("runs", json::Value::integer(f.runs));
        line.set("wins", json::Value::integer(f.wins));
        // The cast keeps the fraction: 2 wins in 3 runs give 0.667. With no runs the rate is 0
        // rather than a division by zero.
        line.set("successRate", rounded(f.runs ? static_cast<double>(f.wins) / f.runs : 0));
        line.set("meanHealth", rounded(f.meanHealth));
        line.set("meanSeconds", rounded(f.meanSeconds));
        line.set("meanWinSeconds", rounded(f.winSeconds));
        print(json::write(line));
    }
    return true;
}

} // namespace bot
