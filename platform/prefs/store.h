#pragma once
// The game's key-value preference store: int32 / float / string values per exact, case-sensitive key,
// kept in SQLite (WAL) with an in-memory mirror so reads never touch the database.
//
// * A key holds one value of one type; writing another type replaces it. Reading a key through a
//   getter of another type returns that getter's default (0, 0.0f, "" or the one passed).
// * Writes are visible at once; a write returns only once it is committed to the WAL, so it survives
//   a crash of the process. save() and the destructor make everything durable against power loss.
// * A damaged or foreign file is moved aside (<file>.damaged-<UTC time>), reported through onError, and
//   the store starts empty. A file or directory that cannot be written is reported and the store runs
//   from memory for this session. Nothing here throws or aborts on bad files.
// * Not thread-safe: use one Store from one thread (the main loop).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace prefs {

using ErrorFn = std::function<void(std::string_view)>; // receives one error line, no trailing newline

// key("Gun", 12, "Bought") == "Gun12Bought": the number in decimal, no padding.
std::string key(std::string_view prefix, int n, std::string_view suffix);

class Store {
public:
    // Never null: a file that cannot be used is reported and the store runs from memory.
    static std::unique_ptr<Store> open(const std::filesystem::path& file, ErrorFn onError = {});
    static std::unique_ptr<Store> openInMemory(); // nothing reaches the disk

    ~Store(); // save(), then close
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    int getInt(std::string_view key) const;                         // 0 if absent or not an int
    int getInt(std::string_view key, int defaultValue) const;       // default if absent or not an int
    float getFloat(std::string_view key) const;                     // 0.0f if absent or not a float
    float getFloat(std::string_view key, float defaultValue) const; // default if absent or not a float
    std::string getString(std::string_view key) const;              // "" if absent or not a string
    std::string getString(std::string_view key, std::string_view defaultValue) const; // likewise

    void setInt(std::string_view key, int value);                 // replaces any value; crash-safe on return
    void setFloat(std::string_view key, float value);             // as setInt; NaN reads back as a quiet NaN
    void setString(std::string_view key, std::string_view value); // as setInt; bytes kept exactly

    bool hasKey(std::string_view key) const; // the key holds a value of any type
    void deleteKey(std::string_view key);    // no-op if absent
    void deleteAll();                        // removes every key
    void save();                             // durable against power loss on return; may take milliseconds
    void checkpoint();                       // fold the WAL into the file at quiet moments (scene loads)

    bool isPersistent() const { return db_ != nullptr; } // false when running from memory only
    std::size_t size() const { return values_.size(); }  // number of keys

private:
    enum class Type : int { Int = 1, Float = 2, String = 3 }; // stored in the file's type column
    using Value = std::variant<int32_t, float, std::string>;  // index + 1 == Type

    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    using Map = std::unordered_map<std::string, Value, KeyHash, std::equal_to<>>;

    struct Opener; // open-time checks and recovery, in store.cpp

    Store() = default;
    const Value* find(std::string_view key) const;
    void put(std::string_view key, Value value);
    bool persist(std::string_view key, const Value& value); // false when the write failed
    void persistDelete(std::string_view key);
    void persistDeleteAll();
    bool writeAll();
    bool step(sqlite3_stmt* stmt, std::string_view key);
    void report(std::string_view text) const;
    void closeDb();

    Map values_;                        // the mirror every read uses
    ErrorFn onError_;                   // owner's error sink, may be empty
    std::filesystem::path file_;        // for messages
    sqlite3* db_ = nullptr;             // null when memory-only
    sqlite3_stmt* upsert_ = nullptr;    // INSERT OR REPLACE of one row
    sqlite3_stmt* delete_ = nullptr;    // DELETE of one key
    sqlite3_stmt* deleteAll_ = nullptr; // DELETE of every row
    bool dirty_ = false;                // a write failed; the next save() rewrites the whole mirror
    bool failing_ = false;              // last write failed; report again only after a success
};

} // namespace prefs
