#pragma once

// Every component and record of core/, once at start.
void registerCoreTypes();
// The whole game: core, missions, enemies, ui and services.
void registerGameTypes();
