/*
 * Turns play calls on a component into backend voices and tracks by clock when they end.
 * AudioSource looks the clip up in the clip library, start() fills a PlayRequest from the object's
 * state and hands it to the engine's Audio service, and the returned voice id is kept so that
 * stop() can end it. Whether something is playing is worked out from the stored end times, without
 * asking the backend.
 */
#include "platform/audio/audio_source.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"

namespace audio {

Audio& Audio::of(engine::Engine& e) {
    if (auto* a = e.service<Audio>()) return *a;
    return e.setService(std::make_unique<Audio>(std::make_unique<NullBackend>()));
}

Audio& Audio::install(engine::Engine& e, std::unique_ptr<Backend> backend) {
    auto& a = e.setService(std::make_unique<Audio>(std::move(backend)));
    // A new backend has not heard the service's level yet, so it is passed on before anything
    // plays.
    a.backend().setListenerVolume(a.listenerVolume());
    return a;
}

void Audio::setListenerVolume(float v) {
    listenerVolume_ = std::clamp(v, 0.0f, 1.0f);
    backend_->setListenerVolume(listenerVolume_);
}

// An unknown clip is skipped without a log line. The request's object stays empty and no voice id
// is kept, so the sound cannot be stopped from here.
void Audio::playAt(std::string_view clipName, engine::Vec3 position, float volume) {
    auto c = clips().find(clipName);
    if (!c) return;
    PlayRequest r;
    r.clip = std::move(c);
    r.volume = volume;
    r.position = position;
    backend_->play(r);
}

double AudioSource::now() const {
    return engine().time().unscaledTime;
}

// The lookup is made for its side effect: find renders a recipe that has no samples yet. The
// result is dropped because the library keeps it.
void preload(const engine::AssetRef& clip) {
    if (clip) clips().find(clip.name);
}
void preload(const std::vector<engine::AssetRef>& list) {
    for (const auto& c : list)
        preload(c);
}

void AudioSource::awake() {
    object().pathInto(path_); // room for the path its plays record, before play
    preload(clip);
}

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() {
    stop();
}

// Volume, mute and position are read once, here; changing them later does not touch a voice
// already started. A muted source still starts its voice, at volume 0, so timing and play records
// stay the same.
VoiceId AudioSource::start(const std::shared_ptr<const Clip>& c, float vol, bool looping) {
    PlayRequest r;
    r.clip = c;
    r.volume = mute ? 0.0f : vol;
    r.loop = looping;
    object().pathInto(path_); // kept: after the first play, no allocation
    // Only a view of path_, which the next start() rewrites, so a backend that keeps the path must
    // copy it.
    r.object = path_;
    r.position = transform().position();
    return Audio::of(engine()).backend().play(r);
}

void AudioSource::play() {
    auto c = clips().find(clip.name);
    // Returns before the stop below, so an unknown clip leaves the current voice running. An empty
    // reference is not an error.
    if (!c) {
        if (clip)
            engine().log().error("AudioSource on " + object().path() + ": unknown clip \"" + clip.name +
                                 "\"");
        return;
    }
    if (main_) Audio::of(engine()).backend().stop(main_);
    main_ = start(c, volume, loop);
    mainLoops_ = loop;
    // A 2 s clip started at 10 s ends at 12 s. For a loop this time is stored but isPlaying()
    // ignores it.
    mainEnds_ = now() + c->length();
}

void AudioSource::playOneShot(const engine::AssetRef& c, float volumeScale) {
    playOneShot(c.name, volumeScale);
}

void AudioSource::playOneShot(std::string_view clipName, float volumeScale) {
    auto c = clips().find(clipName);
    if (!c) {
        if (!clipName.empty())
            engine().log().error("AudioSource on " + object().path() + ": unknown clip \"" +
                                 std::string(clipName) + "\"");
        return;
    }
    // The ids form a ring of eight: index 7 is followed by 0, so a ninth one-shot overwrites the
    // first id and stop() knows the latest eight.
    shots_[nextShot_] = start(c, volume * volumeScale, false);
    nextShot_ = (nextShot_ + 1) % kShots;
    // The maximum keeps a short shot from cutting the time of a longer one still sounding.
    shotsEnd_ = std::max(shotsEnd_, now() + c->length());
}

void AudioSource::stop() {
    // Asks for the service directly instead of through Audio::of, so that stopping never installs
    // one. The state below is reset either way.
    auto* a = engine().service<Audio>();
    if (a && main_) a->backend().stop(main_);
    for (auto& s : shots_) {
        if (a && s) a->backend().stop(s);
        s = 0;
    }
    main_ = 0;
    mainLoops_ = false;
    mainEnds_ = shotsEnd_ = 0;
}

bool AudioSource::isPlaying() const {
    const double t = now();
    return (main_ && (mainLoops_ || t < mainEnds_)) || t < shotsEnd_;
}

// PlayOneShot is registered twice, with and without a volume argument.
void registerTypes() {
    ClipLibrary::registerAssetKind();
    engine::registerType<AudioSource>("AudioSource")
        .field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("mute", &AudioSource::mute)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop)
        .op("PlayOneShot", &AudioSource::opPlayOneShot)
        .op("PlayOneShot", &AudioSource::opPlayOneShot1)
        .op("IsPlaying", &AudioSource::opIsPlaying);
}

} // namespace audio
