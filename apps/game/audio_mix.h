// The client's mix in front of the speakers: the player's master, music and effects volumes, and the
// captions of sounds that carry meaning (alert shouts, bomb beeps, the fire and the water). It wraps the
// real backend, so the game and the headless runs never see it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/audio/backend.h"

namespace game {

struct AudioMix {
    float master = 1;  // 0..1, times everything
    float music = 1;   // 0..1, clips whose name starts with "music"
    float effects = 1; // 0..1, every other clip
    double now = 0;    // the client's clock, stamped on captions

    struct Caption {
        std::string_view text; // from the caption table (static storage)
        double at = -1;        // when its sound started
    };
    std::array<Caption, 3> captions{}; // newest last
};

// The caption of a clip, or "" when it carries no meaning worth a line.
std::string_view captionFor(std::string_view clip);

class MixingBackend final : public audio::Backend {
public:
    MixingBackend(std::unique_ptr<audio::Backend> inner, std::shared_ptr<AudioMix> mix)
        : inner_(std::move(inner)), mix_(std::move(mix)) {}

    audio::VoiceId play(const audio::PlayRequest& r) override;
    void stop(audio::VoiceId v) override { inner_->stop(v); }
    void setVolume(audio::VoiceId v, float volume) override;
    void setListenerVolume(float volume) override;
    void remix(); // the mix's volumes changed: the listener level and the music playing now

private:
    struct MusicVoice {
        audio::VoiceId id = 0;
        float volume = 1; // as the game asked, before the mix
    };
    MusicVoice* music(audio::VoiceId v);

    std::unique_ptr<audio::Backend> inner_;
    std::shared_ptr<AudioMix> mix_;
    float listener_ = 1;
    std::array<MusicVoice, 16> musicVoices_{}; // recent music voices (music plays few at a time)
    std::size_t nextMusic_ = 0;
};

} // namespace game
