#pragma once

// Every component and enumeration of services/, once at start.
void registerServiceTypes();
