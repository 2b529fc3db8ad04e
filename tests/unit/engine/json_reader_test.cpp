/*
 * Checks the JSON reader by feeding it short texts and comparing the parsed value, or the line and
 * message of the error, with what is expected. Most tests walk a table of cases, and parseExact
 * adds a buffer of exact size so that reading too far can be detected. Accepted texts are written
 * back in compact form or read through the Value accessors. The error tests match part of the
 * message or the full formatted text, so rewording a message in the reader means changing the
 * tables here as well. The last test covers reading a file into memory, without parsing it.
 */
#include "platform/engine/json.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace engine::json {
namespace {

// Parses from a heap block of exactly text.size() bytes, so a read past the end shows up under ASan.
ParseResult parseExact(std::string_view text, std::string_view file = "<text>") {
    auto block = std::make_unique<char[]>(text.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty()) std::memcpy(block.get(), text.data(), text.size());
    // The block is freed on return while callers go on to read the result, so parsed values must
    // not point into the text.
    return parse(std::string_view(block.get(), text.size()), file);
}

struct Accepted {
    const char* text;
    const char* compact; // what write() gives back
};

TEST(JsonReader, AcceptsDocumentsWithCommentsAndWhitespace) {
    const Accepted cases[] = {
        {R"({"a":1,"b":[true,false,null],"c":"x"})", R"({"a":1,"b":[true,false,null],"c":"x"})"},
        {"// leading\n{ /* inside */ \"a\" /* before colon */ : 1 // trailing\n }", R"({"a":1})"},
        {"/* multi\nline\n*/ [1, /**/ 2 /***/]", "[1,2]"},
        {"\t\r\n 42 \r\n", "42"},
        {"\"only a string\"", "\"only a string\""},
        {"\xEF\xBB\xBF{\"bom\":true}", R"({"bom":true})"},
        {"[[], {}, [[]], {\"e\":{}}]", R"([[],{},[[]],{"e":{}}])"},
        {"{\"z\":1,\"a\":2,\"m\":3}", R"({"z":1,"a":2,"m":3})"}, // file order, not sorted
        {"null // no newline at the end", "null"},
    };
    for (const Accepted& c : cases) {
        const ParseResult r = parseExact(c.text);
        ASSERT_TRUE(r) << c.text << " -> " << r.error.format();
        // Writing the value back checks structure, member order and contents in one comparison,
        // and shows that comments, whitespace and the byte order mark leave no trace.
        EXPECT_EQ(write(*r.value), c.compact) << c.text;
    }
}

// Lines count from 1. The message is matched in part, so a case pins down the reason for the error
// but not its full wording.
struct Rejected {
    const char* text;
    int line;
    const char* message; // substring of the message
};

TEST(JsonReader, RejectsMalformedInputWithLineAndReason) {
    const Rejected cases[] = {
        {"", 1, "empty document"},
        {"  // nothing but a comment\n", 2, "empty document"},
        {"[1, 2,]", 1, "trailing comma before ']'"},
        {"{\n\"a\": 1,\n}", 2, "trailing comma before '}'"},
        {"[01]", 1, "leading zeros"},
        {"-012", 1, "leading zeros"},
        {"1.", 1, "after '.'"},
        {".5", 1, "unexpected character '.'"},
        {"+1", 1, "unexpected character '+'"},
        {"-", 1, "invalid number"},
        {"1e", 1, "exponent"},
        {"1e+", 1, "exponent"},
        {"NaN", 1, "unexpected character 'N'"},
        {"Infinity", 1, "unexpected character 'I'"},
        {"-Infinity", 1, "invalid number"},
        {"0x10", 1, "after the value"},
        {"1e309", 1, "out of range"},
        {"-1e400", 1, "out of range"},
        {"\"\\q\"", 1, "invalid escape '\\q'"},
        {"\"\\u12\"", 1, "\\u escape"},
        {"\"\\u12G4\"", 1, "\\u escape"},
        {"\"\\uD800\"", 1, "unpaired surrogate"},
        {"\"\\uD800\\u0041\"", 1, "unpaired surrogate"},
        {"\"\\uD800\\uD800\"", 1, "unpaired surrogate"},
        {"\"\\uDC00\\uD800\"", 1, "unpaired surrogate"},
        {"\"\\uD800x\"", 1, "unpaired surrogate"},
        {"\"tab\there\"", 1, "control character"},
        {"[\n\"open\n\"]", 2, "line break inside a string"},
        {"\"\xC0\xAF\"", 1, "invalid UTF-8"},         // overlong '/'
        {"\"\xED\xA0\x80\"", 1, "invalid UTF-8"},     // encoded surrogate
        {"\"\xF4\x90\x80\x80\"", 1, "invalid UTF-8"}, // above U+10FFFF
        {"\"\xE2\x82\"", 1, "invalid UTF-8"},         // cut short
        {"\"\x80\"", 1, "invalid UTF-8"},             // stray continuation byte
        {"{\"x\": 1, \"x\": 2}", 1, "duplicate key 'x'"},
        {"{a: 1}", 1, "expected a string key"},
        {"{'a': 1}", 1, "expected a string key"},
        {"{\"a\" 1}", 1, "expected ':' after key 'a'"},
        {"[1 2]", 1, "expected ',' or ']'"},
        {"{\"a\":1 \"b\":2}", 1, "expected ',' or '}'"},
        {"1 2", 1, "after the value"},
        {"{}}", 1, "after the value"},
        {"[,1]", 1, "expected a value"},
        {"[1,,2]", 1, "expected a value"},
        {"tru", 1, "unexpected character 't'"},
        {"nul", 1, "unexpected character 'n'"},
        {"/ 1", 1, "unexpected character '/'"},
        {"\x01", 1, "byte 0x01"},
    };
    for (const Rejected& c : cases) {
        const ParseResult r = parseExact(c.text);
        EXPECT_FALSE(r) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text << " -> " << r.error.message;
        EXPECT_NE(r.error.message.find(c.message), std::string::npos)
            << c.text << " -> got: " << r.error.message << ", wanted: " << c.message;
    }
}

TEST(JsonReader, TruncatedInputNamesWhereTheOpenContainerStarted) {
    const Rejected cases[] = {
        {"{\n\"a\":", 2, "expected a value"},
        {"[1,\n", 2, "expected a value"},
        {"{\n\n\"a\": [1,\n2", 4, "array opened on line 3 is not closed"},
        {"{\"a\": 1\n\n", 3, "object opened on line 1 is not closed"},
        {"{", 1, "object opened on line 1 is not closed"},
        {"[", 1, "expected a value"},
        {"\n\"abc", 2, "unterminated string"},
        {"\"abc\\", 1, "unterminated string"},
        {"\n  /* never\nclosed", 2, "unterminated /* comment"},
        {"[1] /* after", 1, "unterminated /* comment"},
    };
    for (const Rejected& c : cases) {
        const ParseResult r = parseExact(c.text);
        EXPECT_FALSE(r) << c.text;
        EXPECT_EQ(r.error.line, c.line) << c.text << " -> " << r.error.message;
        EXPECT_NE(r.error.message.find(c.message), std::string::npos) << c.text << " -> " << r.error.message;
    }
}

TEST(JsonReader, EveryPrefixOfADocumentFailsCleanlyOrParses) {
    // Under ASan this also shows that no prefix makes the reader look past its buffer.
    const std::string doc = "{ \"name\": \"Gate\\u00e9\\uD83D\\uDE00\", /* c */ \"pos\": [1.5e3, -0, 12],\n"
                            "  \"deep\": {\"a\": [true, false, null]} // end\n}";
    // The whole text has to parse first, or the failures of its prefixes would prove nothing.
    ASSERT_TRUE(parseExact(doc));
    // The last byte is the brace that closes the root object, so each shorter prefix is incomplete
    // and must fail. The cuts also fall inside escapes, a surrogate pair, numbers, literals and
    // both kinds of comment.
    for (std::size_t n = 0; n < doc.size(); ++n) {
        const ParseResult r = parseExact(std::string_view(doc).substr(0, n));
        EXPECT_FALSE(r) << "prefix of " << n << " bytes parsed";
        EXPECT_FALSE(r.error.message.empty());
    }
}

TEST(JsonReader, SyntaxErrorDeepInAFileReportsItsLine) {
    // 40 lines of nested, commented content with a missing comma on line 37.
    std::string doc = "{\n  \"objects\": [\n";
    // Number of the next line to be written. Two lines are already there, and 17 rounds of two
    // lines bring it from 3 to 37.
    int line = 3;
    for (int i = 0; i < 17; ++i, line += 2) {
        doc += "    { \"name\": \"Crate" + std::to_string(i) + "\", // a crate\n";
        doc += "      \"pos\": [" + std::to_string(i) + ", 0, 1] },\n";
    }
    ASSERT_EQ(line, 37);
    doc += "    { \"name\": \"Last\" \"pos\": [0, 0, 0] }\n"; // line 37: no comma after "Last"
    doc += "  ]\n}\n";
    const ParseResult r = parse(doc, "content/scenes/level1.json");
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.line, 37);
    // The column is that of the quote opening "pos": four spaces, then the brace in column 5,
    // "name" from 7, "Last" from 15 to 20, and a space in 21. The formatted text gives the line
    // but leaves the column out.
    EXPECT_EQ(r.error.column, 22);
    EXPECT_EQ(r.error.format(), "content/scenes/level1.json:37: expected ',' or '}' after an object member, "
                                "found character '\"'");
}

