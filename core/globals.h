// Process-wide state that passes between scenes within one run of the game. Not persisted: progress
// lives in the preference store under the keys of core/pref_keys.h.
#pragma once

struct Globals {
    static inline int currentLevelNumber = 1;  // the level to play, 1-based; the gameplay scene opens level object N - 1
    static inline bool isFlashSelected = false; // armed throwable: true = flash-bang, false = fragmentation grenade
    static inline int levelsFailedOnTrot = 0;   // missions failed in a row; the game-over screen wraps 4 to 0
    static inline bool canShoot = false;        // automatic-fire latch, cleared by the kit's stop-fire hook

    // Back to the values the game starts with. Apps call it once when they create the game, tests before each case.
    static void reset();
};
