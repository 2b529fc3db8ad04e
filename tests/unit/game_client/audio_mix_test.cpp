/*
 * Checks the mixing layer that sits between the game and an audio backend. A play request enters
 * MixingBackend, is scaled by the levels in a shared AudioMix, and arrives at a recording backend
 * whose fields the test reads. The mix is held by shared pointer, so a test can move a level or
 * the clock after the mixer is built and the mixer works from the new value. Captions left by
 * played clips are read back from that same mix.
 */
#include <gtest/gtest.h>

#include <memory>

#include "apps/game/audio_mix.h"
#include "platform/audio/clip.h"

namespace game {
namespace {

// Remembers what reached the speakers.
class Speakers final : public audio::Backend {
public:
    audio::VoiceId play(const audio::PlayRequest& r) override {
        last = r.volume;
        // Ids start at 1 and index volumes, so with eight slots a voice id above 7 must not be
        // passed to setVolume.
        return ++next;
    }
    void stop(audio::VoiceId) override {}
    void setVolume(audio::VoiceId v, float volume) override { volumes[v] = volume; }
    void setListenerVolume(float v) override { listener = v; }
    float last = -1, listener = -1;
    float volumes[8] = {};
    audio::VoiceId next = 0;
};

// A request to play the clip of that name.
audio::PlayRequest clip(const char* name, float volume = 1, bool loop = false) {
    auto c = std::make_shared<audio::Clip>();
    c->name = name;
    audio::PlayRequest r;
    r.clip = std::move(c);
    r.volume = volume;
    r.loop = loop;
    return r;
}

TEST(AudioMix, MusicAndEffectsTakeTheirOwnLevelsAndTheMasterTakesAll) {
    auto mix = std::make_shared<AudioMix>();
    auto speakers = std::make_unique<Speakers>();
    // Taken before the move, because the mixer owns the backend afterwards; out is valid only
    // while mixer lives.
    Speakers* out = speakers.get();
    MixingBackend mixer(std::move(speakers), mix);
    mix->master = 0.5f;
    mix->music = 0.4f;
    mix->effects = 0.8f;
    mixer.setListenerVolume(1);
    EXPECT_FLOAT_EQ(out->listener, 0.5f);
    const audio::VoiceId song = mixer.play(clip("music_menu", 0.5f, true));
    // The request's 0.5 times the music level 0.4 gives 0.2. The master's 0.5 is absent here
    // because it was applied to the listener volume instead.
    EXPECT_FLOAT_EQ(out->last, 0.2f);
    mixer.play(clip("shot_pistol"));
    EXPECT_FLOAT_EQ(out->last, 0.8f);
    mix->music = 1.0f; // the player moves the slider while the song plays
    mixer.remix();
    // remix goes back to the volume the request asked for: 0.5 times the new music level 1.0 is
    // 0.5, not the old 0.2 scaled again.
    EXPECT_FLOAT_EQ(out->volumes[song], 0.5f);
    mixer.setVolume(song, 0.25f); // the game's own fade goes on through the player's level
    EXPECT_FLOAT_EQ(out->volumes[song], 0.25f);
}

TEST(AudioMix, SoundsThatCarryMeaningLeaveACaptionOnceEach) {
    auto mix = std::make_shared<AudioMix>();
    MixingBackend mixer(std::make_unique<Speakers>(), mix);
    mix->now = 3;
    mixer.play(clip("beep"));
    mixer.play(clip("shot_pistol"));
    mix->now = 4;
    mixer.play(clip("beep"));
    mixer.play(clip("alert"));
    int beeps = 0;
    for (const auto& c : mix->captions)
        if (c.text == captionFor("beep")) {
            ++beeps;
            EXPECT_EQ(c.at, 4) << "a repeat refreshes its line";
        }
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(mix->captions.back().text, captionFor("alert"));
    EXPECT_TRUE(captionFor("shot_pistol").empty()) << "the player's own gun needs no caption";
}

} // namespace
} // namespace game
