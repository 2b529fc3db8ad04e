/*
 * Provides two destinations for sound: a backend that only records plays, and a mixer that sums
 * voices into float frames. Both have a fixed number of places and reuse the oldest when full.
 * Both hand out ids counting up from 1, which leaves 0 free to mean no voice.
 */
#include "platform/audio/backend.h"

#include <algorithm>

namespace audio {

// At least one record, since play() and since() take indexes modulo the capacity.
NullBackend::NullBackend(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
    records_.resize(capacity_);
    for (auto& r : records_) {
        r.object.reserve(96);
        r.clip.reserve(32);
    }
}

// With capacity 3 and three records kept from index 0, the fourth play writes index 0 and first_
// moves to 1, now the oldest.
VoiceId NullBackend::play(const PlayRequest& r) {
    // Full: the newest takes the oldest one's place.
    PlayRecord& rec = records_[(first_ + count_) % capacity_];
    if (count_ < capacity_)
        ++count_;
    else
        first_ = (first_ + 1) % capacity_;
    rec.seq = ++seq_;
    rec.object.assign(r.object);
    if (r.clip)
        rec.clip.assign(r.clip->name);
    else
        rec.clip.clear();
    rec.volume = r.volume;
    rec.loop = r.loop;
    return seq_;
}

// If records 2, 3 and 4 are kept, since(2) returns 3 and 4. Records already overwritten are simply
// absent.
std::vector<PlayRecord> NullBackend::since(uint64_t seq) const {
    std::vector<PlayRecord> out;
    for (std::size_t i = 0; i < count_; ++i) {
        const PlayRecord& r = records_[(first_ + i) % capacity_];
        if (r.seq > seq) out.push_back(r);
    }
    return out;
}

VoiceId Mixer::start(std::shared_ptr<const Clip> clip, float volume, bool loop) {
    Voice* slot = nullptr;
    for (auto& v : voices_) {
        if (!v.clip) {
            slot = &v;
            break;
        }
    }
    // Ids only grow, so the smallest one belongs to the voice started first; that voice is cut
    // off.
    if (!slot) {
        slot = &voices_[0];
        for (auto& v : voices_)
            if (v.id < slot->id) slot = &v;
    }
    slot->clip = std::move(clip);
    slot->position = 0;
    slot->volume = volume;
    slot->loop = loop;
    slot->id = ++lastId_;
    return slot->id;
}

// Dropping the clip is what frees a slot. The slot keeps its old id, hence the test for a clip as
// well.
void Mixer::stop(VoiceId id) {
    for (auto& v : voices_)
        if (v.clip && v.id == id) v.clip.reset();
}

void Mixer::setVolume(VoiceId id, float volume) {
    for (auto& v : voices_)
        if (v.clip && v.id == id) v.volume = volume;
}

int Mixer::playing() const {
    return static_cast<int>(std::count_if(std::begin(voices_), std::end(voices_),
                                          [](const Voice& v) { return v.clip != nullptr; }));
}

// Adds to what out already holds, so the caller must clear it first if it wants only these voices.
// One sample is used per frame without rate conversion, so clips must match the output rate.
void Mixer::mix(float* out, int frames, int channels) {
    for (auto& v : voices_) {
        if (!v.clip) continue;
        const auto& s = v.clip->samples;
        // A looping voice with no samples would wrap to position 0 and read past the end.
        if (s.empty()) {
            v.clip.reset();
            continue;
        }
        const float gain = v.volume * listener_;
        for (int f = 0; f < frames; ++f) {
            if (v.position >= s.size()) {
                if (!v.loop) break;
                v.position = 0;
            }
            const float x = s[v.position++] * gain;
            for (int c = 0; c < channels; ++c)
                out[f * channels + c] += x;
        }
        // Frees a voice that ended exactly on the last frame now, so playing() does not count it
        // until the next mix.
        if (!v.loop && v.position >= s.size()) v.clip.reset();
    }
    // Clamped after all voices are added; clamping each one would change the sum.
    for (int i = 0; i < frames * channels; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

} // namespace audio
