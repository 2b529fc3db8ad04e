// JSON reader and writer.
//   Value        accessors, builders and equality
//   Parser       a recursive-descent reader over a bounded buffer that records line/column per value
//   write        compact or indented output, shortest round-trip numbers
//   readFile     whole file into a string
#include "platform/engine/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <unordered_set>

namespace engine::json {

namespace {

// Accessors that return a reference hand out these when the value is of another kind, so the
// reference stays valid for the life of the program instead of pointing at a temporary.
const std::string kEmptyString;
const std::vector<Value> kEmptyItems;
const std::vector<Value::Member> kEmptyMembers;

// Two integers compare as int64, so -0 equals 0. Two doubles compare with ==, so NaN differs even
// from itself. A mixed pair is equal only when the double is a whole number within int64 range: 3
// equals 3.0 but not 3.5.
bool numbersEqual(bool aInt, int64_t ai, double ad, bool bInt, int64_t bi, double bd) {
    if (aInt && bInt) return ai == bi;
    if (!aInt && !bInt) return ad == bd;
    // Only the mixed case gets here, so exactly one side is the integer; which side it was no
    // longer matters.
    const int64_t i = aInt ? ai : bi;
    const double d = aInt ? bd : ad;
    // Exact comparison: converting i to double would make 2^53 + 1 equal to 2^53.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return false;
    // The range check above has to come first, because casting a double outside int64 is undefined
    // behaviour.
    return static_cast<int64_t>(d) == i;
}

} // namespace

// ---- Value -------------------------------------------------------------------------------------

std::string_view kindName(Kind kind) {
    switch (kind) {
    case Kind::Null:
        return "null";
    case Kind::Bool:
        return "bool";
    case Kind::Number:
        return "number";
    case Kind::String:
        return "string";
    case Kind::Array:
        return "array";
    case Kind::Object:
        return "object";
    }
    // Reached only for a number cast to Kind that matches no enumerator. The switch has no
    // default, so a compiler can warn when a new kind is left out.
    return "?";
}

bool Value::asBool() const {
    return kind_ == Kind::Bool && bool_;
}

// Needs no integer case, because integer() and the parser fill double_ for integers as well.
double Value::asDouble() const {
    return kind_ == Kind::Number ? double_ : 0.0;
}

// An integer comes back exactly. A double is cut towards zero (2.9 gives 2, -2.9 gives -2), and
// anything that does not fit is clamped, since the plain cast would be undefined there. NaN and
// other kinds give 0.
int64_t Value::asInt() const {
    if (kind_ != Kind::Number) return 0;
    if (integer_) return int_;
    if (std::isnan(double_)) return 0;
    if (double_ <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
    // 2^63 itself is the first double too large for int64, hence >=; INT64_MAX has no exact double
    // to compare with.
    if (double_ >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(double_);
}

const std::string& Value::asString() const {
    return kind_ == Kind::String ? string_ : kEmptyString;
}

const std::vector<Value>& Value::items() const {
    return kind_ == Kind::Array ? items_ : kEmptyItems;
}

const std::vector<Value::Member>& Value::members() const {
    return kind_ == Kind::Object ? members_ : kEmptyMembers;
}

std::size_t Value::size() const {
    if (kind_ == Kind::Array) return items_.size();
    if (kind_ == Kind::Object) return members_.size();
    return 0;
}

// A linear scan in member order. Null means either that the key is absent or that this is not an
// object. The pointer goes into members_, so adding a member can invalidate it.
const Value* Value::find(std::string_view key) const {
    if (kind_ != Kind::Object) return nullptr;
    for (const Member& m : members_)
        if (m.first == key) return &m.second;
    return nullptr;
}

// Shares the const lookup. Casting const away is legal because this overload only runs on a
// non-const Value.
Value* Value::find(std::string_view key) {
    return const_cast<Value*>(std::as_const(*this).find(key));
}

// keyLines_ runs parallel to members_, index for index, so whatever appends to one must append to
// the other. 0 stands for an absent key, a non-object, or a member added by set().
int Value::keyLine(std::string_view key) const {
    if (kind_ != Kind::Object) return 0;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (members_[i].first == key) return keyLines_[i];
    return 0;
}

Value Value::null() {
    return Value();
}

Value Value::boolean(bool b) {
    Value v;
    v.kind_ = Kind::Bool;
    v.bool_ = b;
    return v;
}

Value Value::number(double d) {
    Value v;
    v.kind_ = Kind::Number;
    v.double_ = d;
    return v;
}

// Keeps both forms: int_ is exact, while double_ is rounded above 2^53 and serves asDouble().
Value Value::integer(int64_t i) {
    Value v;
    v.kind_ = Kind::Number;
    v.integer_ = true;
    v.int_ = i;
    v.double_ = static_cast<double>(i);
    return v;
}

Value Value::string(std::string s) {
    Value v;
    v.kind_ = Kind::String;
    v.string_ = std::move(s);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::Array;
    v.items_ = std::move(items);
    return v;
}

// Goes through set() so that keys stay unique: for a repeated key the last value wins but keeps
// the first one's place. Each set() scans the members so far, so the cost grows with the square of
// the count.
Value Value::object(std::vector<Member> members) {
    Value v;
    v.kind_ = Kind::Object;
    for (Member& m : members)
        v.set(std::move(m.first), std::move(m.second));
    return v;
}

// A value of another kind is replaced by an empty array first, losing its content. The returned
// reference holds until the next push, which may move the items.
Value& Value::push(Value v) {
    if (kind_ != Kind::Array) *this = array({});
    items_.push_back(std::move(v));
    return items_.back();
}

// Replaces the value of an existing key in place, keeping its position and recorded key line;
// otherwise appends. A non-object loses its old content first. The returned reference holds until
// another member is added.
Value& Value::set(std::string key, Value v) {
    if (kind_ != Kind::Object) {
        *this = Value();
        kind_ = Kind::Object;
    }
    if (Value* existing = find(key)) {
        *existing = std::move(v);
        return *existing;
    }
    members_.emplace_back(std::move(key), std::move(v));
    keyLines_.push_back(0);
    return members_.back().second;
}

// Compares content only: the recorded line and column are ignored. Array order counts, member
// order does not, so {"a":1,"b":2} equals {"b":2,"a":1}.
bool Value::operator==(const Value& other) const {
    if (kind_ != other.kind_) return false;
    switch (kind_) {
    case Kind::Null:
        return true;
    case Kind::Bool:
        return bool_ == other.bool_;
    case Kind::Number:
        return numbersEqual(integer_, int_, double_, other.integer_, other.int_, other.double_);
    case Kind::String:
        return string_ == other.string_;
    case Kind::Array:
        return items_ == other.items_;
    case Kind::Object:
        // Keys are unique, so equal size plus every member found equal means the same object.
        if (members_.size() != other.members_.size()) return false;
        for (const Member& m : members_) {
            const Value* o = other.find(m.first);
            if (!o || !(m.second == *o)) return false;
        }
        return true;
    }
    return false;
}

// Gives "file:line: message". The column is left out here and can be read from the field.
std::string ParseError::format() const {
    return file + ":" + std::to_string(line) + ": " + message;
}

// ---- Parser ------------------------------------------------------------------------------------

class Parser {
public:
    // Keeps views, not copies, so text and file name must outlive the parser. The text need not
    // end in a zero byte, which is why reads are checked against end_.
    Parser(std::string_view text, std::string_view fileName)
        : p_(text.data()), end_(text.data() + text.size()), lineStart_(text.data()), file_(fileName) {}

    // Either result.value or the error is filled, never both: a tree that was half built when
    // parsing failed is dropped. Meant to be called once, since it consumes the position and moves
    // the error out.
    ParseResult run() {
        ParseResult result;
        // Editors on some systems put a byte-order mark in front; it carries no meaning here.
        if (end_ - p_ >= 3 && uc(p_[0]) == 0xEF && uc(p_[1]) == 0xBB && uc(p_[2]) == 0xBF) {
            p_ += 3;
            // Columns on the first line then count from the first byte after the mark.
            lineStart_ = p_;
        }
        Value root;
        // A false return has already stored its error, so there is nothing to do here but fall
        // through to the failed_ check. The root sits at depth 0, and its outermost container is
        // level 1.
        if (skipSpace()) {
            if (p_ == end_)
                fail("empty document", line_, column());
            else if (parseValue(root, 0) && skipSpace() && p_ != end_)
                fail("unexpected " + describe(p_) + " after the value", line_, column());
        }
        if (failed_) {
            result.error = std::move(error_);
            result.error.file = std::string(file_);
        } else {
            result.value = std::move(root);
        }
        return result;
    }

private:
    static unsigned uc(char c) { return static_cast<unsigned char>(c); }

    // 1-based and counted in bytes: a tab is one column, a two-byte UTF-8 character is two.
    int column() const { return static_cast<int>(p_ - lineStart_) + 1; }

    // Keeps the first error only, which is the one nearest the cause. Returning false lets callers
    // write "return fail(...)", and each level above just passes the false on.
    bool fail(std::string message, int line, int column) {
        if (!failed_) {
            failed_ = true;
            error_.line = line;
            error_.column = column;
            error_.message = std::move(message);
        }
        return false;
    }

    // A short, printable description of the character at q for error messages.
    std::string describe(const char* q) const {
        // Callers may pass the end position, so this test must come before the byte is read.
        if (q >= end_) return "end of input";
        const unsigned c = uc(*q);
        // Space is excluded on purpose and shows up as "byte 0x20", because a quoted blank is hard
        // to read in a message.
        if (c >= 0x21 && c < 0x7F) return std::string("character '") + static_cast<char>(c) + "'";
        char buf[16];
        std::snprintf(buf, sizeof buf, "byte 0x%02X", c);
        return buf;
    }

    // Makes a key fit for a one-line message: at most 60 bytes are shown, and control characters
    // such as a line break become '?'.
    static std::string quoteKey(std::string_view key) {
        std::string out = "'";
        for (std::size_t i = 0; i < key.size() && i < 60; ++i)
            out += uc(key[i]) < 0x20 ? '?' : key[i];
        if (key.size() > 60) out += "...";
        return out + "'";
    }

    // Takes the position just past the '\n', so column() gives 1 there. Every '\n' that is skipped
    // must come through here, or later errors name the wrong line.
    void newline(const char* afterNewline) {
        ++line_;
        lineStart_ = afterNewline;
    }

    // Skips whitespace and comments; false (with the error set) on an unterminated block comment.
    bool skipSpace() {
        while (p_ < end_) {
            const char c = *p_;
            if (c == ' ' || c == '\t' || c == '\r') {
                // '\r' is plain whitespace, so a CRLF ending counts as one line, through its '\n'.
                ++p_;
            } else if (c == '\n') {
                ++p_;
                newline(p_);
            } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '/') {
                // Stops in front of the '\n' and leaves it to the next turn of the outer loop,
                // which counts the line.
                p_ += 2;
                while (p_ < end_ && *p_ != '\n')
                    ++p_;
            } else if (c == '/' && end_ - p_ >= 2 && p_[1] == '*') {
                // The opening position is kept because an unterminated comment is noticed only at
                // the end of the text, far from its cause.
                const int startLine = line_, startColumn = column();
                p_ += 2;
                for (;;) {
                    if (p_ >= end_) return fail("unterminated /* comment", startLine, startColumn);
                    if (*p_ == '*' && end_ - p_ >= 2 && p_[1] == '/') {
                        p_ += 2;
                        break;
                    }
                    if (*p_ == '\n') newline(p_ + 1);
                    ++p_;
                }
            } else {
                // A '/' that starts no comment also ends up here and is reported by whoever
                // expected something else.
                break;
            }
        }
        return true;
    }

    // Looks at the word only, not at what follows: "nullx" passes here, and the caller then trips
    // over the 'x'. On a mismatch the error names the first character, so "tru" reports 't'.
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word)
            return fail("unexpected " + describe(p_), line_, column());
        p_ += word.size();
        return true;
    }

