#pragma once
// A small JSON reader/writer that remembers where each value came from, so content errors can name
// file:line for a value, not only for a syntax error. Accepts // and /* */ comments; rejects trailing
// commas, duplicate keys, non-strict numbers and bad escapes. Never throws.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::json {

enum class Kind { Null, Bool, Number, String, Array, Object };

// "null", "bool", "number", "string", "array" or "object", for error messages.
std::string_view kindName(Kind kind);

class Value {
public:
    using Member = std::pair<std::string, Value>;

    Value() = default; // null

    Kind kind() const { return kind_; }                     // which of the six JSON kinds
    bool isNull() const { return kind_ == Kind::Null; }     // null
    bool isBool() const { return kind_ == Kind::Bool; }     // true or false
    bool isNumber() const { return kind_ == Kind::Number; } // any number
    bool isString() const { return kind_ == Kind::String; } // string
    bool isArray() const { return kind_ == Kind::Array; }   // array
    bool isObject() const { return kind_ == Kind::Object; } // object
    // A number written without fraction or exponent that fits int64 (exact in asInt).
    bool isInteger() const { return kind_ == Kind::Number && integer_; }

    bool asBool() const;     // the bool, false for other kinds
    double asDouble() const; // the number, 0 for other kinds
    int64_t asInt() const;   // the integer; a real truncated toward zero and saturated; 0 for other kinds
    const std::string& asString() const;           // the string, empty for other kinds
    const std::vector<Value>& items() const;       // array elements, empty for other kinds
    const std::vector<Member>& members() const;    // object members in file order, empty for other kinds
    std::size_t size() const;                      // number of elements or members, 0 for scalars
    const Value* find(std::string_view key) const; // object member or nullptr
    Value* find(std::string_view key);             // object member or nullptr

    // Where the value starts: 1-based line and byte column; 0 if built in code.
    int line() const { return line_; }
    int column() const { return column_; }
    int keyLine(std::string_view key) const; // line of that member's key; 0 if absent or built in code

    static Value null();                              // null
    static Value boolean(bool b);                     // true or false
    static Value number(double d);                    // a real number (non-finite ones are written as null)
    static Value integer(int64_t i);                  // an exact integer
    static Value string(std::string s);               // a string (UTF-8)
    static Value array(std::vector<Value> items);     // an array
    static Value object(std::vector<Member> members); // an object; later duplicates replace earlier ones

    // Appends to an array (a non-array becomes an empty array first); returns the element.
    Value& push(Value v);
    // Replaces or appends an object member (a non-object becomes an empty object first); returns it.
    Value& set(std::string key, Value v);

    // Same kind and content; numbers by value (-0 == 0), object members in any order, positions ignored.
    bool operator==(const Value& other) const;

private:
    friend class Parser;

    Kind kind_ = Kind::Null;      // which member below is meaningful
    bool bool_ = false;           // Bool
    bool integer_ = false;        // Number held exactly in int_
    int64_t int_ = 0;             // Number, when integer_
    double double_ = 0.0;         // Number (always set; -0.0 for "-0")
    std::string string_;          // String
    std::vector<Value> items_;    // Array
    std::vector<Member> members_; // Object, file order
    std::vector<int> keyLines_;   // Object: line of each member's key, parallel to members_
    int line_ = 0;                // where the value starts
    int column_ = 0;              // where the value starts
};

struct ParseError {
    std::string file;           // file name given to parse
    int line = 0;               // 1-based line of the problem
    int column = 0;             // 1-based byte column of the problem
    std::string message;        // what is wrong
    std::string format() const; // "file:line: message"
};

struct ParseResult {
    std::optional<Value> value;                                  // the document, empty on error
    ParseError error;                                            // set when value is empty
    explicit operator bool() const { return value.has_value(); } // parsed successfully
};

inline constexpr int kMaxDepth = 256; // deepest nesting of arrays and objects accepted

// Parses one document; never throws, never reads past text, nests at most kMaxDepth deep.
ParseResult parse(std::string_view text, std::string_view fileName = "<text>");
// Valid JSON without comments; pretty indents by two spaces. Reals use the shortest exact form.
std::string write(const Value& value, bool pretty = false);
// The whole file as bytes; nullopt if it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

} // namespace engine::json
