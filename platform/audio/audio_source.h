// AudioSource: plays clips for its object; the engine-wide Audio service owns the backend and the
// listener volume. "Playing" lasts for the clip's length (for ever when looping) in real time, so a
// paused game still hears its menus.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/backend.h"
#include "platform/engine/codecs.h"
#include "platform/engine/component.h"

namespace engine {
class Engine;
}

namespace audio {

class Audio {
public:
    static Audio& of(engine::Engine& e); // installed with a NullBackend on first use
    // Replaces the backend (the desktop client installs the SDL one before content loads).
    static Audio& install(engine::Engine& e, std::unique_ptr<Backend> backend);

    Backend& backend() { return *backend_; }
    NullBackend* nullBackend() { return dynamic_cast<NullBackend*>(backend_.get()); } // tests, the driver
    void setListenerVolume(float v);                                                  // clamped to 0..1
    float listenerVolume() const { return listenerVolume_; }

    // A one-shot at a point, owned by nobody (positional sounds of the first-person kit).
    void playAt(std::string_view clip, engine::Vec3 position, float volume = 1);

    explicit Audio(std::unique_ptr<Backend> b) : backend_(std::move(b)) {}

private:
    std::unique_ptr<Backend> backend_;
    float listenerVolume_ = 1;
};

// Renders clips now (they are otherwise rendered on their first play): what a level will play, while it
// wakes, so play allocates nothing for them.
void preload(const engine::AssetRef& clip);
void preload(const std::vector<engine::AssetRef>& clips);

class AudioSource : public engine::Component {
public:
    // Room for its object's path when it is built: one first switched on in play (a scene's part that a
    // load leaves unprepared) records its plays without allocating.
    AudioSource() { path_.reserve(kPathRoom); }
    engine::AssetRef clip;    // "audio:name", played by play()
    float volume = 1;         // 0..1
    bool loop = false;        // play() repeats until stop()
    bool playOnAwake = false; // play() when enabled
    bool mute = false;        // plays at volume 0

    void awake() override;
    void prepare() override { awake(); } // a pooled copy: the same, before it is taken
    void onEnable() override;
    void onDisable() override;

    void play();                                                        // the clip field, restarting it
    void playOneShot(const engine::AssetRef& c, float volumeScale = 1); // on top of whatever plays
    void playOneShot(std::string_view clipName, float volumeScale = 1);
    void stop(); // everything this source started
    bool isPlaying() const;

    // By-name forms.
    void opPlayOneShot(engine::AssetRef c, float v) { playOneShot(c, v); }
    void opPlayOneShot1(engine::AssetRef c) { playOneShot(c, 1); }
    bool opIsPlaying() { return isPlaying(); }

private:
    VoiceId start(const std::shared_ptr<const Clip>& c, float vol, bool looping);
    double now() const;

    static constexpr int kShots = 8;
    VoiceId main_ = 0; // the voice play() started
    bool mainLoops_ = false;
    double mainEnds_ = 0;        // real time the main voice ends
    VoiceId shots_[kShots] = {}; // recent one-shots, for stop()
    static constexpr std::size_t kPathRoom = 96;
    std::string path_;           // the object's path, rebuilt in place for each play
    int nextShot_ = 0;
    double shotsEnd_ = 0; // real time the last one-shot ends
};

void registerTypes(); // AudioSource and its by-name operations

} // namespace audio