    // Expects p_ past any whitespace and out freshly made: the branches fill fields without
    // clearing old ones. On success p_ is just past the value, with trailing space left to the
    // caller.
    bool parseValue(Value& out, int depth) {
        if (p_ >= end_) return fail("unexpected end of input, expected a value", line_, column());
        // The position is taken before anything is consumed, so it marks the value's first
        // character.
        out.line_ = line_;
        out.column_ = column();
        switch (*p_) {
        case '{':
            return parseObject(out, depth + 1);
        case '[':
            return parseArray(out, depth + 1);
        case '"':
            out.kind_ = Kind::String;
            return parseString(out.string_);
        case 't':
            out.kind_ = Kind::Bool;
            out.bool_ = true;
            return literal("true");
        case 'f':
            out.kind_ = Kind::Bool;
            out.bool_ = false;
            return literal("false");
        case 'n':
            out.kind_ = Kind::Null;
            return literal("null");
        default:
            if (*p_ == '-' || (*p_ >= '0' && *p_ <= '9')) return parseNumber(out);
            // These are valid JSON characters in the wrong place, so the message says what was
            // expected: "[1,,2]" complains about the second comma.
            if (*p_ == ']' || *p_ == '}' || *p_ == ',' || *p_ == ':')
                return fail("unexpected " + describe(p_) + ", expected a value", line_, column());
            return fail("unexpected " + describe(p_), line_, column());
        }
    }

