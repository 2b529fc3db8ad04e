// Routine scheduler: resumes routines whose waits are over, in start order.
//
// A routine and the children it awaits form a chain; the outermost (root) promise holds the chain's wait
// state and the innermost routine (leaf) to resume. The scheduler resumes leaves in a loop rather than
// letting a child resume its parent from final_suspend: symmetric transfer is not a guaranteed tail call
// at -O0 or under ASan, so the stack stays flat however deep the chain.
//
// A frame is never destroyed while it runs: stop() on a running chain only marks it and the resume loop
// destroys it once it has suspended. Entries are walked by index and compacted only when nothing holds
// an index (busy_ == 0), so starting or stopping routines from inside routines is safe.
#include "platform/engine/routine.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <new>

namespace engine {

namespace {

// Two clock readings closer than this count as equal, so 10 waits of 0.1 s take exactly 1 s of frames.
constexpr double kTimeEpsilon = 1e-6;

#ifndef SP_SANITIZE
// Free lists of frames by 64-byte size class. Frames are a few hundred bytes and short-lived, so starting
// a routine in steady state costs no malloc. Per thread, as schedulers are.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 16; // frames up to 1 KiB are pooled

struct FramePool {
    struct Node {
        Node* next;
    };
    Node* heads[kClasses] = {};
    ~FramePool() {
        for (Node*& head : heads) {
            while (head)
                ::operator delete(std::exchange(head, head->next));
        }
        gone = true;
    }
    static thread_local bool gone; // frames freed during thread exit go straight back to the heap
};
thread_local bool FramePool::gone = false;
thread_local FramePool framePool;

std::size_t sizeClass(std::size_t size) {
    return (size + kClassBytes - 1) / kClassBytes;
}
#endif

} // namespace

Waitable::~Waitable() = default;

namespace detail {

#ifdef SP_SANITIZE
// Plain heap under the sanitizers, so a use after free of a frame is caught.
void* RoutinePromise::operator new(std::size_t size) {
    return ::operator new(size);
}
void RoutinePromise::operator delete(void* p, std::size_t) noexcept {
    ::operator delete(p);
}
#else
void* RoutinePromise::operator new(std::size_t size) {
    const std::size_t c = sizeClass(size);
    if (c >= kClasses) return ::operator new(size);
    if (!FramePool::gone) {
        if (FramePool::Node* n = framePool.heads[c]) {
            framePool.heads[c] = n->next;
            return n;
        }
    }
    return ::operator new(c* kClassBytes);
}

[[gnu::noinline]] void RoutinePromise::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t c = sizeClass(size);
    if (c >= kClasses || FramePool::gone) {
        ::operator delete(p);
        return;
    }
    auto* n = static_cast<FramePool::Node*>(p);
    n->next = framePool.heads[c];
    framePool.heads[c] = n;
}
#endif

void RoutinePromise::FinalAwaiter::await_suspend(std::coroutine_handle<RoutinePromise> h) noexcept {
    RoutinePromise& p = h.promise();
    if (p.parent_) {
        // Hand control back to the scheduler's loop, which resumes the parent next.
        p.root_->leaf_ = p.parent_;
        p.root_->wait_.kind = WaitKind::Continue;
    }
}

const RoutineClock& clockOf(RoutineCoro h) noexcept {
    RoutineScheduler* s = h.promise().root_->scheduler_;
    assert(s && "a Routine is resumed only by a RoutineScheduler: start it with scheduler.start()");
    return s->clock();
}

} // namespace detail

