/*
 * Pins down the text the JSON writer produces and how Value trees are built and compared. One test
 * sends a sample tree through write, parse and write again; the others compare output with literal
 * text or set two values against each other. The tests share no state: each builds its own values
 * and can run alone.
 */
#include "platform/engine/json.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace engine::json {
namespace {

Value sample() {
    Value root;
    root.set("name", Value::string("Gate \"A\"\\ \x01\x1f\n\t\xC3\xA9\xF0\x9F\x98\x80"));
    root.set("count", Value::integer(3));
    root.set("big", Value::integer(std::numeric_limits<int64_t>::max()));
    root.set("small", Value::integer(std::numeric_limits<int64_t>::min()));
    root.set("tenth", Value::number(0.1));
    root.set("huge", Value::number(1e308));
    root.set("tiny", Value::number(5e-324));
    root.set("third", Value::number(1.0 / 3.0));
    root.set("negZero", Value::number(-0.0));
    root.set("on", Value::boolean(true));
    root.set("none", Value::null());
    // set returns the stored member, so the pushes below fill the array inside root. It is the
    // last key added, so no later set can disturb the reference.
    Value& list = root.set("list", Value::array({}));
    list.push(Value::integer(1));
    list.push(Value::array({}));
    list.push(Value::object({}));
    list.push(Value::object({{"k", Value::string("v")}}));
    return root;
}

TEST(JsonWriter, WriteThenParseGivesAnEqualValue) {
    const Value original = sample();
    for (bool pretty : {false, true}) {
        const std::string text = write(original, pretty);
        const ParseResult r = parse(text);
        ASSERT_TRUE(r) << r.error.format() << "\n" << text;
        EXPECT_EQ(*r.value, original) << text;
        EXPECT_EQ(write(*r.value, pretty), text); // and writing again is stable
        // Equality treats -0 and 0.0 as the same, so a lost sign would pass the comparison above;
        // signbit catches it.
        EXPECT_TRUE(std::signbit(r.value->find("negZero")->asDouble()));
    }
}

struct Written {
    Value value;
    const char* text;
};

TEST(JsonWriter, NumbersAndStringsUseTheirShortestExactForm) {
    // -9007199254740993 is one past 2^53 in size, which a double cannot hold, so it shows integers
    // are not written by way of double. NaN and infinity have no JSON form and become null. The
    // string that starts with a zero byte needs its length, 4, or it would end at once.
    const Written cases[] = {
        {Value::integer(3), "3"},
        {Value::number(3.0), "3"},
        {Value::number(2.5), "2.5"},
        {Value::number(0.1), "0.1"},
        {Value::number(-0.0), "-0"},
        {Value::number(1e308), "1e+308"},
        {Value::number(1e21), "1e+21"},
        {Value::integer(-9007199254740993LL), "-9007199254740993"},
        {Value::number(std::nan("")), "null"},
        {Value::number(std::numeric_limits<double>::infinity()), "null"},
        {Value::string("a\"b\\c/"), R"("a\"b\\c/")"},
        {Value::string("\b\f\n\r\t"), R"("\b\f\n\r\t")"},
        {Value::string(std::string("\x00\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\x7f\""},
        {Value::string("\xE2\x82\xAC"), "\"\xE2\x82\xAC\""}, // UTF-8 passes through
    };
    for (const Written& c : cases)
        EXPECT_EQ(write(c.value), c.text);
}

TEST(JsonWriter, PrettyOutputIndentsByTwo) {
    Value root;
    root.set("a", Value::array({Value::integer(1), Value::object({})}));
    root.set("b", Value::object({{"c", Value::null()}}));
    EXPECT_EQ(write(root, true), "{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": {\n    \"c\": null\n  }\n}");
}

TEST(JsonWriter, BuildersReplaceKeysAndConvertKinds) {
    // The repeated x keeps its first place but takes its last value, so the result is x 3, then y
    // 2.
    Value obj = Value::object({{"x", Value::integer(1)}, {"y", Value::integer(2)}, {"x", Value::integer(3)}});
    EXPECT_EQ(write(obj), R"({"x":3,"y":2})");
    obj.set("y", Value::string("two"));
    obj.set("z", Value::boolean(false));
    EXPECT_EQ(write(obj), R"({"x":3,"y":"two","z":false})");
    EXPECT_EQ(obj.keyLine("z"), 0); // built in code: no position

    Value list;                                           // null becomes an array on push
    // push returns the new element, not the list. The second push therefore lands on the integer
    // 1, which gives way to an array holding 2.
    list.push(Value::integer(1)).push(Value::integer(2)); // the pushed element itself becomes an array
    EXPECT_EQ(write(list), "[[2]]");
    Value scalar = Value::integer(5);
    scalar.set("k", Value::null());
    EXPECT_EQ(write(scalar), R"({"k":null})");
}

TEST(JsonWriter, EqualityComparesContentNotLayout) {
    const ParseResult a = parse("{\"x\": [1, 2.5], \"y\": {\"z\": -0}}");
    const ParseResult b = parse("{\"y\": {\"z\": 0.0},\n\n \"x\": [1.0, 25e-1]}");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(*a.value, *b.value);

    // Integers compare exactly: a double cannot stand in for an integer it only approximates.
    EXPECT_FALSE(Value::integer(9007199254740993LL) == Value::number(9007199254740992.0));
    EXPECT_TRUE(Value::integer(9007199254740992LL) == Value::number(9007199254740992.0));
    // The largest int64 is 2^63 - 1, and turning it into a double rounds it up to 2^63. Comparing
    // both sides as doubles would wrongly call them equal.
    EXPECT_FALSE(Value::integer(std::numeric_limits<int64_t>::max()) == Value::number(9223372036854775808.0));
    EXPECT_FALSE(Value::number(std::nan("")) == Value::number(std::nan("")));
    EXPECT_FALSE(Value::integer(1) == Value::boolean(true));
    EXPECT_FALSE(Value::array({Value::integer(1)}) == Value::array({Value::integer(1), Value::null()}));
    EXPECT_FALSE(Value::object({{"a", Value::null()}}) == Value::object({{"b", Value::null()}}));
}

} // namespace
} // namespace engine::json
