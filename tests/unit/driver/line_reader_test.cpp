// Splitting the request stream into lines, whatever the chunks it arrives in.
#include <gtest/gtest.h>

#include "apps/driver/line_reader.h"

namespace {

struct Collected {
    std::vector<std::string> lines;
    std::vector<std::size_t> overlong;
};

Collected split(const std::vector<std::string>& chunks, std::size_t max) {
    Collected c;
    driver::LineReader reader(
        max, [&](std::string_view l) { c.lines.emplace_back(l); },
        [&](std::size_t n) { c.overlong.push_back(n); });
    for (const auto& chunk : chunks)
        reader.feed(chunk);
    reader.finish();
    return c;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsLinesAcrossChunks) {
    struct Case {
        std::vector<std::string> chunks;
        Lines lines;
    };
    const std::vector<Case> cases = {
        {{"a\nb\n"}, {"a", "b"}},
        {{"a", "b\n", "c"}, {"ab", "c"}},     // the last line needs no newline
        {{"a\r\n", "b\r", "\n"}, {"a", "b"}}, // CRLF, even split between chunks
        {{"\n\n"}, {"", ""}},                 // blank lines are the caller's to skip
        {{""}, {}},
        {{std::string("x\0y\n", 4)}, {std::string("x\0y", 3)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.chunks));
        Collected got = split(c.chunks, 64);
        EXPECT_EQ(got.lines, c.lines);
        EXPECT_TRUE(got.overlong.empty());
    }
}

TEST(LineReader, DropsLinesOverTheLimitAndGoesOn) {
    // At the limit, one over, and one streaming in pieces.
    Collected got = split({"abcd\n", "abcde\n", "ab", "cd", "ef", "gh\nok\n"}, 4);
    EXPECT_EQ(got.lines, (Lines{"abcd", "ok"}));
    EXPECT_EQ(got.overlong, (std::vector<std::size_t>{5, 8}));

    got = split({"abcdefgh"}, 4);
    EXPECT_EQ(got.overlong, std::vector<std::size_t>{8}) << "at the end of the stream too";
}

} // namespace