    // Parsing recurses once per level, so this limit bounds the stack used by deeply nested input.
    // Exactly kMaxDepth levels are accepted, and the check runs before the bracket is consumed so
    // the error points at it.
    bool checkDepth(int depth) {
        if (depth > kMaxDepth)
            return fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels", line_, column());
        return true;
    }

    bool parseArray(Value& out, int depth) {
        if (!checkDepth(depth)) return false;
        const int openLine = line_;
        out.kind_ = Kind::Array;
        ++p_; // '['
        if (!skipSpace()) return false;
        // The empty array needs its own test, as the loop below insists on a value each time
        // round.
        if (p_ < end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        for (;;) {
            // The element is parsed in place. The reference stays good during the recursion
            // because nested values grow only their own vectors, not this one.
            out.items_.emplace_back();
            if (!parseValue(out.items_.back(), depth) || !skipSpace()) return false;
            if (p_ >= end_)
                return fail("unexpected end of input: array opened on line " + std::to_string(openLine) +
                                " is not closed",
                            line_, column());
            if (*p_ == ']') {
                ++p_;
                return true;
            }
            if (*p_ != ',')
                return fail("expected ',' or ']' after an array element, found " + describe(p_), line_,
                            column());
            // Remembered so that a trailing comma is reported where the comma is, even if the
            // bracket follows lines later.
            const int commaLine = line_, commaColumn = column();
            ++p_;
            if (!skipSpace()) return false;
            if (p_ < end_ && *p_ == ']') return fail("trailing comma before ']'", commaLine, commaColumn);
        }
    }

    bool parseObject(Value& out, int depth) {
        if (!checkDepth(depth)) return false;
        const int openLine = line_;
        out.kind_ = Kind::Object;
        ++p_; // '{'
        if (!skipSpace()) return false;
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::unordered_set<std::string> seen; // only filled for large objects, where a scan would be slow
        for (;;) {
            if (p_ >= end_)
                return fail("unexpected end of input: object opened on line " + std::to_string(openLine) +
                                " is not closed",
                            line_, column());
            if (*p_ != '"') return fail("expected a string key, found " + describe(p_), line_, column());
            // A duplicate is only known once the key has been read, so its start is saved first.
            const int keyLine = line_, keyColumn = column();
            std::string key;
            if (!parseString(key)) return false;
            // Must run before the member is appended, or the key would match itself.
            if (isDuplicate(out, seen, key))
                return fail("duplicate key " + quoteKey(key), keyLine, keyColumn);
            if (!skipSpace()) return false;
            if (p_ >= end_ || *p_ != ':')
                return fail("expected ':' after key " + quoteKey(key) + ", found " + describe(p_), line_,
                            column());
            ++p_;
            if (!skipSpace()) return false;
            // Key and key line are added together, before the value is parsed, so the two vectors
            // keep equal length. The value is then filled in place.
            out.members_.emplace_back(std::move(key), Value());
            out.keyLines_.push_back(keyLine);
            if (!parseValue(out.members_.back().second, depth) || !skipSpace()) return false;
            if (p_ >= end_)
                return fail("unexpected end of input: object opened on line " + std::to_string(openLine) +
                                " is not closed",
                            line_, column());
            if (*p_ == '}') {
                ++p_;
                return true;
            }
            if (*p_ != ',')
                return fail("expected ',' or '}' after an object member, found " + describe(p_), line_,
                            column());
            const int commaLine = line_, commaColumn = column();
            ++p_;
            if (!skipSpace()) return false;
            if (p_ < end_ && *p_ == '}') return fail("trailing comma before '}'", commaLine, commaColumn);
        }
    }

    // With fewer than 16 members the keys are simply scanned. The 17th key finds 16 members and an
    // empty set, so the set is loaded with those 16; from then on each new key is inserted by the
    // test itself. This keeps the set in step only if it is called exactly once per key.
    static bool isDuplicate(const Value& object, std::unordered_set<std::string>& seen,
                            const std::string& key) {
        constexpr std::size_t kScanLimit = 16;
        const auto& members = object.members_;
        if (members.size() < kScanLimit) {
            for (const auto& m : members)
                if (m.first == key) return true;
            return false;
        }
        if (seen.empty())
            for (const auto& m : members)
                seen.insert(m.first);
        // insert() reports false when the key was already there, which is exactly a duplicate.
        return !seen.insert(key).second;
    }

    static int hexValue(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Reads four hex digits after "\u" at p_ (p_ on the 'u'); -1 if they are not there.
    int readHex4() {
        // Five bytes are needed: the 'u' and four digits. p_ moves only on success.
        if (end_ - p_ < 5) return -1;
        int v = 0;
        for (int i = 1; i <= 4; ++i) {
            const int h = hexValue(p_[i]);
            if (h < 0) return -1;
            // For "00e9" v runs 0, 0, 14, 233.
            v = v * 16 + h;
        }
        p_ += 5;
        return v;
    }

    // Picks the shortest encoding, one to four bytes. U+00E9 becomes C3 A9: 0xC0 | 3, then 0x80 |
    // 0x29. It does not check cp, so the caller must have ruled out surrogates; joined pairs
    // cannot exceed U+10FFFF.
    static void appendUtf8(std::string& out, uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    // Length of the well-formed UTF-8 sequence at q, 0 if it is malformed (overlong, surrogate, > U+10FFFF,
    // cut off).
    std::size_t utf8Length(const char* q) const {
        const unsigned c = uc(*q);
        std::size_t n;
        unsigned lo = 0x80, hi = 0xBF; // allowed range of the second byte
        // Lead bytes C0 and C1 could only start overlong forms, 80 to BF are continuation bytes,
        // and F5 upwards would pass U+10FFFF; all of them fall to the final else.
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            // The second byte decides the special cases: after E0 a value below A0 would be
            // overlong, after ED one above 9F would be a surrogate. F0 and F4 below are narrowed
            // likewise, for overlong forms and for the upper limit.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return 0;
        }
        // Must precede the reads of q[1] and beyond, since the text may stop in the middle of a
        // sequence.
        if (static_cast<std::size_t>(end_ - q) < n) return 0;
        if (uc(q[1]) < lo || uc(q[1]) > hi) return 0;
        for (std::size_t i = 2; i < n; ++i)
            if ((uc(q[i]) & 0xC0) != 0x80) return 0;
        return n;
    }

    // Expects p_ on the opening quote and appends to out, so out should be empty. Plain ASCII is
    // copied in whole runs; only quotes, escapes, control characters and non-ASCII bytes leave the
    // fast loop. On success p_ is past the closing quote.
    bool parseString(std::string& out) {
        const int startLine = line_, startColumn = column();
        ++p_; // opening quote
        for (;;) {
            const char* run = p_;
            while (p_ < end_ && *p_ != '"' && *p_ != '\\' && uc(*p_) >= 0x20 && uc(*p_) < 0x80)
                ++p_;
            out.append(run, static_cast<std::size_t>(p_ - run));
            if (p_ >= end_) return fail("unterminated string", startLine, startColumn);
            const char c = *p_;
            if (c == '"') {
                ++p_;
                return true;
            }
            // Reported at the opening quote and not at the break, since a forgotten closing quote
            // belongs to the string that began there. It also means strings never span lines, so
            // line_ needs no update in here.
            if (c == '\n')
                return fail("line break inside a string (missing closing '\"'?)", startLine, startColumn);
            if (uc(c) < 0x20) return fail("control character in a string (escape it)", line_, column());
            if (uc(c) >= 0x80) {
                const std::size_t n = utf8Length(p_);
                if (n == 0) return fail("invalid UTF-8 in a string", line_, column());
                out.append(p_, n);
                p_ += n;
                continue;
            }
            // Backslash.
            if (end_ - p_ < 2) return fail("unterminated string", startLine, startColumn);
            // Errors in an escape point at its backslash, although p_ has moved on by the time
            // they are found.
            const int escLine = line_, escColumn = column();
            ++p_;
            switch (*p_) {
            case '"':
                out += '"';
                ++p_;
                break;
            case '\\':
                out += '\\';
                ++p_;
                break;
            case '/':
                out += '/';
                ++p_;
                break;
            case 'b':
                out += '\b';
                ++p_;
                break;
            case 'f':
                out += '\f';
                ++p_;
                break;
            case 'n':
                out += '\n';
                ++p_;
                break;
            case 'r':
                out += '\r';
                ++p_;
                break;
            case 't':
                out += '\t';
                ++p_;
                break;
            case 'u': {
                const int first = readHex4();
                if (first < 0) return fail("invalid \\u escape (needs four hex digits)", escLine, escColumn);
                uint32_t cp = static_cast<uint32_t>(first);
                // A low surrogate is valid only as the second half, which is consumed below, so
                // meeting one first means its partner is absent.
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return fail("unpaired surrogate in \\u escape", escLine, escColumn);
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u')
                        return fail("unpaired surrogate in \\u escape", escLine, escColumn);
                    // readHex4 expects p_ on the 'u', not on the backslash.
                    ++p_; // onto the 'u'
                    const int second = readHex4();
                    // Also catches the -1 of a malformed second escape, which is below 0xDC00.
                    if (second < 0xDC00 || second > 0xDFFF)
                        return fail("unpaired surrogate in \\u escape", escLine, escColumn);
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<uint32_t>(second) - 0xDC00);
                }
                appendUtf8(out, cp);
                break;
            }
            default:
                if (uc(*p_) >= 0x21 && uc(*p_) < 0x7F)
                    return fail(std::string("invalid escape '\\") + *p_ + "'", escLine, escColumn);
                return fail("invalid escape (backslash before " + describe(p_) + ")", escLine, escColumn);
            }
        }
    }

