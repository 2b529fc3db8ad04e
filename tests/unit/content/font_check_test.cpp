// Fonts are outside input for the client's renderer: a file that only starts like a font, a cut-off
// one or one whose table directory points past its end is refused with the reason, not drawn from.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/content/content.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void put32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
}

// The directory entry of a table ("glyf", "cmap", ...): its offset field's position, or npos.
std::size_t tableOffsetField(const std::string& font, const char* tag) {
    const std::size_t tables = (static_cast<unsigned char>(font[4]) << 8) | static_cast<unsigned char>(font[5]);
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + 16 * i;
        if (font.compare(entry, 4, tag) == 0) return entry + 8;
    }
    return std::string::npos;
}

TEST(FontCheck, DamagedFontsAreRefusedWithTheReasonAndGoodOnesPass) {
    const std::string good = readAll(fs::path(SP_CONTENT_ROOT) / "fonts" / "DejaVuSans.ttf");
    ASSERT_GT(good.size(), 100000u);
    std::mt19937 rng(7);
    std::string garbage("\0\1\0\0", 4);
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>(rng());
    std::string glyfPastTheEnd = good;
    put32(glyfPastTheEnd, tableOffsetField(good, "glyf"), 0xFFFFFF00u);
    struct Case {
        const char* name;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"good", good, true},
        {"magic then zeros", std::string("\0\1\0\0", 4) + std::string(8, '\0'), false},
        {"magic then garbage", garbage, false},
        {"cut to a tenth", good.substr(0, good.size() / 10), false},
        {"cut in half", good.substr(0, good.size() / 2), false},
        {"glyf past the end", glyfPastTheEnd, false},
        {"empty", "", false},
    };
    const fs::path dir = fs::temp_directory_path() / ("sp-fonts-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const Case& c : cases) {
        const fs::path file = dir / "font.ttf";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        std::string why;
        EXPECT_EQ(content::checkFont(file, why), c.accepted) << c.name << ": " << why;
        EXPECT_EQ(why.empty(), c.accepted) << c.name;
    }
    std::string why;
    EXPECT_FALSE(content::checkFont(dir / "missing.ttf", why));
    EXPECT_NE(why.find("cannot read"), std::string::npos) << why;
    fs::remove_all(dir);
}

} // namespace
