// Timed routines: C++20 coroutines that wait on frames, time, conditions or other routines, and the
// scheduler that resumes them once per frame.
//
//   Routine blink(Light& light) {              // a member or a captureless function, arguments by value
//       for (;;) {
//           light.toggle();
//           co_await engine::waitForSeconds(0.5);
//       }
//   }
//   scheduler.start(blink(light), owner, "blink");
//
// Rules a routine must keep (g++ 12 miscompiles or lifetimes end early otherwise):
// * take parameters by value, never const&/string_view/const char* bound to temporaries;
// * coroutine lambdas must not capture (the closure dies before the frame): use parameters;
// * predicates for waitUntil/waitWhile capture by reference ([&], [this]) or are named before the co_await;
// * await into a local first instead of `cond ? co_await a : b`.
#pragma once

#include <concepts>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/short_name.h"

namespace engine {

// The clock the scheduler reads: scaled seconds, unscaled seconds and frame count, advanced by the engine.
struct RoutineClock {
    double time = 0;     // scaled running time; stands still at time scale 0
    double realtime = 0; // unscaled running time
    uint64_t frame = 0;  // frames so far
};

// Something a routine can wait for (a web request); polled once per frame.
struct Waitable {
    virtual ~Waitable();
    // True once the routine waiting on it may go on.
    virtual bool isDone() const = 0;
};

// Identifies a started routine; stays valid (and reads as not running) after it ends.
struct RoutineHandle {
    uint64_t id = 0; // 0 = none
    // True for a handle that came from start().
    explicit operator bool() const { return id != 0; }
};

class Routine;
class RoutineScheduler;

namespace detail {

// Tag base of every awaitable a Routine accepts.
struct RoutineAwaitable {};

template <class A>
concept OwnAwaitable = std::is_base_of_v<RoutineAwaitable, std::remove_cvref_t<A>>;

// What the innermost routine of a chain is waiting for; kept in the outermost routine's promise.
enum class WaitKind : uint8_t { None, Continue, Frame, Time, Realtime, Poll };

struct WaitState {
    WaitKind kind = WaitKind::None;
    uint64_t frame = 0;                     // earliest frame to resume on
    double until = 0;                       // clock reading (time or realtime) to reach
    bool (*poll)(void*) noexcept = nullptr; // Poll: true when due
    void* pollArg = nullptr;
};

class RoutinePromise {
public:
    Routine get_return_object() noexcept;
    std::suspend_always initial_suspend() const noexcept { return {}; }
    struct FinalAwaiter {
        FinalAwaiter() noexcept {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept;
        void await_resume() const noexcept {}
    };
    FinalAwaiter final_suspend() const noexcept { return FinalAwaiter(); }
    void return_void() const noexcept {}
    // Kept, not rethrown: the scheduler reports it, or the awaiting parent rethrows it.
    void unhandled_exception() noexcept { error_ = std::current_exception(); }

    // Our own awaitables pass through; a child routine is awaited by value.
    template <OwnAwaitable A> A&& await_transform(A&& a) noexcept { return std::forward<A>(a); }
    auto await_transform(Routine&& child) noexcept;
    template <class A> void await_transform(A&&) noexcept {
        static_assert(sizeof(A) == 0, "a Routine can only co_await engine::waitForSeconds, "
                                      "waitForSecondsRealtime, nextFrame, waitUntil, waitWhile, waitFor or "
                                      "another Routine (co_await std::move(r) for a named one)");
    }