TEST(JsonReader, ValuesAndKeysRememberWhereTheyStart) {
    const char* doc = "{\n"
                      "  \"a\": 1,\n"
                      "  /* two\n"
                      "     lines */ \"b\":\n"
                      "    [true,\n"
                      "     \"x\"]\n"
                      "}";
    const ParseResult r = parse(doc);
    ASSERT_TRUE(r) << r.error.format();
    const Value& root = *r.value;
    EXPECT_EQ(root.line(), 1);
    EXPECT_EQ(root.column(), 1);
    EXPECT_EQ(root.keyLine("a"), 2);
    EXPECT_EQ(root.find("a")->line(), 2);
    // The position is that of the value, not of its key: the key starts in column 3 and the 1
    // stands in column 8.
    EXPECT_EQ(root.find("a")->column(), 8);
    EXPECT_EQ(root.keyLine("b"), 4);
    const Value& b = *root.find("b");
    EXPECT_EQ(b.line(), 5);
    EXPECT_EQ(b.column(), 5);
    EXPECT_EQ(b.items()[1].line(), 6);
    EXPECT_EQ(b.items()[1].column(), 6);
    // Lines start at 1, so 0 can stand for a key that is not there.
    EXPECT_EQ(root.keyLine("missing"), 0);
}

TEST(JsonReader, DuplicateKeyFoundInLargeObjectsToo) {
    // Past a handful of members the check switches from a scan to a set; both must see the repeat.
    for (int members : {3, 15, 16, 17, 40}) {
        std::string doc = "{\n";
        for (int i = 0; i < members; ++i)
            doc += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",\n";
        // Repeats the second member, which exists in each of the tested sizes, so the key being
        // looked for lies near the start even in the largest object.
        doc += "\"k1\": 0\n}";
        const ParseResult r = parse(doc, "dup.json");
        ASSERT_FALSE(r) << members;
        EXPECT_EQ(r.error.format(), "dup.json:" + std::to_string(members + 2) + ": duplicate key 'k1'");
    }
}

