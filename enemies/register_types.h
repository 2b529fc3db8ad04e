#pragma once

// Every component of enemies/, once at start.
void registerEnemyTypes();
