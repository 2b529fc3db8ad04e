/*
 * Scales volumes by the player's mix on their way to the wrapped backend and notes captions for
 * sounds as they start. play tells music from effects by clip name and remembers music voices with
 * the volume the game asked for, so that remix can recompute their level when the mix changes. The
 * mix is shared with the client, which writes the levels and the clock and reads the captions.
 */
#include "apps/game/audio_mix.h"

#include <algorithm>

#include "platform/audio/clip.h"

namespace game {

std::string_view captionFor(std::string_view clip) {
    struct Entry {
        std::string_view clip, text;
    };
    static constexpr Entry kTable[] = {
        {"alert", "[Soldier shouts: intruder!]"}, {"beep", "[Bomb beeping]"},
        {"beep_fast", "[Bomb beeping fast]"},      {"fire_crackle", "[Fire crackling, hostages cry for help]"},
        {"water_spray", "[Water spraying]"},       {"grenade_blast", "[Explosion]"},
        {"flashbang", "[Flash-bang bursts]"},      {"enemy_shot", "[Enemy gunfire]"},
    };
    for (const Entry& e : kTable)
        if (e.clip == clip) return e.text;
    return {};
}

audio::VoiceId MixingBackend::play(const audio::PlayRequest& r) {
    const bool music = r.clip && r.clip->name.rfind("music", 0) == 0;
    audio::PlayRequest scaled = r;
    scaled.volume *= music ? mix_->music : mix_->effects;
    const audio::VoiceId v = inner_->play(scaled);
    if (music) {
        // The slots are a ring: the seventeenth music voice replaces the first. The volume is
        // stored unscaled: 0.5 played at music level 0.4 goes out as 0.2, and after a change to
        // 0.8 remix sends 0.4.
        musicVoices_[nextMusic_] = {v, r.volume};
        nextMusic_ = (nextMusic_ + 1) % musicVoices_.size();
    }
    if (r.clip) {
        const std::string_view text = captionFor(r.clip->name);
        if (!text.empty()) {
            auto& c = mix_->captions;
            // The same line again only refreshes its time (a beep every second is one caption).
            auto same = std::find_if(c.begin(), c.end(), [&](const AudioMix::Caption& x) { return x.text == text; });
            if (same == c.end()) {
                // Shifts the captions one place forward; the first one lands at the end and is
                // overwritten.
                std::rotate(c.begin(), c.begin() + 1, c.end());
                same = c.end() - 1;
            }
            same->text = text;
            same->at = mix_->now;
        }
    }
    return v;
}

void MixingBackend::setVolume(audio::VoiceId v, float volume) {
    MusicVoice* m = music(v);
    if (m) m->volume = volume; // music fades keep going through the player's level
    inner_->setVolume(v, volume * (m ? mix_->music : mix_->effects));
}

void MixingBackend::setListenerVolume(float volume) {
    listener_ = volume;
    inner_->setListenerVolume(volume * mix_->master);
}

void MixingBackend::remix() {
    inner_->setListenerVolume(listener_ * mix_->master);
    // Effect voices already playing are left as they are.
    for (const MusicVoice& m : musicVoices_)
        if (m.id != 0) inner_->setVolume(m.id, m.volume * mix_->music);
}

MixingBackend::MusicVoice* MixingBackend::music(audio::VoiceId v) {
    // Id 0 marks an empty slot, so it must not match one.
    if (v == 0) return nullptr;
    for (MusicVoice& m : musicVoices_)
        if (m.id == v) return &m;
    return nullptr;
}

} // namespace game