    // Checks the JSON grammar by hand first and converts afterwards, as from_chars alone would
    // accept forms that JSON forbids, such as "01". The digit ranges noted on the way serve the
    // out-of-range decision at the end.
    bool parseNumber(Value& out) {
        const int startLine = line_, startColumn = column();
        const char* start = p_;
        auto isDigit = [this] { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; };
        auto bad = [&](const char* what) {
            return fail(std::string("invalid number: ") + what, startLine, startColumn);
        };
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (!isDigit()) return bad("expected a digit");
        const char* intBegin = p_;
        if (*p_ == '0') {
            ++p_;
            if (isDigit()) return bad("leading zeros are not allowed");
        } else {
            while (isDigit())
                ++p_;
        }
        const char* intEnd = p_;
        // Without a fraction both ends stay equal, so the later search through the fraction finds
        // nothing.
        const char* fracBegin = p_;
        const char* fracEnd = p_;
        bool real = false;
        if (p_ < end_ && *p_ == '.') {
            real = true;
            ++p_;
            fracBegin = p_;
            if (!isDigit()) return bad("expected a digit after '.'");
            while (isDigit())
                ++p_;
            fracEnd = p_;
        }
        long exponent = 0;
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            real = true;
            ++p_;
            bool expNegative = false;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
                expNegative = *p_ == '-';
                ++p_;
            }
            if (!isDigit()) return bad("expected a digit in the exponent");
            while (isDigit()) {
                // Stops growing at six digits (at most 999999), so a very long exponent cannot
                // overflow; its remaining digits are still consumed.
                if (exponent < 100000) exponent = exponent * 10 + (*p_ - '0');
                ++p_;
            }
            if (expNegative) exponent = -exponent;
        }
        out.kind_ = Kind::Number;
        // Only text without '.' or exponent can become an integer: "100" does, "1e2" and "100.0"
        // stay doubles.
        if (!real) {
            int64_t i = 0;
            const auto r = std::from_chars(start, p_, i);
            if (r.ec == std::errc() && r.ptr == p_) {
                out.integer_ = true;
                out.int_ = i;
                // int64 has no negative zero, so the sign of "-0" survives only in double_;
                // writeNumber looks for it there.
                out.double_ = (i == 0 && negative) ? -0.0 : static_cast<double>(i);
                return true;
            }
            // Beyond int64: kept as the nearest double.
        }
        double d = 0.0;
        const auto r = std::from_chars(start, p_, d);
        if (r.ec == std::errc() && r.ptr == p_) {
            out.double_ = d;
            return true;
        }
        if (r.ec != std::errc::result_out_of_range) return bad("unreadable");
        // Out of range is either too large (an error) or too small (rounds to zero): decide by the
        // decimal position of the first significant digit.
        long magnitude = 0;
        bool found = false;
        for (const char* q = intBegin; q < intEnd && !found; ++q)
            if (*q != '0') {
                // Power of ten of the first non-zero digit: for "1234" it is 4 - 1 = 3.
                magnitude = static_cast<long>(intEnd - q) - 1;
                found = true;
            }
        for (const char* q = fracBegin; q < fracEnd && !found; ++q)
            if (*q != '0') {
                // In the fraction the power is negative: "0.005" has its 5 at index 2, giving -3.
                magnitude = -static_cast<long>(q - fracBegin) - 1;
                found = true;
            }
        // The value is known to be unrepresentable, so the sign of its decimal position is enough:
        // 1e400 gives 400 and is an error, 0.005e-400 gives -403 and becomes zero.
        if (found && magnitude + exponent >= 0) return fail("number out of range", startLine, startColumn);
        // The sign is kept for a value that shrank to zero, and integer_ stays false.
        out.double_ = negative ? -0.0 : 0.0;
        return true;
    }

    // Next unread byte. It only moves forward, and lineStart_ <= p_ <= end_ holds throughout.
    const char* p_;
    const char* end_;
    // First byte of the current line; column() measures from here.
    const char* lineStart_;
    int line_ = 1;
    std::string_view file_;
    // Once set it stays set, which protects error_ from being overwritten.
    bool failed_ = false;
    ParseError error_;
};

