// Sprite recipes: what the reader rejects (and at which line), and what the drawing covers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/content/sprites.h"
#include "platform/engine/assets.h"
#include "platform/ui/graphic.h"

namespace {

namespace fs = std::filesystem;

// Feeds sprite recipes written as JSON string literals to the reader and checks the errors it
// gives or the pixels it draws. parse() reads text as if it came from "s.json", with a temporary
// folder as the place where png files are looked up; draw() goes on to render the single sprite it
// expects. Tests that need files put them in that folder with write(). The recipe, UI size and
// asset tables are shared by the whole process, so they are emptied around each test, and the
// folder is removed at the end.
class SpritesTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        // The error_code overload reports a failed removal here instead of throwing, so a leftover
        // folder cannot fail a test. dir_ stays empty when a test had no use for the folder.
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // loadDirectory fills all three, as the library test at the end shows, so clearing one alone
    // would let a "dot" from one test reach the next.
    static void reset() {
        content::spriteDefs().clear();
        ui::sprites().clear();
        engine::assets().clear();
    }
    std::vector<content::SpriteDef> parse(const std::string& text) {
        // Tests call parse several times and count the errors after each call, so the list has to
        // hold those of the latest text alone.
        errors_.clear();
        return content::parseSprites(text, "s.json", dir(), errors_);
    }
    // One sprite, drawn.
    web::Picture draw(const std::string& text) {
        auto defs = parse(text);
        // Compared with an empty list instead of testing empty(), so that a failure prints the
        // messages themselves.
        EXPECT_EQ(errors_, std::vector<std::string>{});
        EXPECT_EQ(defs.size(), 1u);
        // The ASSERT macros return without a value and cannot be used in a function that returns a
        // picture. The checks above therefore let execution go on, and an empty result has to be
        // handled before defs[0].
        return defs.empty() ? web::Picture{} : content::renderSprite(defs[0]);
    }
    // Created on first use and then kept, so write() and parse() within a test agree on the
    // folder. It has to be called from a running test, because current_test_info() is null outside
    // one; the test's name in the path keeps tests apart.
    const fs::path& dir() {
        if (dir_.empty()) {
            dir_ = fs::temp_directory_path() /
                   ("sp_sprites_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::create_directories(dir_);
        }
        return dir_;
    }
    void write(const std::string& name, const std::string& bytes) {
        // Binary mode keeps png bytes unchanged. The stream is a temporary that closes at the end
        // of the statement, so the file is complete when write returns.
        std::ofstream(dir() / name, std::ios::binary) << bytes;
    }
    std::vector<std::string> errors_;
    fs::path dir_;
};

// Rows are stored one after another from the top, four bytes a pixel with alpha last. In a picture
// 6 wide, pixel (1, 1) has its alpha at (1 * 6 + 1) * 4 + 3 = 31. There is no bounds check: x and
// y must lie inside the picture.
int alphaAt(const web::Picture& p, int x, int y) {
    return p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4 + 3];
}

struct BadSprite {
    const char* what;
    const char* text;
    const char* expected; // "s.json:LINE: start of the message"
};

