// Picture decoding from bytes: formats, the size check before decoding, and damaged data.

#include "platform/web/image.h"

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Write callback for stb: context is the vector whose address pngOf or jpegOf passes in. An
// encoder may deliver one image in several pieces, so each call appends and must not overwrite
// what came before.
void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

// One colour throughout, so lossy JPEG compression barely shifts it and the tests can compare
// against known values. Four bytes go in for each pixel: solid(5, 3, ...) returns 60 bytes.
std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> px;
    for (int i = 0; i < w * h; ++i)
        px.insert(px.end(), {r, g, b, 255});
    return px;
}

std::vector<std::uint8_t> pngOf(int w, int h) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> px = solid(w, h, 200, 100, 50);
    // The last argument is the length of a row in bytes, not in pixels: 5 pixels wide means 20.
    stbi_write_png_to_func(append, &out, w, h, 4, px.data(), w * 4);
    return out;
}

std::vector<std::uint8_t> jpegOf(int w, int h) {
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> px = solid(w, h, 200, 100, 50);
    // JPEG has no alpha channel, so the fourth component is dropped here. The 95 is the quality,
    // high enough to keep colours close to the source.
    stbi_write_jpg_to_func(append, &out, w, h, 4, px.data(), 95);
    return out;
}

TEST(WebImage, PngAndJpegDecodeToRgba) {
    for (const auto& bytes : {pngOf(5, 3), jpegOf(5, 3)}) {
        web::Picture p;
        std::string error;
        ASSERT_TRUE(web::decodeImage(bytes, p, error)) << error;
        EXPECT_EQ(p.width, 5);
        EXPECT_EQ(p.height, 3);
        ASSERT_EQ(p.rgba.size(), 5u * 3u * 4u);
        // The margin of 3 is for JPEG, which is lossy; PNG returns the colour exactly.
        EXPECT_NEAR(p.rgba[0], 200, 3);
        EXPECT_NEAR(p.rgba[1], 100, 3);
        EXPECT_NEAR(p.rgba[2], 50, 3);
        // For the JPEG this value can't come from the file, so the decoder has to fill in opaque
        // alpha itself.
        EXPECT_EQ(p.rgba[3], 255);
    }
}

struct SizeCase {
    int w, h;
    bool accepted;
};

TEST(WebImage, SidesAboveTheLimitAreRefusedBeforeDecoding) {
    const int limit = 64;
    // Each side is tested on its own and the limit itself is allowed. 64x64 passes with 4096
    // pixels while 65x1 is refused with only 65, so the area doesn't decide.
    const SizeCase cases[] = {{63, 1, true}, {64, 64, true}, {65, 1, false}, {1, 65, false}};
    for (const SizeCase& c : cases) {
        for (const auto& bytes : {pngOf(c.w, c.h), jpegOf(c.w, c.h)}) {
            web::Picture p;
            std::string error;
            EXPECT_EQ(web::decodeImage(bytes, p, error, limit), c.accepted)
                << c.w << "x" << c.h << " " << error;
            if (!c.accepted) {
                EXPECT_EQ(error, "image too large: " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                                     " (limit 64)");
                // A width of 1 is what a new Picture has, so a refusal must not store the size it
                // read.
                EXPECT_EQ(p.width, 1);
            }
        }
    }
}

TEST(WebImage, DamagedOrForeignBytesLeaveThePictureAlone) {
    std::vector<std::uint8_t> truncated = pngOf(8, 8);
    // Half the file still begins with the PNG signature, so it is recognised as PNG and fails
    // later, in decoding. That is why it expects a different error from the GIF and the empty
    // input.
    truncated.resize(truncated.size() / 2);
    std::vector<std::uint8_t> badJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'};
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    const std::vector<std::uint8_t> empty;
    struct Case {
        const std::vector<std::uint8_t>* bytes;
        const char* error;
    } cases[] = {{&truncated, "corrupt image"},
                 {&badJpeg, "corrupt image"},
                 {&gif, "not a PNG or JPEG image"},
                 {&empty, "not a PNG or JPEG image"}};
    for (const Case& c : cases) {
        web::Picture p;
        std::string error;
        EXPECT_FALSE(web::decodeImage(*c.bytes, p, error));
        // rfind with position 0 can match only at the start, which makes this a prefix test; the
        // decoder may add detail after the expected words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(p.width, 1);
        EXPECT_EQ(p.height, 1);
        EXPECT_EQ(p.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
    }
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    // Stream buffer iterators don't skip whitespace, unlike istream_iterator, so the bytes arrive
    // unchanged.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Leaves freed heap memory full of one byte, so a decoder that reads memory it never wrote sees a
// different picture (or index) after each fill.
void dirtyTheHeap(std::uint8_t fill) {
    // All blocks are held until the last one is filled. Freeing inside the loop could let malloc
    // hand out the same memory again and leave less of the heap marked.
    std::vector<void*> blocks;
    for (std::size_t size : {std::size_t(1) << 12, std::size_t(1) << 15, std::size_t(1) << 16}) {
        void* p = std::malloc(size);
        std::memset(p, fill, size);
        blocks.push_back(p);
    }
    for (void* p : blocks)
        std::free(p);
}

// Files that once crashed or fooled a decoder (scans naming Huffman tables the file never defined,
// ...): each must be refused or decoded to the very same picture whatever the heap held before.
TEST(WebImage, KnownCrashInputsDecodeTheSameWayEveryTime) {
    std::size_t files = 0;
    // The iterator throws if the folder can't be opened, so a wrong path fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(SP_IMAGE_CRASHES)) {
        const std::vector<std::uint8_t> bytes = readAll(entry.path());
        ++files;
        bool firstOk = false;
        web::Picture first;
        for (int fill : {0x00, 0xBE, 0xFF, 0x5A}) {
            dirtyTheHeap(static_cast<std::uint8_t>(fill));
            web::Picture p;
            std::string error;
            const bool ok = web::decodeImage(bytes, p, error);
            // The first fill sets the reference and the other three are compared with it. Refused
            // files are compared as well, through the picture they leave behind.
            if (fill == 0x00) {
                firstOk = ok;
                first = p;
                continue;
            }
            EXPECT_EQ(ok, firstOk) << entry.path().filename() << " " << error;
            EXPECT_EQ(p.width, first.width) << entry.path().filename();
            EXPECT_EQ(p.rgba, first.rgba) << entry.path().filename() << " after heap fill " << fill;
        }
    }
    // With an empty folder the loop would check nothing and pass, so a minimum number of files is
    // required.
    EXPECT_GE(files, 2u);
}

} // namespace