// Uses a fresh Parser per call. Both views need to last only for the call, because strings and the
// file name are copied into the result.
ParseResult parse(std::string_view text, std::string_view fileName) {
    // Nothing below throws except on allocation failure; keep even that from crossing into callers.
    try {
        return Parser(text, fileName).run();
    } catch (...) {
        ParseResult r;
        r.error.file = std::string(fileName);
        r.error.message = "out of memory";
        return r;
    }
}

// ---- write -------------------------------------------------------------------------------------

namespace {

// Escapes only what JSON requires: quote, backslash and control characters. Bytes from 0x80 up are
// copied unchanged, so UTF-8 text stays as it was, and '/' is not escaped.
void writeString(std::string& out, const std::string& s) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (char ch : s) {
        // Where char is signed, a UTF-8 byte would be negative and pass for a control character in
        // the test below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// A whole double is written without a fraction: 5.0 gives "5", which reads back as an integer but
// still compares equal through numbersEqual.
void writeNumber(std::string& out, bool integer, int64_t i, double d) {
    // An int64 needs at most 20 characters and a shortest double 24, so to_chars cannot run out of
    // room and r.ec goes unchecked.
    char buf[64];
    std::to_chars_result r;
    if (integer) {
        if (i == 0 && std::signbit(d)) {
            out += "-0";
            return;
        }
        r = std::to_chars(buf, buf + sizeof buf, i);
    } else {
        if (!std::isfinite(d)) {
            out += "null"; // JSON has no infinity or NaN
            return;
        }
        r = std::to_chars(buf, buf + sizeof buf, d); // shortest text that reads back to the same double
    }
    out.append(buf, r.ptr);
}

// Starts the new line itself, so output begins without a blank line and ends without a line break.
void indent(std::string& out, int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
}

// Appends to one shared string while recursing. level is the depth of v itself and matters only
// for indentation: children go one level deeper, the closing bracket returns to v's own.
void writeValue(std::string& out, const Value& v, bool pretty, int level) {
    switch (v.kind()) {
    case Kind::Null:
        out += "null";
        return;
    case Kind::Bool:
        out += v.asBool() ? "true" : "false";
        return;
    case Kind::Number:
        writeNumber(out, v.isInteger(), v.asInt(), v.asDouble());
        return;
    case Kind::String:
        writeString(out, v.asString());
        return;
    case Kind::Array: {
        const auto& items = v.items();
        // Handled apart so that an empty array stays "[]" in indented output too, instead of being
        // split over two lines.
        if (items.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The comma goes before each element but the first, so there is no trailing one, which
            // the parser would reject.
            if (i) out += ',';
            if (pretty) indent(out, level + 1);
            writeValue(out, items[i], pretty, level + 1);
        }
        if (pretty) indent(out, level);
        out += ']';
        return;
    }
    case Kind::Object: {
        // Members are written in stored order, so a parsed document keeps the order of its keys.
        const auto& members = v.members();
        if (members.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        for (std::size_t i = 0; i < members.size(); ++i) {
            if (i) out += ',';
            if (pretty) indent(out, level + 1);
            writeString(out, members[i].first);
            out += pretty ? ": " : ":";
            writeValue(out, members[i].second, pretty, level + 1);
        }
        if (pretty) indent(out, level);
        out += '}';
        return;
    }
    }
}

} // namespace

std::string write(const Value& value, bool pretty) {
    std::string out;
    writeValue(out, value, pretty, 0);
    return out;
}

// ---- readFile ----------------------------------------------------------------------------------

std::optional<std::string> readFile(const std::filesystem::path& path) {
    // With an error code the check reports failure by returning false instead of throwing. A
    // directory or a path that does not exist ends here.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    // Binary mode keeps the bytes as they are on disk, without line-end translation.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string data;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    // fread returns 0 both at the end and on an error, so only ferror tells them apart. It must be
    // asked before fclose, after which f is no longer valid.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    // A partly read file counts as failure, so callers never see cut-off text; an empty file, by
    // contrast, gives an empty string.
    if (!ok) return std::nullopt;
    return data;
}

} // namespace engine::json