Routine& Routine::operator=(Routine&& other) noexcept {
    if (this != &other) {
        if (coro_) coro_.destroy();
        coro_ = std::exchange(other.coro_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (coro_) coro_.destroy();
}

bool ChildAwaiter::await_ready() const noexcept {
    assert(child_.valid() && "co_await on an empty Routine: was it moved away or awaited already?");
    return !child_.valid();
}

void ChildAwaiter::await_suspend(detail::RoutineCoro parent) noexcept {
    detail::RoutinePromise& pp = parent.promise();
    detail::RoutinePromise& root = *pp.root_;
    detail::RoutinePromise& cp = child_.coro_.promise();
    assert(!cp.scheduler_ && "this Routine was already started or awaited");
    cp.scheduler_ = root.scheduler_;
    cp.root_ = &root;
    cp.parent_ = parent;
    root.leaf_ = child_.coro_;
    root.wait_.kind = detail::WaitKind::Continue;
}

void ChildAwaiter::await_resume() const {
    if (child_.valid() && child_.coro_.promise().error_)
        std::rethrow_exception(child_.coro_.promise().error_);
}

void WaitSeconds::await_suspend(detail::RoutineCoro h) const noexcept {
    const RoutineClock& c = detail::clockOf(h);
    detail::WaitState& w = h.promise().root_->wait_;
    w.kind = realtime_ ? detail::WaitKind::Realtime : detail::WaitKind::Time;
    w.frame = c.frame + 1;
    w.until = (realtime_ ? c.realtime : c.time) + seconds_;
}

void NextFrame::await_suspend(detail::RoutineCoro h) const noexcept {
    detail::WaitState& w = h.promise().root_->wait_;
    w.kind = detail::WaitKind::Frame;
    w.frame = detail::clockOf(h).frame + 1;
}

RoutineScheduler::RoutineScheduler(const RoutineClock& clock) : clock_(clock) {}

RoutineScheduler::~RoutineScheduler() {
    assert(busy_ == 0 && "RoutineScheduler destroyed from inside one of its routines? Defer it to the end "
                         "of the frame");
    destroying_ = true;
    ++busy_; // a frame's locals may call stop(): keep the indices still
    // Destroy in start order; a frame's locals may call stop() on entries still here, which is harmless.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (detail::RoutineCoro root = std::exchange(entries_[i].root, {})) root.destroy();
    }
}

void RoutineScheduler::setErrorSink(ErrorSink sink) {
    sink_ = std::move(sink);
}

RoutineHandle RoutineScheduler::start(Routine r, const void* owner, std::string name) {
    assert(r.valid() && "start() given an empty Routine: was it moved or started already?");
    if (!r.valid() || destroying_) return {}; // r's destructor frees the frame
    detail::RoutineCoro coro = std::exchange(r.coro_, {});
    detail::RoutinePromise& p = coro.promise();
    p.scheduler_ = this;
    p.leaf_ = coro;
    p.wait_.kind = detail::WaitKind::Continue;
    const uint64_t id = nextId_++;
    entries_.push_back(Entry{id, owner, std::move(name), coro});
    ++live_;
    ++busy_;
    run(entries_.size() - 1);
    --busy_;
    compactIfIdle();
    return RoutineHandle{id};
}

void RoutineScheduler::run(std::size_t index) {
    const detail::RoutineCoro root = entries_[index].root;
    detail::RoutinePromise& p = root.promise();
    p.running_ = true;
    do {
        p.wait_.kind = detail::WaitKind::None;
        p.leaf_.resume();
    } while (p.wait_.kind == detail::WaitKind::Continue && !p.stopped_);
    p.running_ = false;
    // entries_ may have grown meanwhile: fetch the entry again by index.
    if (p.stopped_ || root.done()) end(index);
}

void RoutineScheduler::end(std::size_t index) {
    Entry& e = entries_[index];
    detail::RoutineCoro root = std::exchange(e.root, {});
    detail::RoutinePromise& p = root.promise();
    if (!p.stopped_) --live_;
    ++dead_;
    std::string what;
    const bool failed = p.error_ && !p.stopped_;
    if (failed) {
        try {
            std::rethrow_exception(p.error_);
        } catch (const std::exception& ex) {
            what = ex.what();
        } catch (...) {
            what = "unknown exception";
        }
    }
    const void* owner = e.owner;
    std::string name = failed ? std::move(e.name) : std::string();
    // The entry may move once the frame's destructors run (they can start routines); e is not used below.
    root.destroy();
    if (!failed) return;
    if (sink_) {
        // A throwing sink must not leave the walk half done.
        try {
            sink_(owner, name, what);
        } catch (...) {
            std::fprintf(stderr, "routine '%s' failed: %s (and the error sink threw)\n", name.c_str(),
                         what.c_str());
        }
    } else {
        std::fprintf(stderr, "routine '%s' failed: %s\n", name.c_str(), what.c_str());
    }
}

void RoutineScheduler::stopAt(std::size_t index) {
    detail::RoutineCoro root = entries_[index].root;
    if (!root) return;
    detail::RoutinePromise& p = root.promise();
    if (p.stopped_) return;
    if (p.running_) {
        // Destroyed by run() once it suspends.
        p.stopped_ = true;
        --live_;
        return;
    }
    p.stopped_ = true;
    --live_;
    end(index);
}

RoutineScheduler::Entry* RoutineScheduler::find(uint64_t id) {
    if (entries_.empty() || id < entries_.front().id) return nullptr;
    // Ids ascend by at least one per entry, so the entry sits at or before id - first id; it is exactly
    // there unless something in between was compacted away.
    const uint64_t guess = id - entries_.front().id;
    std::size_t end = entries_.size();
    if (guess < end) {
        if (entries_[guess].id == id) return &entries_[guess];
        end = static_cast<std::size_t>(guess);
    }
    auto it = std::lower_bound(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(end), id,
                               [](const Entry& e, uint64_t v) { return e.id < v; });
    return it != entries_.begin() + static_cast<std::ptrdiff_t>(end) && it->id == id ? &*it : nullptr;
}

const RoutineScheduler::Entry* RoutineScheduler::find(uint64_t id) const {
    return const_cast<RoutineScheduler*>(this)->find(id);
}

void RoutineScheduler::stop(RoutineHandle h) {
    Entry* e = find(h.id);
    if (!e) return;
    ++busy_;
    stopAt(static_cast<std::size_t>(e - entries_.data()));
    --busy_;
    compactIfIdle();
}

void RoutineScheduler::stop(const void* owner, std::string_view name) {
    ++busy_;
    // Entries started meanwhile (by a destroyed frame's locals) are new routines: leave them.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].root && entries_[i].owner == owner && entries_[i].name == name) stopAt(i);
    }
    --busy_;
    compactIfIdle();
}

