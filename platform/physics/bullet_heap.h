// Bullet's memory, served from free lists by block size. A dead body switching on, a new contact or a
// pair entering the broadphase takes blocks the last ones gave back (or room set aside when the first
// world was made) instead of going to the system in the middle of play. Blocks are never returned to the
// system: the heap keeps what play's busiest moment needed.
#pragma once

#include <cstddef>

namespace physics::bullet_heap {


// Installed before main runs, so nothing Bullet makes comes from elsewhere; off in sanitizer builds
// (the sanitizer then sees every Bullet block). Room is set aside when the first world is made.
bool installed();
void reserve();
// Bullet's allocations that had to ask the system (a new chunk or a large block) since start-up.
long systemRequests();

} // namespace physics::bullet_heap