    // Frames come from a small per-thread pool (plain new under the sanitizers).
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    // The scheduler-side state. Every routine of a chain points at the outermost one (root_).
    RoutineScheduler* scheduler_ = nullptr;
    RoutinePromise* root_ = this;
    std::coroutine_handle<RoutinePromise> parent_;
    std::exception_ptr error_;
    // Root only:
    std::coroutine_handle<RoutinePromise> leaf_; // the routine to resume next
    WaitState wait_;
    bool running_ = false; // inside resume(): must not be destroyed now
    bool stopped_ = false; // stop() came while running; destroyed once it suspends
};

using RoutineCoro = std::coroutine_handle<RoutinePromise>;

// Fills the root's wait state; shared by the awaitables below.
const RoutineClock& clockOf(RoutineCoro h) noexcept;

} // namespace detail

// The coroutine type of a routine. Lazy until a scheduler starts it (or a routine awaits it), then it runs
// at once up to its first wait. Owns its frame until then.
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;
    // An empty routine (nothing to start).
    Routine() noexcept {}
    // Takes over other's frame; other becomes empty.
    Routine(Routine&& other) noexcept : coro_(std::exchange(other.coro_, {})) {}
    // Frees the frame held, then takes over other's.
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    // Frees a frame never handed to a scheduler.
    ~Routine();
    // True if it holds a frame not yet handed to a scheduler.
    bool valid() const noexcept { return static_cast<bool>(coro_); }

private:
    friend class detail::RoutinePromise;
    friend class RoutineScheduler;
    friend class ChildAwaiter;
    explicit Routine(detail::RoutineCoro coro) noexcept : coro_(coro) {}
    detail::RoutineCoro coro_;
};

// co_await on a child routine: it runs at once to its first wait; the parent goes on when it ends and
// sees its exception, if any, rethrown here.
class ChildAwaiter : public detail::RoutineAwaitable {
public:
    explicit ChildAwaiter(Routine child) noexcept : child_(std::move(child)) {}
    bool await_ready() const noexcept;
    void await_suspend(detail::RoutineCoro parent) noexcept;
    void await_resume() const;

private:
    Routine child_;
};

inline auto detail::RoutinePromise::await_transform(Routine&& child) noexcept {
    return ChildAwaiter(std::move(child));
}

// Waits t seconds of scaled time (or of unscaled time for the realtime form); at least one frame.
class WaitSeconds : public detail::RoutineAwaitable {
public:
    WaitSeconds(double seconds, bool realtime) noexcept : seconds_(seconds), realtime_(realtime) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoro h) const noexcept;
    void await_resume() const noexcept {}

private:
    double seconds_;
    bool realtime_;
};

// Waits for the next frame.
class NextFrame : public detail::RoutineAwaitable {
public:
    NextFrame() noexcept {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoro h) const noexcept;
    void await_resume() const noexcept {}
};

// Polls a condition once per frame, from the next frame on; an exception from it is rethrown in the routine.
template <class Derived> class PollAwaiter : public detail::RoutineAwaitable {
public:
    PollAwaiter() noexcept {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoro h) noexcept {
        detail::WaitState& w = h.promise().root_->wait_;
        w.kind = detail::WaitKind::Poll;
        w.frame = detail::clockOf(h).frame + 1;
        w.poll = &PollAwaiter::pollThunk;
        w.pollArg = this;
    }
    void await_resume() const {
        if (error_) std::rethrow_exception(error_);
    }

private:
    static bool pollThunk(void* self) noexcept {
        auto* a = static_cast<PollAwaiter*>(self);
        try {
            return static_cast<Derived*>(a)->ready();
        } catch (...) {
            a->error_ = std::current_exception();
            return true;
        }
    }
    std::exception_ptr error_;
};

// Waits until pred() is true (Until = true) or while it is true (Until = false).
template <class Pred, bool Until> class WaitCondition : public PollAwaiter<WaitCondition<Pred, Until>> {
public:
    explicit WaitCondition(Pred pred) noexcept(std::is_nothrow_move_constructible_v<Pred>)
        : pred_(std::move(pred)) {}
    bool ready() { return static_cast<bool>(pred_()) == Until; }

private:
    Pred pred_;
};

// Waits until a Waitable reports done.
class WaitWaitable : public PollAwaiter<WaitWaitable> {
public:
    explicit WaitWaitable(const Waitable& w) noexcept : waitable_(&w) {}
    bool ready() const { return waitable_->isDone(); }

private:
    const Waitable* waitable_;
};

