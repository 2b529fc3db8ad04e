// Request parsing, dispatch and the answer envelope; the commands live in the commands_*.cpp files.
#include "apps/driver/driver.h"

#include <charconv>
#include <cmath>
#include <exception>

#include "apps/driver/driver_impl.h"
#include "platform/engine/log.h"
#include "platform/engine/scene_manager.h"

namespace driver {

// ---- Args ----

const json::Value* Args::find(std::string_view key) const {
    // Folds an explicit null into "absent", so optional arguments may be sent as null. Code that
    // must see the null uses present and request() instead.
    const json::Value* v = request_.find(key);
    return v && !v->isNull() ? v : nullptr;
}

void Args::fail(std::string_view key, std::string_view what) const {
    throw Fail(std::string(cmd_) + ": \"" + std::string(key) + "\" " + std::string(what));
}

const json::Value& Args::require(std::string_view key) const {
    if (const json::Value* v = find(key)) return *v;
    // fail does not return, which is why no return statement follows it.
    fail(key, "is missing");
}

std::optional<std::string> Args::optString(std::string_view key) const {
    const json::Value* v = find(key);
    if (!v) return std::nullopt;
    if (!v->isString()) fail(key, "must be a string, got " + json::write(*v));
    return v->asString();
}

// The required readers share one pattern: require rejects an absent key, so the optional reader
// after it either returns a value or throws, and dereferencing its result is valid.
std::string Args::string(std::string_view key) const {
    require(key);
    return *optString(key);
}

std::optional<long long> Args::optInteger(std::string_view key, long long min, long long max) const {
    const json::Value* v = find(key);
    if (!v) return std::nullopt;
    // Both bounds are inclusive. The type test comes first, so asInt is only reached for integers.
    if (!v->isInteger() || v->asInt() < min || v->asInt() > max)
        fail(key, "must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                      ", got " + json::write(*v));
    return v->asInt();
}

long long Args::integer(std::string_view key, long long min, long long max) const {
    require(key);
    return *optInteger(key, min, max);
}

std::optional<double> Args::optNumber(std::string_view key, double min, double max) const {
    const json::Value* v = find(key);
    if (!v) return std::nullopt;
    const double d = v->asDouble();
    // The isfinite test is needed beside the range test, because a NaN compares false with both
    // bounds and would slip through.
    if (!v->isNumber() || !std::isfinite(d) || d < min || d > max) {
        fail(key, "must be a number from " + json::write(json::Value::number(min)) + " to " +
                      json::write(json::Value::number(max)) + ", got " + json::write(*v));
    }
    return d;
}

double Args::number(std::string_view key, double min, double max) const {
    require(key);
    return *optNumber(key, min, max);
}

std::optional<bool> Args::optBool(std::string_view key) const {
    const json::Value* v = find(key);
    if (!v) return std::nullopt;
    if (!v->isBool()) fail(key, "must be true or false, got " + json::write(*v));
    return v->asBool();
}

bool Args::boolean(std::string_view key) const {
    require(key);
    return *optBool(key);
}

// The match is exact, including case. The list for the message is built while searching and is
// complete only when no word matched, which is the one case that uses it.
std::string Args::choice(std::string_view key, std::initializer_list<std::string_view> words) const {
    std::string value = string(key);
    std::string list;
    for (std::string_view w : words) {
        if (w == value) return value;
        list += (list.empty() ? "" : ", ") + std::string(w);
    }
    fail(key, "must be one of " + list + ", got " + json::write(json::Value::string(value)));
}

// ---- helpers ----

json::Value vec3(engine::Vec3 v) {
    return json::Value::array({floatValue(v.x), floatValue(v.y), floatValue(v.z)});
}

// Builds the JSON number through the float's shortest decimal text. 0.1f is printed as "0.1" and
// read back as the double 0.1, where a direct conversion would send 0.10000000149011612.
json::Value floatValue(float f) {
    // JSON has no NaN or infinity, so they are sent as null.
    if (!std::isfinite(f)) return json::Value::null();
    // Whole values go out as integers, so 3.0f becomes 3. The 1e15 bound keeps the cast well
    // inside the range of int64_t.
    if (f == std::trunc(f) && std::fabs(f) < 1e15f) return json::Value::integer(static_cast<int64_t>(f));
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    double d = f;
    if (ec == std::errc()) std::from_chars(buf, end, d);
    return json::Value::number(d);
}

std::string quoted(const json::Value& v) {
    return json::write(v);
}

// ---- Session ----

Session::Session(Host& h) : host(h), engine(h.engine()) {
    // The engine is given a pointer to a member of this session, so the session must stay at one
    // address while registered. The destructor unregisters it before the member is destroyed.
    engine.addSystem(engine::Engine::Phase::Input, &input, -100);
}

Session::~Session() {
    engine.removeSystem(&input);
}

// All frames run by requests pass through here. The condition is tested before each frame and
// again after the last: with a limit of 3 and a condition that stays false, it is tested four
// times and 3 is returned. A null done just runs to the limit.
long long Session::runUntil(long long limit, const std::function<bool()>& done, bool* quitRequested) {
    long long frames = 0;
    if (quitRequested) *quitRequested = false;
    while (!(done && done()) && frames < limit && !host.requestCancelled()) {
        // Counted before the frame is advanced, so the frame in which the game quits is included
        // in the result.
        ++frames;
        if (!host.advanceFrame()) {
            if (quitRequested) *quitRequested = true;
            break;
        }
    }
    return frames;
}

long long Session::framesCovering(double seconds) const {
    const double dt = host.frameSeconds();
    // Written as a negated comparison so that a NaN frame time also gives 0 frames, as zero and
    // negative ones do.
    if (!(dt > 0) || seconds <= 0) return 0;
    // Whole frames; the tolerance keeps 1.0 s at 1/60 from becoming 61 frames.
    const double n = std::ceil(seconds / dt - 1e-6);
    // One above the limit stands for "too many", which callers test for with a greater-than.
    // Deciding this while n is still a double also avoids casting a value too large for long long.
    // For spans that fit, a part frame rounds up: 0.04 seconds at 1/60 is 2.4 frames and gives 3.
    return n > static_cast<double>(kMaxFramesPerRequest) ? kMaxFramesPerRequest + 1
                                                         : static_cast<long long>(n);
}

// Shared by boot, load_scene and openScene. Scene, frames and errors are set before either throw,
// so they also reach the client when the load fails. A load that is already done runs no frames.
void Session::finishLoad(engine::AsyncOperation* op, json::Value& answer) {
    bool quit = false;
    const long long frames = runUntil(kMaxLoadFrames, [op] { return op->isDone; }, &quit);
    answer.set("scene", json::Value::string(op->sceneName));
    answer.set("frames", json::Value::integer(frames));
    json::Value errors = json::Value::array({});
    for (const std::string& e : op->errors)
        errors.push(json::Value::string(e));
    // Errors do not by themselves mean failure: a load that produced a scene succeeds and still
    // lists them.
    if (!op->errors.empty()) answer.set("errors", errors);
    // Not done covers both a quit and running out of frames, and quit picks the message. It must
    // be tested before scene, since a load still in progress would otherwise be reported as
    // failed.
    if (!op->isDone) {
        throw Fail(quit ? "the game quit while '" + op->sceneName + "' was loading"
                        : "'" + op->sceneName + "' is still loading after " + std::to_string(frames) +
                              " frames");
    }
    // Done without a scene is a failed load. The last error recorded is given as the reason.
    if (!op->scene) {
        std::string why = op->errors.empty() ? "unknown error" : op->errors.back();
        throw Fail("loading '" + op->sceneName + "' failed: " + why);
    }
}

// ---- Driver ----

namespace {

const std::vector<Command>& commands() {
    // Built once, on first use, and not changed afterwards, so the Command pointers findCommand
    // hands out stay valid. If two entries shared a name, the one added first would be found.
    static const std::vector<Command> table = [] {
        std::vector<Command> t;
        addWorldCommands(t);
        addInputCommands(t);
        addServiceCommands(t);
        return t;
    }();
    return table;
}

const Command* findCommand(std::string_view name) {
    for (const Command& c : commands())
        if (c.name == name) return &c;
    return nullptr;
}

// The id is echoed whatever its JSON type, so a client can match answers to requests. A null
// pointer means there was none to echo, and the member is left out.
json::Value errorAnswer(const json::Value* id, std::string message) {
    json::Value a = json::Value::object({});
    if (id) a.set("id", *id);
    a.set("ok", json::Value::boolean(false));
    a.set("error", json::Value::string(std::move(message)));
    return a;
}

} // namespace

Driver::Driver(Host& host) : session_(std::make_unique<Session>(host)) {}

// Defined here because driver.h only declares Session, and unique_ptr needs the complete type to
// delete it.
Driver::~Driver() = default;

bool Driver::quitAnswered() const {
    return session_->quitAnswered;
}

// Checks the request's shape, command name and argument names first, then runs the command and
// wraps its result. Argument values are checked later, by the readers inside the command.
json::Value Driver::handle(const json::Value& request) {
    if (!request.isObject())
        return errorAnswer(nullptr, "a request must be a JSON object, got " + json::write(request));
    const json::Value* id = request.find("id");
    const json::Value* cmd = request.find("cmd");
    if (!cmd) return errorAnswer(id, "the request has no \"cmd\"");
    if (!cmd->isString()) return errorAnswer(id, "\"cmd\" must be a string, got " + json::write(*cmd));
    const Command* command = findCommand(cmd->asString());
    if (!command) {
        std::string names;
        for (const Command& c : commands())
            names += (names.empty() ? "" : " ") + std::string(c.name);
        return errorAnswer(id, "unknown command \"" + cmd->asString() + "\" (commands: " + names + ")");
    }
    // Unknown names are refused rather than ignored. Otherwise a misspelt optional argument, such
    // as "timeot" on wait_for, would quietly run with the default of 10 seconds.
    for (const auto& [key, value] : request.members()) {
        if (key == "id" || key == "cmd") continue;
        bool known = false;
        for (std::string_view a : command->args)
            known = known || a == key;
        if (!known) {
            std::string accepted;
            for (std::string_view a : command->args)
                accepted += (accepted.empty() ? "" : ", ") + std::string(a);
            return errorAnswer(id,
                               std::string(command->name) + ": unknown argument \"" + key + "\"" +
                                   (accepted.empty() ? " (it takes none)" : " (it takes " + accepted + ")"));
        }
    }
    if (session_->quitAnswered) return errorAnswer(id, "the driver has already quit");

    // The command fills a separate object, so that id, ok and error can be written first once the
    // outcome is known. Whatever it had set before throwing is kept and copied in below.
    json::Value body = json::Value::object({});
    std::string failure;
    try {
        command->run(*session_, Args(request, command->name), body);
    } catch (const Fail& f) {
        // Fail is the expected way to refuse a request and is not logged. Other exceptions are
        // also written to the engine's log, and their messages get the command name added, which
        // Fail messages already carry.
        failure = f.what();
    } catch (const std::exception& e) {
        failure = std::string(command->name) + ": " + e.what();
        session_->engine.log().error("driver: " + failure);
    } catch (...) {
        failure = std::string(command->name) + ": unknown exception";
        session_->engine.log().error("driver: " + failure);
    }
    json::Value answer = json::Value::object({});
    if (id) answer.set("id", *id);
    // An empty failure text is what marks success, so anything thrown as Fail must carry a
    // message.
    answer.set("ok", json::Value::boolean(failure.empty()));
    if (!failure.empty()) answer.set("error", json::Value::string(failure));
    for (const auto& [key, value] : body.members())
        answer.set(key, value);
    return answer;
}

// A line that does not parse is answered without an id, since none could be read from it.
std::string Driver::handleLine(std::string_view line) {
    try {
        json::ParseResult parsed = json::parse(line, "request");
        if (!parsed)
            return json::write(errorAnswer(nullptr, "malformed request: " + parsed.error.message +
                                                        " at column " + std::to_string(parsed.error.column)));
        return json::write(handle(*parsed.value));
    } catch (...) {
        // Only running out of memory gets here; the stream must still get its one answer.
        return R"({"ok":false,"error":"internal error while answering"})";
    }
}

std::string Driver::overlongAnswer(std::size_t bytes) {
    return json::write(errorAnswer(nullptr, "request line of " + std::to_string(bytes) +
                                                " bytes is longer than " + std::to_string(kMaxLineBytes)));
}

// Takes the same load path as boot and load_scene but without a request, so failures come back
// through error instead of an answer. The frame count is written only on success. A scene that
// loaded with content errors still returns true, and those errors are not passed on.
bool Driver::openScene(std::string_view scene, std::string& error, long long* frames) {
    engine::AsyncOperation* op =
        scene.empty() ? session_->host.startBoot(error) : session_->host.startLoad(scene, error);
    if (!op) return false;
    json::Value answer = json::Value::object({});
    try {
        session_->finishLoad(op, answer);
    } catch (const Fail& f) {
        error = f.what();
        return false;
    }
    if (frames) *frames = answer.find("frames")->asInt();
    return true;
}

} // namespace driver
