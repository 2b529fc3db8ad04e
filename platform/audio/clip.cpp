// Recipe parsing and rendering. Rendering runs once per clip, on its first play, so it favours clarity
// over speed.
#include "platform/audio/clip.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/assets.h"

namespace audio {

using engine::json::Value;

namespace {

// Returns false so that callers can report and leave in one statement.
bool fail(std::string_view file, const Value& at, const std::string& what, std::string& error) {
    error = std::string(file) + ":" + std::to_string(at.line()) + ": " + what;
    return false;
}

// An absent key succeeds and leaves out at its default. On a bad value the error carries that
// value's own line, not the recipe's.
bool number(const Value& v, std::string_view key, float& out, float min, std::string_view file,
            std::string& error) {
    const Value* x = v.find(key);
    if (!x) return true;
    if (!x->isNumber() || x->asDouble() < min)
        return fail(file, *x,
                    "\"" + std::string(key) + "\" must be a number of at least " +
                        std::to_string(static_cast<int>(min)),
                    error);
    out = static_cast<float>(x->asDouble());
    return true;
}

// Declared early because parseRecipe checks the length before the definition below.
double extent(const Recipe& r);

} // namespace

// Fills r as it goes, so after a false return r may be half set and should be dropped. Parts are
// parsed by the same function, so every rule here holds at each depth.
bool parseRecipe(const Value& v, std::string_view file, Recipe& r, std::string& error) {
    if (!v.isObject()) return fail(file, v, "a clip recipe must be an object", error);
    static const char* kKeys[] = {"tone",   "to",     "wave",  "noise",   "noiseMix", "seconds", "at",
                                  "volume", "attack", "decay", "release", "seed",     "parts"};
    // Rejecting unknown keys turns a misspelling into an error instead of a silently kept default.
    for (const auto& [key, x] : v.members())
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            return fail(file, x, "unknown recipe key \"" + key + "\"", error);
    // The minimum of 0 means a file cannot write the -1 that marks "no sweep"; leaving "to" out is
    // the way to get it.
    if (!number(v, "tone", r.tone, 0, file, error) || !number(v, "to", r.toneEnd, 0, file, error) ||
        !number(v, "noiseMix", r.noiseMix, 0, file, error) ||
        !number(v, "seconds", r.seconds, 0, file, error) || !number(v, "at", r.at, 0, file, error) ||
        !number(v, "volume", r.volume, 0, file, error) || !number(v, "attack", r.attack, 0, file, error) ||
        !number(v, "decay", r.decay, 0, file, error) || !number(v, "release", r.release, 0, file, error))
        return false;
    if (const Value* n = v.find("noise")) {
        if (!n->isBool()) return fail(file, *n, "\"noise\" must be true or false", error);
        r.noise = n->asBool();
    }
    if (const Value* s = v.find("seed")) r.seed = static_cast<uint32_t>(s->asInt());
    if (const Value* w = v.find("wave")) {
        const std::string& name = w->asString();
        if (name == "sine")
            r.wave = Wave::Sine;
        else if (name == "square")
            r.wave = Wave::Square;
        else if (name == "saw")
            r.wave = Wave::Saw;
        else if (name == "triangle")
            r.wave = Wave::Triangle;
        else
            return fail(file, *w, "\"wave\" must be sine, square, saw or triangle", error);
    }
    if (const Value* parts = v.find("parts")) {
        if (!parts->isArray()) return fail(file, *parts, "\"parts\" must be a list of recipes", error);
        for (const Value& p : parts->items()) {
            Recipe part;
            if (!parseRecipe(p, file, part, error)) return false;
            r.parts.push_back(std::move(part));
        }
    } else if (r.tone <= 0 && !r.noise) {
        return fail(file, v, "a recipe needs a \"tone\", \"noise\": true or \"parts\"", error);
    }
    if (r.seconds <= 0 && r.parts.empty()) return fail(file, v, "\"seconds\" must be above 0", error);
    // Rendering allocates the whole clip at once, so a content file must not be able to ask for hours.
    if (extent(r) > kMaxClipSeconds)
        return fail(file, v, "a clip may last at most " + std::to_string(static_cast<int>(kMaxClipSeconds)) +
                                 " seconds", error);
    return true;
}

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Only the fraction of the phase counts, so it may grow without bound. At f = 0.25 the sine gives
// 1, the square 1, the saw -0.5 and the triangle 0.
float waveAt(Wave w, double phase) { // phase in cycles
    const double f = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine:
        return static_cast<float>(std::sin(kTwoPi * f));
    case Wave::Square:
        return f < 0.5 ? 1.0f : -1.0f;
    case Wave::Saw:
        return static_cast<float>(2.0 * f - 1.0);
    case Wave::Triangle:
        return static_cast<float>(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
    }
    return 0.0f;
}

// End time in seconds, own offset included. With "at" 0.5 and parts ending at 1 and 1.25, the
// result is 1.75. When there are parts, the recipe's own seconds do not count.
double extent(const Recipe& r) {
    double end = r.parts.empty() ? r.at + r.seconds : 0.0;
    for (const auto& p : r.parts)
        end = std::max(end, r.at + extent(p));
    return end;
}

// Adds the recipe into out, parts first. Only the start offset passes down to parts; the parent's
// volume and envelope shape just its own sound.
void renderInto(const Recipe& r, double offset, int rate, std::vector<float>& out) {
    const double start = offset + r.at;
    for (const auto& p : r.parts)
        renderInto(p, start, rate, out);
    // A pure container stops here, since its default seconds describe no sound.
    if (!r.parts.empty() && r.tone <= 0 && !r.noise) return;
    const auto first = static_cast<std::size_t>(std::llround(start * rate));
    const auto count = static_cast<std::size_t>(std::llround(r.seconds * rate));
    const double f0 = r.tone;
    const double f1 = r.toneEnd >= 0 ? r.toneEnd : r.tone;
    // The xorshift steps below would stay at 0 for ever from a zero state, so seed 0 is treated as
    // 1.
    uint32_t noise = r.seed ? r.seed : 1u;
    double phase = 0;
    const bool both = r.tone > 0 && r.noise;
    // The bound on out matters: start and length are rounded separately and may run a sample past
    // the end, and a recipe's own tone can outlast its parts, where it is cut.
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        // Runs from 0 on the first sample to 1 on the last; a single sample would divide by zero.
        const double u = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        float s = 0;
        if (r.tone > 0) {
            s += waveAt(r.wave, phase);
            // Adding up the phase keeps the wave unbroken while the frequency moves. A steady 441
            // Hz at rate 44100 adds 0.01 cycle per sample, so one cycle takes 100 samples.
            phase += (f0 + (f1 - f0) * u) / rate;
        }
        if (r.noise) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            // Maps the 32-bit state onto -1..1.
            const float n = static_cast<float>(noise) / 2147483648.0f - 1.0f;
            // At noiseMix 1 tone and noise get half each, at 0 only the tone is left. Noise
            // without a tone ignores noiseMix.
            s = both ? s * (1.0f - 0.5f * r.noiseMix) + n * 0.5f * r.noiseMix : n;
        }
        // The three stages multiply, so a short sound can be in attack and release at once. With
        // seconds 0.1 and release 0.01, t = 0.095 leaves 0.005 s and a release factor of 0.5.
        double env = 1.0;
        if (r.attack > 0 && t < r.attack) env *= t / r.attack;
        if (r.decay > 0) env *= std::exp(-r.decay * t);
        const double left = r.seconds - t;
        if (r.release > 0 && left < r.release) env *= std::max(0.0, left / r.release);
        // Added, not assigned, because parts may overlap.
        out[first + i] += static_cast<float>(s * env * r.volume);
    }
}

} // namespace

