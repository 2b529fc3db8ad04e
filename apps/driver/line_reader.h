// Splits a byte stream (a pipe, a socket) into request lines, "\n" or "\r\n" terminated. A line longer
// than the limit is dropped as it streams by and reported once, so one bad client cannot make the
// reader hold gigabytes.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace driver {

class LineReader {
public:
    using LineFn = std::function<void(std::string_view line)>;
    using OverlongFn = std::function<void(std::size_t bytes)>;

    LineReader(std::size_t maxBytes, LineFn onLine, OverlongFn onOverlong)
        : max_(maxBytes), onLine_(std::move(onLine)), onOverlong_(std::move(onOverlong)) {}

    void feed(std::string_view bytes); // calls onLine for every line completed by these bytes
    void finish();                     // end of stream: a last line without its newline still counts

private:
    void complete();

    std::size_t max_;
    LineFn onLine_;
    OverlongFn onOverlong_;
    std::string line_;
    std::size_t dropped_ = 0; // bytes of the current line when it is over the limit
};

} // namespace driver