TEST(JsonReader, NestingLimitIsExact) {
    // Puts a single 0 inside the given number of containers: depth 2 gives [[0]] or {"a":{"a":0}}.
    // The 0 itself does not count as a level.
    auto nested = [](int depth, bool objects) {
        std::string s;
        for (int i = 0; i < depth; ++i)
            s += objects ? "{\"a\":" : "[";
        s += "0";
        for (int i = 0; i < depth; ++i)
            s += objects ? "}" : "]";
        return s;
    };
    for (bool objects : {false, true}) {
        EXPECT_TRUE(parse(nested(kMaxDepth - 1, objects)));
        EXPECT_TRUE(parse(nested(kMaxDepth, objects)));
        const ParseResult over = parse(nested(kMaxDepth + 1, objects));
        ASSERT_FALSE(over);
        // The text names 256 outright, so a change of kMaxDepth has to be followed here.
        EXPECT_NE(over.error.message.find("nesting deeper than 256"), std::string::npos);
    }
    // A hostile file of nothing but brackets stops at the limit instead of exhausting the stack.
    EXPECT_FALSE(parse(std::string(1'000'000, '[')));
}

// The expected integer and real readings of one text. The flag for negative zero is needed because
// -0.0 == 0.0 is true, so comparing values cannot tell the two apart.
struct NumberCase {
    const char* text;
    bool integer;
    int64_t asInt;
    double asDouble;
    bool negativeZero;
};