std::shared_ptr<const Clip> render(const Recipe& r, std::string name, int sampleRate) {
    auto clip = std::make_shared<Clip>();
    clip->name = std::move(name);
    clip->sampleRate = sampleRate;
    // The buffer must be full size and silent beforehand, as renderInto only adds and never grows
    // it.
    clip->samples.assign(static_cast<std::size_t>(std::llround(extent(r) * sampleRate)), 0.0f);
    renderInto(r, 0.0, sampleRate, clip->samples);
    // Waits until every part is in, since overlapping parts can sum beyond the range.
    for (float& s : clip->samples)
        s = std::clamp(s, -1.0f, 1.0f);
    return clip;
}

// Finds the entry or appends an empty one. The reference points into a vector, so it must be used
// before another name is added.
ClipLibrary::Entry& ClipLibrary::slot(std::string_view name) {
    // Only the process-wide library backs the "audio" asset kind; a separate instance leaves the
    // catalogue alone.
    if (this == &clips()) registerAssetKind();
    for (auto& e : clips_)
        if (e.name == name) return e;
    clips_.push_back(Entry{std::string(name), nullptr, nullptr});
    return clips_.back();
}

const ClipLibrary::Entry* ClipLibrary::entry(std::string_view name) const {
    for (const auto& e : clips_)
        if (e.name == name) return &e;
    return nullptr;
}

