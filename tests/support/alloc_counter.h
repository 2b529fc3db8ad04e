// Counts heap allocations in a test or benchmark binary. Linking sp_alloc_counter replaces the global
// operator new/delete of that binary (nothing else changes), so only link it where counting is wanted.
// Run with SP_ALLOC_TRAP=1 under a debugger to stop at the first counted allocation.
#pragma once

namespace testsupport {

// Allocations made since counting was last switched on.
long allocationCount();

// While quiet, counted allocations print no call stack (SP_ALLOC_BACKTRACE): a test player's own share,
// counted apart, stays out of the game's stacks.
void setBacktraceQuiet(bool quiet);

// Counts every operator new while alive; nested counters are not supported.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    long count() const { return allocationCount(); } // allocations since construction
};

} // namespace testsupport
