/*
 * Feeds argument lists to the option parser and checks what comes back. One test reads a long
 * valid line and then an empty one, which shows the defaults; the other walks a table of bad
 * lines, each of which must give no options and an error naming the cause. Both go through one
 * small helper, so a case can be written as a braced list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/game/options.h"

namespace game {
namespace {

// The views point at string literals, which outlive the call. An empty result means refusal, with
// the reason in error.
std::optional<Options> parse(std::vector<std::string_view> args, std::string& error) {
    return parseOptions(args, error);
}

TEST(ClientOptions, SharedAndClientFlagsAreRead) {
    std::string error;
    auto o = parse({"--scene", "Gameplay", "--level", "3", "--screenshot", "out.png", "--frames", "300", "--driver-port",
                    "4711", "--driver-token", "abc-DEF_123.x", "--screenshot-dir", "shots", "--width", "1920", "--height", "1080", "--fps-cap", "0", "--fresh", "--seed", "9", "--dt", "0.02",
                    "--autoplay", "--quality", "low"},
                   error);
    // Everything below dereferences the result, so a refused line has to end the test here.
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(*o->scene, "Gameplay");
    EXPECT_EQ(*o->level, 3);
    EXPECT_EQ(o->screenshot->string(), "out.png");
    EXPECT_EQ(*o->frames, 300);
    EXPECT_EQ(*o->driverPort, 4711);
    EXPECT_EQ(*o->driverToken, "abc-DEF_123.x");
    EXPECT_EQ(o->screenshotDir->string(), "shots");
    EXPECT_EQ(o->width, 1920);
    EXPECT_EQ(o->fpsCap, 0);
    EXPECT_TRUE(o->fresh);
    EXPECT_EQ(*o->seed, 9u);
    EXPECT_DOUBLE_EQ(*o->fixedDt, 0.02);
    EXPECT_TRUE(o->autoplay);
    EXPECT_TRUE(o->lowQuality);
    // With no arguments at all, parsing still succeeds and each field checked below holds its
    // default.
    auto d = parse({}, error);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->width, 1280) << "landscape phone aspect by default";
    EXPECT_EQ(d->height, 720);
    EXPECT_GT(d->fpsCap, 0) << "capped by default";
    EXPECT_FALSE(d->fixedDt) << "measured frame time by default";
    EXPECT_FALSE(d->autoplay);
    EXPECT_FALSE(d->lowQuality) << "the full look by default";
}

TEST(ClientOptions, BadLinesAreRefusedWithTheReason) {
    // A bad line and the text its error message must contain.
    struct Case {
        std::vector<std::string_view> args;
        const char* mentions;
    };
    // Some lines are wrong in themselves: 65536 is one past the highest port, and 80x has trailing
    // characters. Others lack a partner flag, and then the message must name the missing one: a
    // screenshot without a frame count has to mention --frames.
    const Case cases[] = {
        {{"--screenshot", "a.png"}, "--frames"},
        {{"--level", "2"}, "--scene"},
        {{"--driver-port", "0"}, "--driver-port"},
        {{"--driver-port", "65536"}, "--driver-port"},
        {{"--driver-port", "80x"}, "--driver-port"},
        {{"--driver-port", "9", "--driver-token", "short"}, "--driver-token"},
        {{"--driver-port", "9", "--driver-token", "has\"quote\"s"}, "--driver-token"},
        {{"--driver-token", "long-enough-token"}, "--driver-port"},
        {{"--screenshot-dir", "shots"}, "--driver-port"},
        {{"--frames", "0"}, "--frames"},
        {{"--fps-cap", "-1"}, "--fps-cap"},
        {{"--fps-cap", "nan"}, "--fps-cap"},
        {{"--dt", "0"}, "--dt"},
        {{"--dt", "0.5"}, "--dt"},
        {{"--dt", "inf"}, "--dt"},
        {{"--width", "10"}, "--width"},
        {{"--scene"}, "needs a value"},
        {{"--content", ""}, "--content"},
        {{"--bogus"}, "--bogus"},
        {{"--quality", "medium"}, "--quality"},
    };
    for (const Case& c : cases) {
        // A new string for each case, so a message left by an earlier one cannot satisfy the
        // search.
        std::string error;
        EXPECT_FALSE(parse(c.args, error)) << c.mentions;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
}

} // namespace
} // namespace game
