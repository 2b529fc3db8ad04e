#pragma once

// Every component of missions/, once at start.
void registerMissionTypes();