// Waits the given seconds of scaled time; freezes while the time scale is 0.
inline WaitSeconds waitForSeconds(double seconds) noexcept {
    return WaitSeconds(seconds, false);
}
// Waits the given seconds of unscaled time.
inline WaitSeconds waitForSecondsRealtime(double seconds) noexcept {
    return WaitSeconds(seconds, true);
}
// Resumes on the next frame.
inline NextFrame nextFrame() noexcept {
    return NextFrame();
}
// Resumes on the first frame (after this one) on which pred() is true.
template <class Pred> WaitCondition<std::decay_t<Pred>, true> waitUntil(Pred&& pred) {
    return WaitCondition<std::decay_t<Pred>, true>(std::forward<Pred>(pred));
}
// Resumes on the first frame (after this one) on which pred() is false.
template <class Pred> WaitCondition<std::decay_t<Pred>, false> waitWhile(Pred&& pred) {
    return WaitCondition<std::decay_t<Pred>, false>(std::forward<Pred>(pred));
}
// Resumes on the first frame (after this one) on which w.isDone(); w must outlive the wait.
inline WaitWaitable waitFor(const Waitable& w) noexcept {
    return WaitWaitable(w);
}

// Runs routines for their owners. One per engine; owners are components. Not thread-safe.
class RoutineScheduler {
public:
    using ErrorSink =
        std::function<void(const void* owner, std::string_view routineName, std::string_view what)>;

    // Reads the clock on every start and tick; the clock must outlive the scheduler.
    explicit RoutineScheduler(const RoutineClock& clock);
    // Destroys every routine frame (their locals' destructors run).
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Where exceptions escaping a routine go (default: stderr).
    void setErrorSink(ErrorSink sink);
    // Runs r at once up to its first wait; it then belongs to owner under the given name.
    RoutineHandle start(Routine r, const void* owner, std::string_view name = {});
    // Stops a routine (and the children it awaits); a no-op once it has ended.
    void stop(RoutineHandle h);
    // Stops every routine of owner started under name; O(owner's routines).
    void stop(const void* owner, std::string_view name);
    // Stops every routine of owner; O(1) for an owner without routines, O(its routines) otherwise.
    void stopOwner(const void* owner);
    // True from start until the routine ends or is stopped.
    bool isRunning(RoutineHandle h) const;
    // Routines of owner still running; O(1).
    std::size_t count(const void* owner) const;
    // Routines still running.
    std::size_t size() const { return live_; }
    // Resumes every routine whose wait is over at the clock's current reading, in start order.
    void tick();
    // The clock it reads.
    const RoutineClock& clock() const { return clock_; }

private:
    static constexpr uint32_t kNoEntry = ~uint32_t(0);
    struct Entry {
        uint64_t id;
        const void* owner;
        ShortName name;
        detail::RoutineCoro root; // null once ended
        // The owner's live routines form a list through entries_, in start order, so stopping an owner
        // touches only its own routines.
        uint32_t prevOfOwner = kNoEntry;
        uint32_t nextOfOwner = kNoEntry;
    };
    // An owner with live routines: their number and list. Open addressing with linear probing, so an owner
    // without routines is found absent in O(1) and, once grown, the table allocates nothing.
    struct OwnerSlot {
        const void* owner = nullptr;
        uint32_t count = 0; // 0: free slot
        uint32_t head = kNoEntry;
        uint32_t tail = kNoEntry;
    };
    void run(std::size_t index);
    void end(std::size_t index);
    void stopAt(std::size_t index);
    Entry* find(uint64_t id);
    const Entry* find(uint64_t id) const;
    void compactIfIdle();
    std::size_t homeOf(const void* owner) const;
    OwnerSlot* findOwner(const void* owner);
    const OwnerSlot* findOwner(const void* owner) const;
    OwnerSlot& addOwner(const void* owner);
    void removeOwner(std::size_t slot);
    void growOwners();
    void link(std::size_t index);
    void retire(std::size_t index); // the entry stops being live: off its owner's list, out of live_

    const RoutineClock& clock_;
    std::vector<Entry> entries_; // in start order, so ids ascend
    std::vector<OwnerSlot> owners_; // size 0 or a power of two, at most half full
    std::size_t ownerCount_ = 0;
    std::vector<uint32_t> stopping_; // indices picked by stop(owner, name); a stack, as stops nest
    ErrorSink sink_;
    uint64_t nextId_ = 1;
    std::size_t live_ = 0; // entries neither ended nor marked stopped
    std::size_t dead_ = 0; // ended entries awaiting compaction
    int busy_ = 0;         // walks and resumes in progress: indices must not move
    bool destroying_ = false;
};

inline Routine detail::RoutinePromise::get_return_object() noexcept {
    return Routine(RoutineCoro::from_promise(*this));
}

} // namespace engine
