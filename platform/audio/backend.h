// Where sounds go. The null backend keeps a record of every play for tests and the driver; the SDL
// backend (a separate library, desktop only) mixes them to the speakers with the Mixer below.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/clip.h"
#include "platform/engine/math.h"

namespace audio {

using VoiceId = uint64_t; // 0 = none

struct PlayRequest {
    std::shared_ptr<const Clip> clip;
    float volume = 1; // the source's volume times the one-shot scale (listener not applied)
    bool loop = false;
    std::string_view object;        // path of the playing object; "" for a sound at a point
    engine::Vec3 position{0, 0, 0}; // world position of the sound
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual VoiceId play(const PlayRequest& r) = 0; // starts a voice
    virtual void stop(VoiceId v) = 0;               // stops it (unknown or finished ids are ignored)
    virtual void setVolume(VoiceId v, float volume) = 0;
    virtual void setListenerVolume(float volume) = 0; // global level, 0..1
};

struct PlayRecord {
    uint64_t seq = 0;   // 1, 2, 3 ... per backend
    std::string object; // path of the playing object
    std::string clip;   // clip name
    float volume = 1;   // as requested
    bool loop = false;
};

class NullBackend final : public Backend {
public:
    explicit NullBackend(std::size_t capacity = 1024);
    VoiceId play(const PlayRequest& r) override;
    void stop(VoiceId) override {}
    void setVolume(VoiceId, float) override {}
    void setListenerVolume(float v) override { listenerVolume_ = v; }

    std::vector<PlayRecord> since(uint64_t seq) const; // kept records after seq, oldest first
    uint64_t lastSeq() const { return seq_; }
    float listenerVolume() const { return listenerVolume_; } // the last level set
    void clear() { count_ = 0; }

private:
    std::size_t capacity_;
    // A ring of kept records, made up front with room in their strings so recording allocates nothing in
    // play; the oldest is at first_ once count_ reaches the capacity.
    std::vector<PlayRecord> records_;
    std::size_t first_ = 0, count_ = 0;
    uint64_t seq_ = 0;
    float listenerVolume_ = 1;
};

// A fixed set of voices summed into interleaved float frames. Not thread-safe by itself: the SDL
// backend holds the device lock around every call.
class Mixer {
public:
    static constexpr int kVoices = 32;

    VoiceId start(std::shared_ptr<const Clip> clip, float volume, bool loop); // steals the oldest when full
    void stop(VoiceId v);
    void setVolume(VoiceId v, float volume);
    void setListenerVolume(float v) { listener_ = v; }
    int playing() const;
    // Adds every voice into out (frames × channels, interleaved; the same signal on each channel).
    void mix(float* out, int frames, int channels);

private:
    struct Voice {
        std::shared_ptr<const Clip> clip;
        std::size_t position = 0;
        float volume = 1;
        bool loop = false;
        VoiceId id = 0;
    };
    Voice voices_[kVoices];
    VoiceId lastId_ = 0;
    float listener_ = 1;
};

} // namespace audio
