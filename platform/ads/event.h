#pragma once
// A multicast event: any number of handlers, added and removed by id, safe to change while raising.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace ads {

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = uint64_t;

    Id add(Handler handler) { // returns the id that removes it
        entries_.push_back({nextId_, std::move(handler)});
        return nextId_++;
    }
    bool remove(Id id) { // false if no such handler
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].id != id || !entries_[i].handler) continue;
            if (raising_ > 0) {
                entries_[i].handler = nullptr; // erased once the raise is over
            } else {
                entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return true;
        }
        return false;
    }
    bool contains(Id id) const { // the handler is attached
        for (const Entry& e : entries_) {
            if (e.id == id && e.handler) return true;
        }
        return false;
    }
    std::size_t size() const { // attached handlers
        std::size_t n = 0;
        for (const Entry& e : entries_)
            n += e.handler ? 1 : 0;
        return n;
    }
    void clear() {
        if (raising_ > 0) {
            for (Entry& e : entries_)
                e.handler = nullptr;
        } else {
            entries_.clear();
        }
    }
    // Calls the handlers attached when it starts, in the order they were added; one removed meanwhile is
    // skipped.
    void raise(Args... args) {
        const std::size_t n = entries_.size();
        Raising guard(*this); // a throwing handler still ends the raise
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries_[i].handler) continue;
            Handler h = entries_[i].handler; // a handler may add others and move the vector
            h(args...);
        }
    }

private:
    struct Raising {
        explicit Raising(Event& e) : event(e) { ++event.raising_; }
        ~Raising() {
            if (--event.raising_ == 0)
                std::erase_if(event.entries_, [](const Entry& x) { return !x.handler; });
        }
        Event& event;
    };
    struct Entry {
        Id id;
        Handler handler;
    };
    std::vector<Entry> entries_;
    Id nextId_ = 1;
    int raising_ = 0;
};

} // namespace ads