// The clip must not be null: its name is read before the pointer is moved into the entry.
void ClipLibrary::add(std::shared_ptr<const Clip> clip) {
    Entry& e = slot(clip->name);
    e.recipe.reset();
    e.clip = std::move(clip);
}

void ClipLibrary::add(std::string name, Recipe recipe) {
    Entry& e = slot(name);
    // Without this, find would go on returning the samples of the replaced recipe. Holders of the
    // old clip keep it alive through their own pointer.
    e.clip.reset();
    e.recipe = std::make_unique<Recipe>(std::move(recipe));
}

// Const, yet the first call for a recipe renders and stores the clip through a mutable field.
// There is no lock, so calls that may overlap need one outside. The recipe stays in the entry, and
// the test on clip prevents a second rendering.
std::shared_ptr<const Clip> ClipLibrary::find(std::string_view name) const {
    const Entry* e = entry(name);
    if (!e) return nullptr;
    if (!e->clip && e->recipe) e->clip = render(*e->recipe, e->name);
    return e->clip;
}

bool ClipLibrary::has(std::string_view name) const {
    return entry(name) != nullptr;
}

bool ClipLibrary::rendered(std::string_view name) const {
    const Entry* e = entry(name);
    return e && e->clip;
}

// A bad recipe costs only itself: three recipes with one malformed give a return of 2 and one new
// error. Text that does not parse, or is not an object, adds nothing.
int ClipLibrary::loadText(std::string_view text, std::string_view file, std::vector<std::string>& errors) {
    auto parsed = engine::json::parse(text, file);
    if (!parsed) {
        errors.push_back(parsed.error.format());
        return 0;
    }
    if (!parsed.value->isObject()) {
        errors.push_back(std::string(file) + ":1: the clips file must be an object of name: recipe");
        return 0;
    }
    int added = 0;
    for (const auto& [name, v] : parsed.value->members()) {
        Recipe r;
        std::string error;
        if (!parseRecipe(v, file, r, error)) {
            errors.push_back(error);
            continue;
        }
        add(name, std::move(r));
        ++added;
    }
    return added;
}

int ClipLibrary::loadFile(const std::string& path, std::vector<std::string>& errors) {
    auto text = engine::json::readFile(path);
    if (!text) {
        errors.push_back(path + ":0: cannot read the file");
        return 0;
    }
    return loadText(*text, path, errors);
}

void ClipLibrary::clear() {
    clips_.clear();
}

// The hasKind test makes repeated calls harmless, which slot() relies on. The check uses has(), so
// validating a name does not render its clip.
void ClipLibrary::registerAssetKind() {
    if (!engine::assets().hasKind("audio"))
        engine::assets().registerKind("audio", [](std::string_view n) { return clips().has(n); });
}

ClipLibrary& clips() {
    // Built on the first call, so code that runs during static initialisation can already use it.
    static ClipLibrary library;
    return library;
}

} // namespace audio
