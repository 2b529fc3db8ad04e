// The preference store of an engine, for game components that read and write progress directly.
#pragma once

#include "platform/prefs/store.h"

namespace engine {
class Engine;
}

// The engine's store; when the app installed none, a memory-only one is installed (and an error logged) so
// the scene still plays.
prefs::Store& storeOf(engine::Engine& e);
