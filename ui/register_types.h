#pragma once

// Every component of ui/, once at start.
void registerUiTypes();
