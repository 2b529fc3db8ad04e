#include "platform/physics/bullet_heap.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace physics::bullet_heap {
namespace {

// Every block starts with a header naming its size class; what Bullet gets is 16-byte aligned.
constexpr std::size_t kHeader = 16;
constexpr int kMinShift = 5;  // 32-byte blocks (16 of them usable) ...
constexpr int kMaxShift = 17; // ... up to 128 KiB; larger blocks go straight to the system
constexpr int kClasses = kMaxShift - kMinShift + 1;
constexpr uint32_t kLarge = 0xffffffffu;

// Blocks set aside per class when the first world is made: many small ones (contacts, pairs, tree
// nodes, a body's parts), few large ones (arrays). The pages are only touched when a block is used.
constexpr std::array<std::size_t, kClasses> kReserve = {8192, 8192, 4096, 4096, 2048, 1024, 512,
                                                         256,  128,  64,   32,   16,   8};

struct FreeBlock {
    FreeBlock* next;
};

struct Class {
    FreeBlock* free = nullptr;
    char* cur = nullptr; // carved from the newest chunk, front to back
    char* end = nullptr;
};

struct Heap {
    std::mutex lock;
    std::array<Class, kClasses> classes;
    long systemRequests = 0;
    bool reserved = false;
};

Heap& heap() {
    static Heap* h = new Heap; // outlives every Bullet object, those of static destructors included
    return *h;
}

std::size_t blockSize(int c) {
    return std::size_t(1) << (c + kMinShift);
}

int classFor(std::size_t size) {
    int shift = kMinShift;
    while (shift <= kMaxShift && (std::size_t(1) << shift) < size + kHeader) ++shift;
    return shift <= kMaxShift ? shift - kMinShift : -1;
}

// Caller holds the lock.
bool addChunk(Heap& h, int c, std::size_t blocks) {
    const std::size_t bytes = blockSize(c) * blocks;
    char* chunk = static_cast<char*>(std::aligned_alloc(kHeader, bytes));
    if (!chunk) return false;
    h.classes[c].cur = chunk;
    h.classes[c].end = chunk + bytes;
    return true;
}

#ifndef SP_SANITIZE
void* allocate(std::size_t size) {
    Heap& h = heap();
    const int c = classFor(size);
    std::lock_guard guard(h.lock);
    char* block = nullptr;
    if (c < 0) {
        ++h.systemRequests;
        block = static_cast<char*>(std::aligned_alloc(kHeader, (size + kHeader + kHeader - 1) / kHeader * kHeader));
        if (!block) return nullptr;
        *reinterpret_cast<uint32_t*>(block) = kLarge;
        return block + kHeader;
    }
    Class& k = h.classes[c];
    if (k.free) {
        block = reinterpret_cast<char*>(k.free);
        k.free = k.free->next;
    } else {
        if (k.cur == k.end) {
            ++h.systemRequests;
            if (!addChunk(h, c, std::max<std::size_t>(kReserve[c] / 4, 4))) return nullptr;
        }
        block = k.cur;
        k.cur += blockSize(c);
    }
    *reinterpret_cast<uint32_t*>(block) = uint32_t(c);
    return block + kHeader;
}

void release(void* p) {
    if (!p) return;
    char* block = static_cast<char*>(p) - kHeader;
    const uint32_t c = *reinterpret_cast<uint32_t*>(block);
    if (c == kLarge) {
        std::free(block);
        return;
    }
    Heap& h = heap();
    std::lock_guard guard(h.lock);
    auto* f = reinterpret_cast<FreeBlock*>(block);
    f->next = h.classes[c].free;
    h.classes[c].free = f;
}

struct Install {
    Install() { btAlignedAllocSetCustom(allocate, release); }
} gInstall;
constexpr bool kInstalled = true;
#else
constexpr bool kInstalled = false;
#endif

} // namespace

bool installed() {
    return kInstalled;
}

void reserve() {
    if (!kInstalled) return;
    Heap& h = heap();
    std::lock_guard guard(h.lock);
    if (h.reserved) return;
    h.reserved = true;
    for (int c = 0; c < kClasses; ++c)
        if (h.classes[c].cur == h.classes[c].end) addChunk(h, c, kReserve[c]);
}

long systemRequests() {
    Heap& h = heap();
    std::lock_guard guard(h.lock);
    return h.systemRequests;
}

} // namespace physics::bullet_heap
