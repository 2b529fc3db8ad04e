// Audio clips: mono float samples rendered once from the recipes in content/audio/clips.json.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/json.h"

namespace audio {

inline constexpr int kSampleRate = 44100;

struct Clip {
    std::string name;
    int sampleRate = kSampleRate;
    std::vector<float> samples; // mono, -1..1
    double length() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

enum class Wave { Sine, Square, Saw, Triangle };

// One sound: a tone (optionally sweeping), noise, or both, under an attack / exponential decay /
// release envelope. Parts are mixed, each starting `at` seconds in.
inline constexpr double kMaxClipSeconds = 120.0; // longest clip a recipe may render (music loops included)

struct Recipe {
    float tone = 0;     // start frequency in Hz; 0 = no tone
    float toneEnd = -1; // frequency at the end ("to"); -1 = same as tone
    Wave wave = Wave::Sine;
    bool noise = false;    // white noise
    float noiseMix = 1;    // noise level against the tone when both are on (0..1)
    float seconds = 0.1f;  // length of this part
    float at = 0;          // start offset within the clip
    float volume = 0.8f;   // peak level
    float attack = 0.003f; // seconds of fade-in (keeps clicks away)
    float decay = 0;       // exponential fall per second (25 = gone in ~0.2 s)
    float release = 0.01f; // seconds of fade-out at the end
    uint32_t seed = 1;     // noise sequence; the same recipe always renders the same samples
    std::vector<Recipe> parts;
};

// Reads one recipe; false with "file:line: message" in error.
bool parseRecipe(const engine::json::Value& v, std::string_view file, Recipe& out, std::string& error);
// Renders it (deterministic: no outside random source).
std::shared_ptr<const Clip> render(const Recipe& r, std::string name, int sampleRate = kSampleRate);

// The clips content can name ("audio:beep"); process-wide like the asset catalogue. A recipe is
// rendered the first time its clip is asked for, so start-up pays only for parsing.
class ClipLibrary {
public:
    void add(std::shared_ptr<const Clip> clip); // replaces one of the same name
    void add(std::string name, Recipe recipe);  // rendered on first use; replaces one of the same name
    std::shared_ptr<const Clip> find(std::string_view name) const; // renders it if not yet done
    bool has(std::string_view name) const;                         // never renders
    bool rendered(std::string_view name) const;
    // Parses every recipe of a clips file's text; errors appended; returns clips added.
    int loadText(std::string_view text, std::string_view file, std::vector<std::string>& errors);
    int loadFile(const std::string& path, std::vector<std::string>& errors);
    void clear();
    static void registerAssetKind(); // lets content name clips ("audio:x")

private:
    struct Entry {
        std::string name;
        std::unique_ptr<Recipe> recipe;           // until rendered
        mutable std::shared_ptr<const Clip> clip; // once rendered
    };
    Entry& slot(std::string_view name);
    const Entry* entry(std::string_view name) const;
    std::vector<Entry> clips_;
};

ClipLibrary& clips();

} // namespace audio
