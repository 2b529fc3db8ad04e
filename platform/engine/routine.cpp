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
//
// Each owner's live routines are also linked in start order, with their count, in a small owner table:
// deactivating or destroying a component without routines costs a lookup, one with k routines O(k).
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
    // A few frames of every class up front: the first routine of a kind started in play (a task's
    // flourish, a death's, a squad of terrorists alerted at once) then finds one waiting.
    static constexpr int kStock = 8;
    FramePool() {
        for (std::size_t c = 1; c < kClasses; ++c)
            for (int i = 0; i < kStock; ++i)
                heads[c] = new (::operator new(c * kClassBytes)) Node{heads[c]};
    }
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
    // A NaN length (a delay computed from bad data) would never compare as reached: treat it, and a
    // negative one, as 0. Infinity waits for ever, on purpose.
    const double seconds = seconds_ > 0 ? seconds_ : 0.0;
    w.until = (realtime_ ? c.realtime : c.time) + seconds;
}

void NextFrame::await_suspend(detail::RoutineCoro h) const noexcept {
    detail::WaitState& w = h.promise().root_->wait_;
    w.kind = detail::WaitKind::Frame;
    w.frame = detail::clockOf(h).frame + 1;
}

RoutineScheduler::RoutineScheduler(const RoutineClock& clock) : clock_(clock) {
    entries_.reserve(128); // routines come and go in play
    owners_.resize(128);   // and so do their owners: a level's soldiers alerted at once
}

inline std::size_t RoutineScheduler::homeOf(const void* owner) const {
    // Fibonacci hashing: owners are pointers, whose low bits are alignment.
    const auto h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(owner)) * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(h >> 32) & (owners_.size() - 1);
}

// findOwner, link and retire are inlined: every start and stop goes through them.
[[gnu::always_inline]] inline RoutineScheduler::OwnerSlot* RoutineScheduler::findOwner(const void* owner) {
    if (ownerCount_ == 0) return nullptr;
    const std::size_t mask = owners_.size() - 1;
    for (std::size_t i = homeOf(owner);; i = (i + 1) & mask) {
        OwnerSlot& s = owners_[i];
        if (s.count == 0) return nullptr;
        if (s.owner == owner) return &s;
    }
}

const RoutineScheduler::OwnerSlot* RoutineScheduler::findOwner(const void* owner) const {
    return const_cast<RoutineScheduler*>(this)->findOwner(owner);
}

[[gnu::always_inline]] inline void RoutineScheduler::link(std::size_t index) {
    Entry& e = entries_[index];
    OwnerSlot& s = addOwner(e.owner);
    const auto i = static_cast<uint32_t>(index);
    e.prevOfOwner = s.tail;
    e.nextOfOwner = kNoEntry;
    if (s.tail != kNoEntry)
        entries_[s.tail].nextOfOwner = i;
    else
        s.head = i;
    s.tail = i;
    ++s.count;
}

[[gnu::always_inline]] inline void RoutineScheduler::retire(std::size_t index) {
    Entry& e = entries_[index];
    OwnerSlot* s = findOwner(e.owner);
    assert(s && s->count > 0 && "a live routine missing from its owner's list");
    if (e.prevOfOwner != kNoEntry)
        entries_[e.prevOfOwner].nextOfOwner = e.nextOfOwner;
    else
        s->head = e.nextOfOwner;
    if (e.nextOfOwner != kNoEntry)
        entries_[e.nextOfOwner].prevOfOwner = e.prevOfOwner;
    else
        s->tail = e.prevOfOwner;
    e.prevOfOwner = e.nextOfOwner = kNoEntry;
    if (--s->count == 0) removeOwner(static_cast<std::size_t>(s - owners_.data()));
    --live_;
}

RoutineScheduler::~RoutineScheduler() {
    assert(busy_ == 0 && "RoutineScheduler destroyed from inside one of its routines? Defer it to the end "
                         "of the frame");
    destroying_ = true;
    ++busy_; // a frame's locals may call stop(): keep the indices still
    // Destroy in start order; a frame's locals may call stop() on entries still here, which is harmless.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].root) continue;
        if (!entries_[i].root.promise().stopped_) retire(i);
        std::exchange(entries_[i].root, {}).destroy();
    }
}

void RoutineScheduler::setErrorSink(ErrorSink sink) {
    sink_ = std::move(sink);
}