void RoutineScheduler::stopOwner(const void* owner) {
    ++busy_;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].root && entries_[i].owner == owner) stopAt(i);
    }
    --busy_;
    compactIfIdle();
}

bool RoutineScheduler::isRunning(RoutineHandle h) const {
    const Entry* e = find(h.id);
    return e && e->root && !e->root.promise().stopped_;
}

std::size_t RoutineScheduler::count(const void* owner) const {
    std::size_t n = 0;
    for (const Entry& e : entries_) {
        n += e.owner == owner && e.root && !e.root.promise().stopped_;
    }
    return n;
}

void RoutineScheduler::tick() {
    assert(busy_ == 0 && "tick() called from inside a routine?");
    const RoutineClock& c = clock_;
    ++busy_;
    // Routines started during this tick have just run to a wait of at least one frame: not due now.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const detail::RoutineCoro root = entries_[i].root;
        if (!root) continue;
        const detail::WaitState& w = root.promise().wait_;
        if (c.frame < w.frame) continue;
        bool due = false;
        switch (w.kind) {
        case detail::WaitKind::Frame:
            due = true;
            break;
        case detail::WaitKind::Time:
            due = c.time + kTimeEpsilon >= w.until;
            break;
        case detail::WaitKind::Realtime:
            due = c.realtime + kTimeEpsilon >= w.until;
            break;
        case detail::WaitKind::Poll:
            due = w.poll(w.pollArg);
            break;
        case detail::WaitKind::None:
        case detail::WaitKind::Continue:
            break;
        }
        // A condition may have stopped this very routine (its owner deactivated): nothing to resume.
        if (due && entries_[i].root) run(i);
    }
    --busy_;
    compactIfIdle();
}

void RoutineScheduler::compactIfIdle() {
    // Only when nothing holds an index, and only once half the table has ended, so a pass costs O(1) per
    // ended routine; until then the walk skips ended entries with one test.
    if (busy_ != 0 || dead_ == 0 || dead_ * 2 < entries_.size()) return;
    std::erase_if(entries_, [](const Entry& e) { return !e.root; });
    dead_ = 0;
}

} // namespace engine
