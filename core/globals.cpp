/*
 * Restores process-wide game state; the values match the header's initialisers.
 */
#include "core/globals.h"

void Globals::reset() {
    currentLevelNumber = 1;
    isFlashSelected = false;
    levelsFailedOnTrot = 0;
    canShoot = false;
}