RoutineHandle RoutineScheduler::start(Routine r, const void* owner, std::string_view name) {
    assert(r.valid() && "start() given an empty Routine: was it moved or started already?");
    if (!r.valid() || destroying_) return {}; // r's destructor frees the frame
    detail::RoutineCoro coro = std::exchange(r.coro_, {});
    detail::RoutinePromise& p = coro.promise();
    p.scheduler_ = this;
    p.leaf_ = coro;
    p.wait_.kind = detail::WaitKind::Continue;
    const uint64_t id = nextId_++;
    assert(entries_.size() < kNoEntry);
    entries_.push_back(Entry{id, owner, ShortName(name), coro});
    link(entries_.size() - 1);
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
    detail::RoutinePromise& p = e.root.promise();
    if (!p.stopped_) retire(index); // ended by itself (or by an exception)
    detail::RoutineCoro root = std::exchange(e.root, {});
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
    std::string name = failed ? std::string(e.name.view()) : std::string();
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
    p.stopped_ = true;
    retire(index);
    // A running chain is destroyed by run() once it suspends.
    if (!p.running_) end(index);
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
    const OwnerSlot* slot = findOwner(owner);
    if (!slot) return;
    ++busy_;
    // Picked first: a stopped frame's destructors may change the list. Routines they start are new ones
    // and stay; those they stop are skipped by stopAt. Nested calls push above our range and pop it again.
    const std::size_t base = stopping_.size();
    for (uint32_t i = slot->head; i != kNoEntry; i = entries_[i].nextOfOwner) {
        if (entries_[i].name == name) stopping_.push_back(i);
    }
    const std::size_t top = stopping_.size();
    for (std::size_t k = base; k < top; ++k)
        stopAt(stopping_[k]);
    stopping_.resize(base);
    --busy_;
    compactIfIdle();
}

void RoutineScheduler::stopOwner(const void* owner) {
    if (!findOwner(owner)) return;
    ++busy_;
    // Each stop takes the head off the list, and the list is in start order: routines started meanwhile
    // (by a destroyed frame's locals) sit at n or later and are new ones, left running.
    const std::size_t n = entries_.size();
    for (const OwnerSlot* slot = findOwner(owner); slot && slot->head < n; slot = findOwner(owner))
        stopAt(slot->head);
    --busy_;
    compactIfIdle();
}

bool RoutineScheduler::isRunning(RoutineHandle h) const {
    const Entry* e = find(h.id);
    return e && e->root && !e->root.promise().stopped_;
}

std::size_t RoutineScheduler::count(const void* owner) const {
    const OwnerSlot* slot = findOwner(owner);
    return slot ? slot->count : 0;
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
    // Kept entries keep their order, so each owner's list stays in start order; its links are renumbered
    // as the entries move: a moved entry's predecessor has moved already, its successor not yet.
    std::size_t w = 0;
    for (std::size_t r = 0; r < entries_.size(); ++r) {
        if (!entries_[r].root) continue;
        if (w != r) {
            entries_[w] = std::move(entries_[r]);
            Entry& e = entries_[w];
            // With nothing running, every entry still holding a frame is live, hence linked.
            assert(!e.root.promise().stopped_);
            const auto to = static_cast<uint32_t>(w);
            const uint32_t prev = e.prevOfOwner, next = e.nextOfOwner;
            OwnerSlot* slot = (prev == kNoEntry || next == kNoEntry) ? findOwner(e.owner) : nullptr;
            if (prev != kNoEntry)
                entries_[prev].nextOfOwner = to;
            else
                slot->head = to;
            if (next != kNoEntry)
                entries_[next].prevOfOwner = to;
            else
                slot->tail = to;
        }
        ++w;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(w), entries_.end());
    dead_ = 0;
}

void RoutineScheduler::growOwners() {
    std::vector<OwnerSlot> old(owners_.empty() ? 16 : owners_.size() * 2);
    old.swap(owners_);
    const std::size_t mask = owners_.size() - 1;
    for (const OwnerSlot& s : old) {
        if (s.count == 0) continue;
        std::size_t i = homeOf(s.owner);
        while (owners_[i].count != 0)
            i = (i + 1) & mask;
        owners_[i] = s;
    }
}

RoutineScheduler::OwnerSlot& RoutineScheduler::addOwner(const void* owner) {
    if (OwnerSlot* s = findOwner(owner)) return *s;
    if ((ownerCount_ + 1) * 2 > owners_.size()) growOwners();
    const std::size_t mask = owners_.size() - 1;
    std::size_t i = homeOf(owner);
    while (owners_[i].count != 0)
        i = (i + 1) & mask;
    ++ownerCount_;
    owners_[i] = OwnerSlot{owner, 0, kNoEntry, kNoEntry};
    return owners_[i];
}

void RoutineScheduler::removeOwner(std::size_t hole) {
    // Backward-shift deletion: pull later slots of the probe run into the hole, so no tombstones pile up.
    const std::size_t mask = owners_.size() - 1;
    for (std::size_t j = (hole + 1) & mask; owners_[j].count != 0; j = (j + 1) & mask) {
        const std::size_t home = homeOf(owners_[j].owner);
        // j may fill the hole unless its home lies cyclically in (hole, j].
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        owners_[hole] = owners_[j];
        hole = j;
    }
    owners_[hole] = OwnerSlot{};
    --ownerCount_;
}



} // namespace engine
