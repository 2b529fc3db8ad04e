// The first-person kit: player body, input state, weapon holder, weapons, throwables, look, movement,
// body removal, ragdoll switch, positional sound, arrows, pick-ups. It reaches the game only through
// kit::Hooks (hooks.h).
#pragma once

namespace kit {

// Registers every kit component type with the reflection registry (once at start; twice is harmless).
void registerTypes();

} // namespace kit