TEST_F(SpritesTest, BadRecipesAreRejectedAtTheOffendingLine) {
    const BadSprite cases[] = {
        {"not an object", "{\n\"a\": 3 }", "s.json:2: sprite 'a' must be an object"},
        {"unknown sprite key", "{ \"a\": { \"size\": [4, 4], \"color\": \"#FFFFFF\",\n \"colour\": 1 } }",
         "s.json:2: unknown sprite key 'colour'"},
        {"no recipe", "{ \"a\":\n { \"size\": [4, 4] } }", "s.json:2: sprite 'a' needs \"shapes\""},
        {"no size", "{ \"a\":\n { \"color\": \"#FFFFFF\" } }", "s.json:2: sprite 'a' needs a \"size\""},
        {"zero width", "{ \"a\": { \"color\": \"#FFFFFF\",\n \"size\": [0, 4] } }", "s.json:2: size is"},
        {"one past the side limit", "{ \"a\": { \"color\": \"#FFFFFF\",\n \"size\": [2049, 4] } }",
         "s.json:2: size is"},
        {"fractional size", "{ \"a\": { \"color\": \"#FFFFFF\",\n \"size\": [4.5, 4] } }",
         "s.json:2: size is"},
        {"short colour", "{ \"a\": { \"size\": [4, 4],\n \"color\": \"#FFF\" } }", "s.json:2: bad colour"},
        {"colour channel above 1", "{ \"a\": { \"size\": [4, 4],\n \"color\": [1, 0, 2] } }",
         "s.json:2: bad colour"},
        {"not hex", "{ \"a\": { \"size\": [4, 4],\n \"color\": \"#GG0000\" } }", "s.json:2: bad colour"},
        {"png and shapes", "{ \"a\": { \"shapes\": [],\n \"png\": \"a.png\" } }",
         "s.json:2: sprite 'a' is either a png"},
        {"border wider than the sprite",
         "{ \"a\": { \"size\": [8, 8], \"color\": \"#FFFFFF\",\n \"border\": [4, 0, 5, 0] } }",
         "s.json:2: border is wider"},
        {"negative border", "{ \"a\": { \"size\": [8, 8], \"color\": \"#FFFFFF\",\n \"border\": -1 } }",
         "s.json:2: border is"},
        {"shape without a kind",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [\n { \"color\": \"#FFFFFF\" } ] } }",
         "s.json:2: a shape needs one of"},
        {"shape with two kinds",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [ { \"rect\": [0, 0, 1, 1],\n \"circle\": [1, 1, 1] } ] } "
         "}",
         "s.json:2: a shape has one of"},
        {"rect with three numbers",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [ {\n \"rect\": [0, 0, 1] } ] } }", "s.json:2: rect is"},
        {"polygon of two corners",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [ {\n \"polygon\": [[0, 0], [1, 1]] } ] } }",
         "s.json:2: polygon is a list of 3"},
        {"star of two tips",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [\n { \"star\": [4, 4, 4], \"tips\": 2 } ] } }",
         "s.json:2: a star has 3 to 64"},
        {"coordinate too far out",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [ {\n \"circle\": [1e9, 0, 1] } ] } }",
         "s.json:2: circle is"},
        {"key of another kind",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [ { \"rect\": [0, 0, 1, 1],\n \"width\": 2 } ] } }",
         "s.json:2: 'width' does not apply to a rect"},
        {"unknown shape key",
         "{ \"a\": { \"size\": [8, 8], \"shapes\": [ { \"circle\": [1, 1, 1],\n \"fill\": 1 } ] } }",
         "s.json:2: unknown shape key 'fill'"},
        {"png that is not one", "{ \"a\":\n { \"png\": \"text.png\" } }", "s.json:2: '"},
        {"png that is missing", "{ \"a\":\n { \"png\": \"gone.png\" } }", "s.json:2: cannot read '"},
        {"not an object of sprites", "[ 1 ]", "s.json:1: a sprites file is an object"},
    };
    // Gives the "png that is not one" case a file that exists but holds no image. gone.png is
    // deliberately not written, so that the two failures get different messages.
    write("text.png", "hello");
    for (const BadSprite& c : cases) {
        SCOPED_TRACE(c.what);
        const auto defs = parse(c.text);
        EXPECT_TRUE(defs.empty());
        // Exactly one error: a fault must not set off further messages. It also guards errors_[0]
        // below.
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_EQ(errors_[0].rfind(c.expected, 0), 0u) << errors_[0];
    }
}

TEST_F(SpritesTest, LimitsAreInclusive) {
    std::string shapes;
    // Builds a list of exactly kMaxShapes shapes, with a comma before each but the first, as JSON
    // allows no trailing one.
    for (int i = 0; i < content::kMaxShapes; ++i)
        shapes += std::string(i ? "," : "") + "{ \"rect\": [0, 0, 1, 1] }";
    // Both limits at once: 2048 is the longest side accepted, as 2049 is refused in the table
    // above, and the shape count is at its maximum. The second text below adds one shape and must
    // fail.
    EXPECT_EQ(parse("{ \"a\": { \"size\": [2048, 1], \"shapes\": [" + shapes + "] } }").size(), 1u);
    EXPECT_TRUE(errors_.empty());
    EXPECT_TRUE(
        parse("{ \"a\": { \"size\": [2, 1], \"shapes\": [" + shapes + ", { \"rect\": [0, 0, 1, 1] }] } }")
            .empty());
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(SpritesTest, OneBadSpriteLeavesTheOthers) {
    const auto defs = parse("{ \"a\": { \"size\": [4, 4], \"color\": \"#FFFFFF\" },\n"
                            "  \"b\": { \"size\": [4, 4], \"color\": \"red\" },\n"
                            "  \"c\": { \"size\": [2, 2], \"color\": \"#000000\" } }");
    // "b" fails because a colour name is not accepted. The survivors keep their order in the file,
    // so "c" moves up to index 1.
    ASSERT_EQ(defs.size(), 2u);
    EXPECT_EQ(defs[0].name, "a");
    EXPECT_EQ(defs[1].name, "c");
    EXPECT_EQ(errors_.size(), 1u);
}

TEST_F(SpritesTest, RectCoversExactlyItsPixels) {
    // Edges on pixel boundaries: full pixels inside, nothing outside, no bleed at the edge.
    const auto p = draw("{ \"a\": { \"size\": [6, 4], \"shapes\": [ { \"rect\": [1, 1, 3, 2], \"color\": "
                        "\"#FF0000\" } ] } }");
    ASSERT_EQ(p.width, 6);
    ASSERT_EQ(p.height, 4);
    // The rect is x, y, width, height: [1, 1, 3, 2] ends before x = 1 + 3 = 4 and y = 1 + 2 = 3,
    // which leaves columns 1 to 3 and rows 1 to 2.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(alphaAt(p, x, y), (x >= 1 && x <= 3 && y >= 1 && y <= 2) ? 255 : 0) << x << "," << y;
    // Pixel (1, 1) starts at byte (1 * 6 + 1) * 4 = 28. Red is at 28 and blue at 30, so swapped
    // channels would show here.
    EXPECT_EQ(p.rgba[(1 * 6 + 1) * 4 + 0], 255);
    EXPECT_EQ(p.rgba[(1 * 6 + 1) * 4 + 2], 0);
}

TEST_F(SpritesTest, RoundedCornersAreCutAndEdgesKept) {
    const auto p = draw(
        "{ \"a\": { \"size\": [32, 32], \"shapes\": [ { \"rect\": [0, 0, 32, 32], \"radius\": 10 } ] } }");
    // The arc of this corner is centred on (10, 10). Even the nearest point of pixel (0, 0), its
    // corner (1, 1), is 9 * 1.414 = 12.7 away, beyond the radius of 10, so nothing of it is
    // covered. Column 16 lies between 10 and 22, where the edge is straight, and stays full.
    EXPECT_EQ(alphaAt(p, 0, 0), 0);
    EXPECT_EQ(alphaAt(p, 31, 31), 0);
    EXPECT_EQ(alphaAt(p, 16, 0), 255);
    EXPECT_EQ(alphaAt(p, 0, 16), 255);
    EXPECT_EQ(alphaAt(p, 16, 16), 255);
}

TEST_F(SpritesTest, CircleRingStarAndLineCoverWhatTheyDraw) {
    const auto circle =
        draw("{ \"a\": { \"size\": [32, 32], \"shapes\": [ { \"circle\": [16, 16, 16] } ] } }");
    // A circle is centre x, centre y, radius. Pixel (4, 4) straddles the rim of 16: its inner
    // corner (5, 5) is 15.6 from the centre and its outer corner (4, 4) is 17.0, hence an alpha
    // between the two extremes.
    EXPECT_EQ(alphaAt(circle, 16, 16), 255);
    EXPECT_EQ(alphaAt(circle, 0, 0), 0);
    EXPECT_GT(alphaAt(circle, 4, 4), 0); // a pixel on the rim is partly covered
    EXPECT_LT(alphaAt(circle, 4, 4), 255);

    const auto ring =
        draw("{ \"a\": { \"size\": [32, 32], \"shapes\": [ { \"circle\": [16, 16, 16], \"ring\": 4 } ] } }");
    // The ring leaves the middle open. Pixel (16, 1) is about 14 to 15 from the centre, well
    // within the band under the rim at 16.
    EXPECT_EQ(alphaAt(ring, 16, 16), 0);
    EXPECT_EQ(alphaAt(ring, 16, 1), 255);

    const auto star =
        draw("{ \"a\": { \"size\": [64, 64], \"shapes\": [ { \"star\": [32, 32, 30], \"inner\": 0.4 } ] } }");
    // Rows count downwards, so the upper tip is at y = 32 - 30 = 2 and pixel (32, 4) lies just
    // below it.
    EXPECT_EQ(alphaAt(star, 32, 32), 255);
    EXPECT_GT(alphaAt(star, 32, 4), 128); // the top tip points up
    EXPECT_EQ(alphaAt(star, 8, 8), 0);    // between two tips

    const auto line = draw(
        "{ \"a\": { \"size\": [32, 32], \"shapes\": [ { \"line\": [4, 16, 28, 16], \"width\": 4 } ] } }");
    // A width of 4 around y = 16 covers 14 to 18, so row 15 is full and row 10 empty. The cap adds
    // half the width beyond x = 28 and ends at 30: column 29 is partly covered, column 31 not at
    // all.
    EXPECT_EQ(alphaAt(line, 16, 15), 255);
    EXPECT_EQ(alphaAt(line, 16, 10), 0);
    EXPECT_GT(alphaAt(line, 29, 16), 0); // the round cap reaches past the end point
    EXPECT_EQ(alphaAt(line, 31, 16), 0);
}

TEST_F(SpritesTest, PolygonFillsEvenOdd) {
    // A square with a square hole drawn as one outline going in and back out.
    const auto p = draw("{ \"a\": { \"size\": [30, 30], \"shapes\": [ { \"polygon\": "
                        "[[0, 0], [30, 0], [30, 30], [0, 30], [0, 0], [10, 10], [10, 20], [20, 20], [20, "
                        "10], [10, 10]] } ] } }");
    // Pixel (4, 4) lies on the link between the two squares. The outline runs along it once
    // inwards and once when it closes, so the two crossings cancel and leave no seam. From (15,
    // 15) a ray to the right crosses x = 20 and x = 30, an even count, so it is outside.
    EXPECT_EQ(alphaAt(p, 4, 4), 255);
    EXPECT_EQ(alphaAt(p, 15, 15), 0);
}

TEST_F(SpritesTest, LaterShapesBlendOverEarlierOnes) {
    const auto p =
        draw("{ \"a\": { \"size\": [1, 1], \"shapes\": [ { \"rect\": [0, 0, 1, 1], \"color\": \"#0000FF\" },"
             " { \"rect\": [0, 0, 1, 1], \"color\": \"#FF000080\" } ] } }");
    // Alpha 80 in hex is 128 of 255, about 0.502. Red becomes 255 * 0.502 = 128 and blue keeps 255
    // * 0.498 = 127; the tolerance of 1 leaves room for rounding. The result stays opaque because
    // the blue below it was.
    EXPECT_NEAR(p.rgba[0], 128, 1);
    EXPECT_EQ(p.rgba[1], 0);
    EXPECT_NEAR(p.rgba[2], 127, 1);
    EXPECT_EQ(p.rgba[3], 255);
    // Over nothing, a half-transparent fill keeps its own colour and alpha.
    const auto alone = draw("{ \"a\": { \"size\": [1, 1], \"color\": \"#FF000080\" } }");
    // Colour is stored unmultiplied: red stays 255 and the transparency is in the alpha byte
    // alone. Premultiplied storage would give 128 here.
    EXPECT_EQ(alone.rgba[0], 255);
    EXPECT_EQ(alone.rgba[3], 128);
}

TEST_F(SpritesTest, ShapesOutsideThePictureAreClipped) {
    const auto p = draw("{ \"a\": { \"size\": [4, 4], \"shapes\": [ { \"circle\": [-10, -10, 30] },"
                        " { \"rect\": [-10, 2, 100, 100] } ] } }");
    // Both shapes begin at negative coordinates and the rect also runs far past the right and
    // bottom edges. The picture has 4 * 4 * 4 = 64 bytes, so drawing has to be limited to it,
    // while the part inside is still filled.
    EXPECT_EQ(alphaAt(p, 0, 0), 255);
    EXPECT_EQ(alphaAt(p, 3, 3), 255);
}

// The png test below expects this picture to be 2 wide and 3 high, so the bytes and that test's
// numbers have to change together.
const unsigned char kRedPng2x3[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x03, 0x08, 0x06, 0x00, 0x00, 0x00, 0xb9,
    0xea, 0xde, 0x81, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0xf0, 0x1f, 0x84, 0x19, 0x30, 0x18, 0x00, 0xa1, 0x79, 0x0b, 0xf5, 0x4d, 0xc4,
    0x9a, 0x07, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST_F(SpritesTest, PngSpriteTakesItsSizeAndPixelsFromTheFile) {
    // The length is passed explicitly because the data contains zero bytes, at which a plain C
    // string would end.
    write("red.png", std::string(reinterpret_cast<const char*>(kRedPng2x3), sizeof kRedPng2x3));
    // No "size" is given, so the border has to be checked against the file's own: 1 + 1 just fits
    // the width of 2.
    const auto p = draw("{ \"red\": { \"png\": \"red.png\", \"border\": [1, 1, 1, 1] } }");
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.height, 3);
    EXPECT_EQ(p.rgba[0], 255);
    EXPECT_EQ(p.rgba[3], 255);

    // A "size" beside a png is allowed to be there but must agree with it. Swapping the two
    // numbers shows that width and height are compared separately and not by area.
    EXPECT_TRUE(parse("{ \"red\": { \"png\": \"red.png\",\n \"size\": [3, 2] } }").empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_EQ(errors_[0], "s.json:2: size says 3x2 but the png is 2x3");
}

TEST_F(SpritesTest, LibraryGivesTheUiItsSizesAndRejectsANameDefinedTwice) {
    write("a.json", "{ \"dot\": { \"size\": [8, 4], \"color\": \"#FFFFFF\" } }");
    // "dot" is defined again with another size, followed by a new "bar", so the file holds one
    // entry to refuse and one to keep.
    write("b.json", "{\n \"dot\": { \"size\": [2, 2], \"color\": \"#000000\" },\n \"bar\": { \"size\": [16, "
                    "2], \"color\": \"#000000\" } }");
    std::vector<std::string> errors;
    // Two sprites count as loaded: "dot" from a.json and "bar" from b.json. The outcome depends on
    // a.json being read first.
    EXPECT_EQ(content::spriteDefs().loadDirectory(dir(), errors), 2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], (dir() / "b.json").string() + ":2: sprite 'dot' is already defined at " +
                             (dir() / "a.json").string() + ":1");
    const engine::Vec2* dot = ui::sprites().find("dot");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->x, 8); // the first definition stands
    EXPECT_EQ(dot->y, 4);
    // "bar" comes after the rejected entry and is still registered. loadAssets is not called here,
    // so loadDirectory alone makes sprite names resolvable.
    EXPECT_TRUE(engine::assets().exists("sprite", "bar"));
    EXPECT_FALSE(engine::assets().exists("sprite", "nope"));
}

} // namespace
