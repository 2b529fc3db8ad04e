/*
 * Names a driver SDL does not have and checks that a backend is still created and accepts play,
 * volume and stop calls.
 */
#include "platform/audio/sdl_backend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(SdlAudio, FallsBackToTheDummyDriverWhenTheChosenOneCannotStart) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string error;
    auto backend = audio::makeSdlBackend(&error);
    ASSERT_TRUE(backend) << error;
    auto clip = std::make_shared<audio::Clip>();
    clip->samples.assign(441, 0.1f);
    audio::PlayRequest r;
    r.clip = clip;
    const audio::VoiceId v = backend->play(r);
    EXPECT_NE(v, 0u);
    backend->setListenerVolume(0.5f);
    backend->stop(v);
    // Closed while the variable is still set, so the backend's whole life runs under the unusable
    // driver name.
    backend.reset();
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
