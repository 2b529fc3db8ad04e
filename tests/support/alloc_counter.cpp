/*
 * Replaces the global operator new and delete with versions built on malloc and free, and counts
 * the requests made while an AllocationCounter is alive. The operators pass through counted, which
 * adds to one process-wide total when counting is on and can trap or print the call stack. The
 * total is shared by all threads, while the two flags that hold back stack printing belong to one
 * thread.
 */
#include "tests/support/alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};

// With SP_ALLOC_TRAP set, the first counted allocation traps, so a debugger shows who made it. With
// SP_ALLOC_BACKTRACE set, every counted allocation writes its call stack to standard error instead
// (addresses: feed them to addr2line -f -C -e BINARY).
const bool gTrap = std::getenv("SP_ALLOC_TRAP") != nullptr;
const bool gBacktrace = std::getenv("SP_ALLOC_BACKTRACE") != nullptr;
// Set while this thread prints a stack, so an operator new called on the way is neither counted
// nor traced, which could recurse without end.
thread_local bool gInBacktrace = false;
thread_local bool gQuiet = false;

void* counted(std::size_t size) noexcept {
    if (gCounting.load(std::memory_order_relaxed) && !gInBacktrace) {
        gAllocations.fetch_add(1, std::memory_order_relaxed);
        if (gTrap) __builtin_trap();
        // Quiet affects the printing only; the allocation has already been counted.
        if (gBacktrace && !gQuiet) {
            gInBacktrace = true;
            void* frames[24];
            int n = ::backtrace(frames, 24);
            ::write(2, "-- allocation\n", 14);
            ::backtrace_symbols_fd(frames, n, 2);
            gInBacktrace = false;
        }
    }
    // malloc may return null for zero bytes, which would look like a failure, so one byte is
    // requested instead.
    return std::malloc(size ? size : 1);
}

} // namespace

namespace testsupport {
long allocationCount() { return gAllocations.load(); }
void setBacktraceQuiet(bool quiet) { gQuiet = quiet; }
AllocationCounter::AllocationCounter() {
    // The total is zeroed before counting goes on, so allocations between the two steps are not
    // lost.
    gAllocations = 0;
    gCounting = true;
}
// The total is left in place and can be read until the next counter starts.
AllocationCounter::~AllocationCounter() { gCounting = false; }
} // namespace testsupport

void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return counted(size); }
// Each delete form must end in free, because the matching new took its memory from malloc.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
