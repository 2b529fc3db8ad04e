// A name held inline (a routine's, a call scheduled by name): keeping one in play allocates nothing. A
// name longer than fits (none of ours) spills to the heap.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine {

class ShortName {
public:
    static constexpr std::size_t kInline = 39;

    ShortName() = default;
    explicit ShortName(std::string_view s) {
        if (s.size() <= kInline) {
            if (!s.empty()) std::memcpy(text_, s.data(), s.size()); // an empty view may hold no pointer
            size_ = static_cast<uint8_t>(s.size());
        } else {
            spill_.assign(s);
            size_ = kSpilled;
        }
    }
    std::string_view view() const {
        return size_ == kSpilled ? std::string_view(spill_) : std::string_view(text_, size_);
    }
    operator std::string_view() const { return view(); }
    bool operator==(std::string_view s) const { return view() == s; }

private:
    static constexpr uint8_t kSpilled = 0xff;
    char text_[kInline];
    uint8_t size_ = 0;
    std::string spill_;
};

} // namespace engine