TEST(JsonReader, NumbersKeepIntegersExactAndRealsNearest) {
    // A number counts as an integer if it is written without fraction or exponent and fits in 64
    // bits, so 1E2 is a real although it equals 100. Reading a real as an integer cuts towards
    // zero, 1.9 to 1 and -1.9 to -1, and holds at INT64_MAX when the value is too large.
    const NumberCase cases[] = {
        {"0", true, 0, 0.0, false},
        {"-0", true, 0, -0.0, true},
        {"-0.0", false, 0, -0.0, true},
        {"17", true, 17, 17.0, false},
        {"-17", true, -17, -17.0, false},
        {"9007199254740993", true, 9007199254740993LL, 9007199254740992.0, false}, // 2^53 + 1 stays exact
        {"9223372036854775807", true, INT64_MAX, 9223372036854775807.0, false},
        {"-9223372036854775808", true, INT64_MIN, -9223372036854775808.0, false},
        {"9223372036854775808", false, INT64_MAX, 9223372036854775808.0, false}, // beyond int64: a double
        {"123456789012345678901234567890", false, INT64_MAX, 1.2345678901234568e29, false},
        {"2.5E+3", false, 2500, 2500.0, false},
        {"1.9", false, 1, 1.9, false},
        {"-1.9", false, -1, -1.9, false},
        {"0.1", false, 0, 0.1, false},
        {"1e308", false, INT64_MAX, 1e308, false},
        {"1.7976931348623157e308", false, INT64_MAX, 1.7976931348623157e308, false},
        {"4.9e-324", false, 0, 4.9e-324, false},
        {"1e-400", false, 0, 0.0, false}, // below the smallest double: zero, not an error
        {"-1e-400", false, 0, -0.0, true},
        {"0.0000000000000000000000000000000000000000000001e-300", false, 0, 0.0, false},
        {"1E2", false, 100, 100.0, false},
        {"1e-2", false, 0, 0.01, false},
    };
    for (const NumberCase& c : cases) {
        const ParseResult r = parse(c.text);
        ASSERT_TRUE(r) << c.text << ": " << r.error.format();
        const Value& v = *r.value;
        EXPECT_TRUE(v.isNumber()) << c.text;
        EXPECT_EQ(v.isInteger(), c.integer) << c.text;
        EXPECT_EQ(v.asInt(), c.asInt) << c.text;
        // Exact comparison on purpose: the reader has to give the double nearest to the text, not
        // just a close one.
        EXPECT_EQ(v.asDouble(), c.asDouble) << c.text;
        // The sign bit is expected for ordinary negative numbers and for the zeros flagged in the
        // table.
        EXPECT_EQ(std::signbit(v.asDouble()), c.negativeZero || c.asDouble < 0) << c.text;
    }
}

TEST(JsonReader, StringEscapesDecodeToUtf8) {
    // The raw literal leaves the escapes for the reader to decode. The surrogate pair D83D DE00
    // joins into the code point 1F600, four bytes in UTF-8, and the é written directly must pass
    // through unchanged.
    const ParseResult r = parse(R"("\"\\\/\b\f\n\r\t|\u0041\u00e9\u20AC\uD83D\uDE00|é")");
    ASSERT_TRUE(r) << r.error.format();
    EXPECT_EQ(r.value->asString(), "\"\\/\b\f\n\r\t|A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80|\xC3\xA9");
    const ParseResult nul = parse(R"("a\u0000b")");
    ASSERT_TRUE(nul);
    // The length is given because a string built from the bare literal would stop at the zero
    // byte.
    EXPECT_EQ(nul.value->asString(), std::string("a\0b", 3));
}

TEST(JsonReader, WrongKindAccessorsGiveNeutralValues) {
    const ParseResult r = parse(R"({"s": "text", "n": 2, "a": [1]})");
    ASSERT_TRUE(r);
    const Value& s = *r.value->find("s");
    // Asking for the wrong kind gives zero, false, an empty result or null, so a caller that must
    // tell a real 0 from a wrong kind has to check the kind first.
    EXPECT_EQ(s.asInt(), 0);
    EXPECT_FALSE(s.asBool());
    EXPECT_TRUE(s.items().empty());
    EXPECT_EQ(s.find("x"), nullptr);
    EXPECT_EQ(r.value->find("n")->asString(), "");
    EXPECT_TRUE(r.value->find("a")->members().empty());
    EXPECT_EQ(r.value->find("a")->size(), 1u);
}

TEST(JsonReader, ReadFileReturnsBytesOrNothing) {
    // The process id keeps test runs that go on at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("sp_json_read_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "doc.json";
    {
        std::ofstream out(file, std::ios::binary);
        // Seven bytes with a zero before the closing brace: a reader that treated the contents as
        // a C string would lose the end. The text is not valid JSON, which does not matter since
        // nothing parses it.
        out << std::string("{\"a\":\0}", 7);
    }
    const auto text = readFile(file);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string("{\"a\":\0}", 7));
    EXPECT_FALSE(readFile(dir / "missing.json"));
    // A directory exists and yet has no bytes to give, so it must come back as nothing, just like
    // the missing file.
    EXPECT_FALSE(readFile(dir));
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace engine::json
