/*
 * Plays a clip once at a world position through the engine's audio. The component's two play calls
 * both end in the free function, with the object's current position and the component's own
 * settings.
 */
#include "platform/kit/positional_sound.h"

#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene_object.h"
#include "platform/engine/transform.h"

namespace kit {

void playSoundAt(engine::Engine& e, const engine::AssetRef& clip, engine::Vec3 position,
                 const SoundSettings& settings) {
    // An empty clip reference is skipped silently.
    if (!clip) return;
    audio::Audio::of(e).playAt(clip.name, position, settings.volume);
}

void PositionalSound::play() {
    playClip(clip);
}

void PositionalSound::playClip(const engine::AssetRef& c) {
    // The braces fill SoundSettings by position, so this order must match the order of its fields.
    playSoundAt(engine(), c, transform().position(), {volume, spatialBlend, pitch, minDistance, maxDistance});
}

namespace detail {
void registerPositionalSound() {
    engine::registerType<PositionalSound>("PositionalSound")
        .field("clip", &PositionalSound::clip)
        .field("volume", &PositionalSound::volume)
        .field("spatialBlend", &PositionalSound::spatialBlend)
        .field("pitch", &PositionalSound::pitch)
        .field("minDistance", &PositionalSound::minDistance)
        .field("maxDistance", &PositionalSound::maxDistance)
        .op("Play", &PositionalSound::Play)
        .op("PlayClip", &PositionalSound::PlayClip);
}
} // namespace detail

} // namespace kit
