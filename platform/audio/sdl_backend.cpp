/*
 * Plays the game's sound through an SDL2 output device. makeSdlBackend starts SDL's audio
 * subsystem, opens a device, falling back to the dummy driver, and returns a backend that owns
 * both. From then on SDL's audio thread pulls samples through callback while the game's calls
 * change the same mixer_, so those calls hold the device lock. The device is opened paused and
 * runs only once the backend knows its id.
 */
#include "platform/audio/sdl_backend.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace audio {

namespace {

class SdlBackend final : public Backend {
public:
    // Without a device there is nothing to release here: makeSdlBackend gives the subsystem back
    // itself on that path. Closing the device stops the callback before mixer_ is destroyed.
    ~SdlBackend() override {
        if (!dev_) return;
        SDL_CloseAudioDevice(dev_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void setDevice(SDL_AudioDeviceID dev) { dev_ = dev; }

    VoiceId play(const PlayRequest& r) override {
        if (!r.clip) return 0;
        SDL_LockAudioDevice(dev_);
        const VoiceId id = mixer_.start(r.clip, r.volume, r.loop);
        SDL_UnlockAudioDevice(dev_);
        return id;
    }
    void stop(VoiceId v) override {
        SDL_LockAudioDevice(dev_);
        mixer_.stop(v);
        SDL_UnlockAudioDevice(dev_);
    }
    void setVolume(VoiceId v, float volume) override {
        SDL_LockAudioDevice(dev_);
        mixer_.setVolume(v, volume);
        SDL_UnlockAudioDevice(dev_);
    }
    void setListenerVolume(float volume) override {
        SDL_LockAudioDevice(dev_);
        mixer_.setListenerVolume(volume);
        SDL_UnlockAudioDevice(dev_);
    }

    static void callback(void* self, Uint8* stream, int bytes) {
        auto* b = static_cast<SdlBackend*>(self);
        std::memset(stream, 0, static_cast<std::size_t>(bytes));
        // A frame is two floats, 8 bytes, so a buffer of 8192 bytes asks the mixer for 1024
        // frames.
        b->mixer_.mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)), 2);
    }

private:
    Mixer mixer_;
    SDL_AudioDeviceID dev_ = 0;
};

// Points stderr at /dev/null while it lives: the sound libraries print pages of probing errors on a
// machine without a sound card, which the game reports in one line of its own instead.
class QuietStderr {
public:
    QuietStderr() {
        // Text already buffered belongs on the real stderr, so it goes out before descriptor 2 is
        // redirected.
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, 2);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        // Flushed while descriptor 2 still points at /dev/null, or the buffered noise would appear
        // after the restore.
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, 2);
            ::close(saved_);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

} // namespace

std::unique_ptr<Backend> makeSdlBackend(std::string* error, bool* silent) {
    QuietStderr quiet;
    if (silent) *silent = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        // The chosen driver would not start at all: the dummy one always does.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (silent) *silent = true;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return nullptr;
        }
    }
    auto backend = std::make_unique<SdlBackend>();
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlBackend::callback;
    // The raw pointer stays good after the return, because moving the unique_ptr does not move the
    // object.
    want.userdata = backend.get();
    // With no obtained spec requested, SDL converts to the device's own format, so callback can
    // rely on float stereo.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (dev == 0) {
        // No usable device (a machine without a sound card): go on silently on the dummy driver.
        SDL_AudioQuit();
        if (silent) *silent = true;
        // SDL_AudioInit does not touch the subsystem count, so the reference from
        // SDL_InitSubSystem still stands and one SDL_QuitSubSystem balances it.
        if (SDL_AudioInit("dummy") == 0) dev = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    }
    if (dev == 0) {
        if (error) *error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    // The dummy driver may also have been picked from outside, for example through the
    // environment.
    if (silent && !*silent) {
        const char* driver = SDL_GetCurrentAudioDriver();
        *silent = driver && std::strcmp(driver, "dummy") == 0;
    }
    backend->setDevice(dev);
    SDL_PauseAudioDevice(dev, 0);
    return backend;
}

} // namespace audio
