// The desktop backend: SDL2 audio, 44.1 kHz float stereo, mixed on SDL's audio thread.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/backend.h"

namespace audio {

// Opens the default device, or SDL's dummy driver when that fails (no sound card; silent is then set);
// nullptr only when even that fails, with the reason in error. The sound libraries' own complaints
// while probing are kept off the terminal.
std::unique_ptr<Backend> makeSdlBackend(std::string* error = nullptr, bool* silent = nullptr);

} // namespace audio
