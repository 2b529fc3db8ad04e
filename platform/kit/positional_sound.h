// Positional one-shot sounds: a clip played once at a point, owned by nobody, so it outlives the object
// that made it (a death cry as the body is removed). The free function is what game code calls; the
// component plays its own clip at its object.
#pragma once

#include <string_view>

#include "platform/engine/codecs.h"
#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace engine {
class Engine;
}

namespace kit {

struct SoundSettings {
    float volume = 1;        // 0..1
    float spatialBlend = 1;  // 0 = flat, 1 = fully positional
    float pitch = 1;         // playback rate
    float minDistance = 1;   // full volume inside this distance
    float maxDistance = 500; // silent beyond this distance
};

// Plays `clip` once at `position`. The backend takes position and volume; the rest rides along for the
// desktop mixer.
void playSoundAt(engine::Engine& e, const engine::AssetRef& clip, engine::Vec3 position,
                 const SoundSettings& settings = {});

class PositionalSound : public engine::Component {
public:
    engine::AssetRef clip;   // "audio:name"
    float volume = 1;        // 0..1
    float spatialBlend = 1;  // 0 = flat, 1 = fully positional
    float pitch = 1;         // playback rate
    float minDistance = 1;   // full volume inside
    float maxDistance = 500; // silent beyond

    void play();                              // its clip at its object's position
    void playClip(const engine::AssetRef& c); // another clip with its settings

    // By-name forms.
    void Play() { play(); }
    void PlayClip(engine::AssetRef c) { playClip(c); }
};

} // namespace kit
