/*
 * Checks audio without a sound device, from recipe text to mixed samples. AudioTest plays through
 * a component in a running engine and reads the result from the null backend's record, where
 * numbered plays can be asked for from a given number on. The other tests use the clip library,
 * the renderer, the record and the mixer directly. Most timing checks follow from simple products
 * of seconds with a frame or sample rate, so changing a recipe's length changes the expected
 * numbers.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/audio/audio_source.h"
#include "platform/audio/backend.h"
#include "platform/audio/clip.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"

namespace {

constexpr double kDt = 1.0 / 60;

// Tests rely on these values: the count of three, the half second of "long", and the recipe of
// "shot", which RenderedOnFirstUseOnly builds again by hand.
const char* kClips = R"({
  "beep": { "tone": 1400, "seconds": 0.08 },
  "shot": { "noise": true, "seconds": 0.15, "decay": 25 },
  "long": { "tone": 220, "seconds": 0.5 }
})";

class AudioTest : public ::testing::Test {
protected:
    // The clip library is reached without an engine, so it is shared between tests. Loading the
    // same names again replaces them and must still count three.
    AudioTest() : scene(engine.createScene("Test")) {
        audio::registerTypes();
        engine.log().setEcho(false);
        std::vector<std::string> errors;
        EXPECT_EQ(audio::clips().loadText(kClips, "clips.json", errors), 3);
        EXPECT_TRUE(errors.empty());
        auto& o = scene.createObject("Gun");
        source = &o.addComponent<audio::AudioSource>();
    }
    // Dereferences the pointer unchecked, so it holds only while the engine's audio runs on the
    // null backend.
    audio::NullBackend& record() { return *audio::Audio::of(engine).nullBackend(); }
    // Declared before scene because members are built in this order and the constructor makes the
    // scene from the engine.
    engine::Engine engine;
    engine::Scene& scene;
    audio::AudioSource* source = nullptr;
};

TEST_F(AudioTest, NullBackendRecordsAOneShotWithObjectClipAndVolume) {
    source->volume = 0.5f;
    source->playOneShot(engine::AssetRef{"audio", "shot"}, 0.8f);
    const auto played = record().since(0);
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].object, "Gun");
    EXPECT_EQ(played[0].clip, "shot");
    EXPECT_FLOAT_EQ(played[0].volume, 0.4f); // the source's volume times the one-shot's
    EXPECT_FALSE(played[0].loop);
    // since() leaves out the number it is given, so passing the last one seen returns just newer
    // plays.
    EXPECT_TRUE(record().since(played[0].seq).empty());
}

// Loading only parses: a clip is rendered on its first play, once, and sounds as a direct render does.
TEST(AudioClips, RenderedOnFirstUseOnly) {
    // A library of its own, since clips played by other tests could already be rendered in the
    // shared one.
    audio::ClipLibrary lib;
    std::vector<std::string> errors;
    ASSERT_EQ(lib.loadText(kClips, "clips.json", errors), 3);
    for (const char* name : {"beep", "shot", "long"}) {
        EXPECT_TRUE(lib.has(name));
        EXPECT_FALSE(lib.rendered(name)) << name;
    }
    EXPECT_FALSE(lib.has("nope"));
    auto shot = lib.find("shot");
    ASSERT_TRUE(shot);
    EXPECT_TRUE(lib.rendered("shot"));
    EXPECT_FALSE(lib.rendered("beep"));
    EXPECT_EQ(lib.find("shot"), shot); // the same samples every later time
    // The same values as "shot" in kClips. Comparing the samples exactly requires the noise to be
    // repeatable.
    audio::Recipe r;
    r.noise = true;
    r.seconds = 0.15f;
    r.decay = 25;
    EXPECT_EQ(shot->samples, audio::render(r, "shot")->samples);
    ASSERT_EQ(lib.loadText(R"({ "shot": { "tone": 300, "seconds": 0.05 } })", "more.json", errors), 1);
    EXPECT_FALSE(lib.rendered("shot")); // a new recipe replaces the rendered clip
    EXPECT_EQ(lib.find("shot")->samples.size(), std::size_t(0.05 * audio::kSampleRate));
}

// The record keeps the newest plays up to its capacity, oldest first, and clearing starts it afresh.
TEST(AudioRecord, KeepsTheNewestPlaysInOrder) {
    auto clip = std::make_shared<audio::Clip>();
    clip->name = "beep";
    // Five plays into room for three drop "A" and "B/C". Numbering goes on regardless, so the
    // newest is play 5 and since(4) returns just that one. The long name is among those kept and
    // must come back whole.
    audio::NullBackend record(3);
    const std::string objects[] = {"A", "B/C", "a fairly long path/of some object/deep in a level", "D", "E"};
    for (const std::string& o : objects) {
        audio::PlayRequest r;
        r.clip = clip;
        r.object = o;
        record.play(r);
    }
    auto kept = record.since(0);
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].object, objects[2]);
    EXPECT_EQ(kept[1].object, "D");
    EXPECT_EQ(kept[2].object, "E");
    EXPECT_EQ(kept[2].seq, 5u);
    EXPECT_EQ(kept[2].clip, "beep");
    EXPECT_EQ(record.since(4).size(), 1u);
    record.clear();
    EXPECT_TRUE(record.since(0).empty());
    audio::PlayRequest r;
    // No clip is set: the play is still recorded, with an empty clip name.
    r.object = "F";
    record.play(r);
    kept = record.since(0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].object, "F");
    EXPECT_EQ(kept[0].clip, "");
}

TEST_F(AudioTest, ListenerVolumeReachesTheBackendClamped) {
    auto& a = audio::Audio::of(engine);
    a.setListenerVolume(0.25f);
    EXPECT_FLOAT_EQ(record().listenerVolume(), 0.25f);
    // Out of range on purpose: both the backend and the getter must report the clamped 1.0.
    a.setListenerVolume(3.0f);
    EXPECT_FLOAT_EQ(record().listenerVolume(), 1.0f);
    EXPECT_FLOAT_EQ(a.listenerVolume(), 1.0f);
}

TEST_F(AudioTest, IsPlayingLastsForTheClipLength) {
    source->playOneShot("long"); // 0.5 s
    engine.frame(kDt);
    EXPECT_TRUE(source->isPlaying());
    // Starts at 1 for the frame already run. Half a second is 30 frames, and the tolerance allows
    // one more or less. The limit of 200 keeps a clip that does not end from hanging the test.
    int frames = 1;
    while (source->isPlaying() && frames < 200) {
        engine.frame(kDt);
        ++frames;
    }
    EXPECT_NEAR(frames * kDt, 0.5, kDt + 1e-9);
}

TEST_F(AudioTest, LoopPlaysUntilStoppedAndDisablingStops) {
    source->clip = engine::AssetRef{"audio", "beep"};
    source->loop = true;
    source->play();
    // Sixty frames are one second, far beyond the 0.08 s of "beep", so the source can still be
    // playing only because it loops.
    for (int i = 0; i < 60; ++i)
        engine.frame(kDt);
    EXPECT_TRUE(source->isPlaying());
    source->stop();
    EXPECT_FALSE(source->isPlaying());
    source->play();
    source->object().setActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(record().since(0).back().loop);
}

TEST_F(AudioTest, PlayOnAwakeAndUnknownClips) {
    auto& o = scene.createObject("Alarm");
    auto& s = o.addComponent<audio::AudioSource>();
    s.clip = engine::AssetRef{"audio", "nope"};
    s.play();
    EXPECT_TRUE(engine.log().contains("unknown clip \"nope\"", engine::LogLevel::Error));
    EXPECT_TRUE(record().since(0).empty());
    s.clip = engine::AssetRef{"audio", "beep"};
    s.playOnAwake = true;
    // playOnAwake was set after the component joined an active object, so the object is switched
    // off and on to trigger it. The check for exactly one play also shows that the unknown clip
    // left nothing behind.
    o.setActive(false);
    o.setActive(true);
    ASSERT_EQ(record().since(0).size(), 1u);
    EXPECT_EQ(record().since(0)[0].object, "Alarm");
}

TEST_F(AudioTest, ByNamePlayOneShotTakesAnAssetName) {
    std::string error;
    // The call by name gets plain JSON values, so the text "audio:beep" has to be turned into an
    // asset reference of kind and name.
    const engine::json::Value args[] = {engine::json::Value::string("audio:beep"),
                                        engine::json::Value::number(0.5)};
    ASSERT_TRUE(engine::call(*source, "PlayOneShot", args, error)) << error;
    ASSERT_EQ(record().since(0).size(), 1u);
    EXPECT_EQ(record().since(0)[0].clip, "beep");
}

TEST(AudioRecipe, RendersToTheRequestedLengthAndShape) {
    audio::Recipe beep;
    beep.tone = 250; // 40 samples a cycle: one lands on each crest
    beep.seconds = 0.1f;
    // At 10000 samples a second, 0.1 s gives the 1000 samples expected below.
    auto clip = audio::render(beep, "b", 10000);
    ASSERT_EQ(clip->samples.size(), 1000u);
    EXPECT_NEAR(clip->length(), 0.1, 1e-9);
    float peak = 0;
    for (float s : clip->samples)
        peak = std::max(peak, std::abs(s));
    EXPECT_NEAR(peak, beep.volume, 0.02f);
    EXPECT_LT(std::abs(clip->samples.front()), 0.01f); // attack and release keep the ends quiet
    EXPECT_LT(std::abs(clip->samples.back()), 0.01f);

    audio::Recipe shot;
    shot.noise = true;
    shot.seconds = 0.15f;
    shot.decay = 25;
    auto a = audio::render(shot, "s", 10000);
    auto b = audio::render(shot, "s", 10000);
    EXPECT_EQ(a->samples, b->samples); // the same every time
    auto energy = [&](std::size_t from, std::size_t to) {
        double e = 0;
        for (std::size_t i = from; i < to; ++i)
            e += a->samples[i] * a->samples[i];
        return e;
    };
    // The clip has 1500 samples, so this compares its first 30 ms with its last 30 ms. Both
    // windows are equally long, which makes the sums comparable.
    EXPECT_GT(energy(0, 300), 10 * energy(1200, 1500)); // the decay has taken it down
}

TEST(AudioRecipe, PartsMixAtTheirOffsets) {
    std::string error;
    audio::Recipe r;
    auto doc = engine::json::parse(R"({ "parts": [ { "tone": 500, "seconds": 0.1 },
                                                   { "tone": 800, "seconds": 0.1, "at": 0.2 } ] })");
    ASSERT_TRUE(audio::parseRecipe(*doc.value, "x.json", r, error)) << error;
    auto clip = audio::render(r, "two", 10000);
    // The later part ends at 0.2 + 0.1 = 0.3 s, hence 3000 samples. Sound fills 0 to 1000 and 2000
    // to 3000; the loop below checks the silence between, staying 50 samples clear of both edges.
    EXPECT_EQ(clip->samples.size(), 3000u);
    float gap = 0;
    for (std::size_t i = 1050; i < 1950; ++i)
        gap = std::max(gap, std::abs(clip->samples[i]));
    EXPECT_EQ(gap, 0.0f);
}

TEST(AudioRecipe, BadRecipesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* message;
    } const cases[] = {
        {"{\n \"a\": { \"seconds\": 0.1 } }", 2, "needs a \"tone\""},
        {"{ \"a\": {\n \"tone\": 100, \"wave\": \"pulse\" } }", 2, "\"wave\" must be"},
        {"{ \"a\": { \"tone\": 100,\n \"secs\": 1 } }", 2, "unknown recipe key \"secs\""},
        {"{ \"a\": { \"tone\": 100,\n \"seconds\": -1 } }", 2, "\"seconds\" must be"},
        {"{ \"a\":\n { \"tone\": 100, \"seconds\": 1e9 } }", 2, "at most 120 seconds"},
        {"{ \"a\": { \"parts\": [\n { \"tone\": 100, \"seconds\": 1, \"at\": 200 } ] } }", 2, "at most 120"},
    };
    for (const auto& c : cases) {
        audio::ClipLibrary lib;
        std::vector<std::string> errors;
        EXPECT_EQ(lib.loadText(c.text, "clips.json", errors), 0);
        ASSERT_EQ(errors.size(), 1u) << c.text;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // message begins with file and line.
        EXPECT_EQ(errors[0].rfind("clips.json:" + std::to_string(c.line) + ":", 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
}

TEST(AudioMixer, SumsVoicesWithListenerVolumeAndEndsOneShots) {
    auto clip = std::make_shared<audio::Clip>();
    clip->samples = {0.5f, 0.5f, 0.5f};
    audio::Mixer m;
    m.start(clip, 1.0f, false);
    m.start(clip, 1.0f, true);
    m.setListenerVolume(0.5f);
    // Four frames of two interleaved channels: frame n starts at index 2n, so the fourth is at 6.
    // The clip has three samples, which puts that frame just past its end.
    float out[8] = {};
    m.mix(out, 4, 2);
    EXPECT_FLOAT_EQ(out[0], 0.5f);  // two voices × 0.5 × listener 0.5
    EXPECT_FLOAT_EQ(out[1], 0.5f);  // both channels
    EXPECT_FLOAT_EQ(out[6], 0.25f); // frame 4: the one-shot has ended, the loop wrapped
    EXPECT_EQ(m.playing(), 1);
}

TEST(AudioMixer, ClampsAndStealsTheOldestVoiceWhenFull) {
    auto clip = std::make_shared<audio::Clip>();
    clip->samples.assign(10, 1.0f);
    audio::Mixer m;
    const audio::VoiceId first = m.start(clip, 1.0f, true);
    // Counts from 1 because the first voice already holds a place; the start after the loop is the
    // one too many.
    for (int i = 1; i < audio::Mixer::kVoices; ++i)
        m.start(clip, 1.0f, true);
    m.start(clip, 1.0f, true);
    EXPECT_EQ(m.playing(), audio::Mixer::kVoices);
    // The id must go stale with its voice. If it still reached the place that the new voice took
    // over, this call would silence the wrong sound.
    m.stop(first); // already stolen: nothing else stops
    EXPECT_EQ(m.playing(), audio::Mixer::kVoices);
    float out[2] = {};
    // Every voice adds 1.0, so without clamping the sum would equal the number of voices.
    m.mix(out, 1, 2);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

} // namespace
