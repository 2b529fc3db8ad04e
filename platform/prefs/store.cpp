// The preference store on SQLite.
//
//   1. Keys, schema and connection settings
//   2. Files: moving damaged files aside, the WAL header check
//   3. Opening: checks of an existing file, creating a new one, fallback to memory
//   4. Reads and writes
//
// Every write is one autocommit transaction in WAL mode with synchronous=NORMAL: once sqlite3_step
// returns the frame is in the WAL (the page cache), which a crash of the process cannot lose. Only
// checkpoints fsync (save(), close, and SQLite's own every 1000 WAL pages), so a write costs ~20 us
// instead of ~200 us.
#include "platform/prefs/store.h"

#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace fs = std::filesystem;

namespace prefs {

// --- 1. Keys, schema and connection settings --------------------------------------------------------

std::string key(std::string_view prefix, int n, std::string_view suffix) {
    std::string out;
    std::string number = std::to_string(n);
    out.reserve(prefix.size() + number.size() + suffix.size());
    out.append(prefix).append(number).append(suffix);
    return out;
}

namespace {

// Marks a file as ours: a foreign SQLite file has another (usually zero) application id.
constexpr int32_t kApplicationId = 0x53507266; // "SPrf"
constexpr int kSchemaVersion = 1;

// `value` has no declared type on purpose: a REAL column would store -0.0 and whole floats as
// integers, an untyped one keeps what was bound. `type` says which getter owns the row.
constexpr const char* kCreateSql =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID";
constexpr const char* kSelectSql = "SELECT key, type, value FROM prefs";
constexpr const char* kUpsertSql = "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAllSql = "DELETE FROM prefs";

constexpr int kBusyTimeoutMs = 100; // another process on the same file (a second game instance)

// The file is outside input: no triggers, views or schema functions from it ever run.
void configureConnection(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

// Errors that say something about the file's content, as opposed to our access to it.
bool isDamage(int rc) {
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_ERROR: // a schema that does not fit our statements
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
    case SQLITE_TOOBIG:
        return true;
    default:
        return false; // READONLY, CANTOPEN, PERM, BUSY, LOCKED, IOERR, FULL, NOMEM ...
    }
}

std::string errorText(sqlite3* db, int rc) {
    const char* msg = db != nullptr ? sqlite3_errmsg(db) : nullptr;
    return msg != nullptr && *msg != '\0' ? msg : sqlite3_errstr(rc);
}

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Runs a one-value statement such as "PRAGMA user_version"; the value is the first column, as int64.
int queryInt(sqlite3* db, const char* sql, int64_t& out) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int64(stmt, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            rc = SQLITE_MISMATCH;
        }
    }
    sqlite3_finalize(stmt);
    return rc;
}

// --- 2. Files ---------------------------------------------------------------------------------------

fs::path withSuffix(const fs::path& file, std::string_view suffix) {
    fs::path out = file;
    out += std::string(suffix);
    return out;
}

std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool present(const fs::path& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// A free name next to `file` for a kept-aside copy: <file><tag>-<time>[-n], with room for -wal/-shm.
fs::path asideName(const fs::path& file, std::string_view tag) {
    std::string base = std::string(tag) + "-" + utcStamp();
    for (int n = 1;; ++n) {
        fs::path candidate = withSuffix(file, n == 1 ? base : base + "-" + std::to_string(n));
        if (!present(candidate) && !present(withSuffix(candidate, "-wal")) &&
            !present(withSuffix(candidate, "-shm")))
            return candidate;
    }
}

// Moves `file` and its -wal/-shm side files aside together, so the kept copy still opens as one.
// Nothing is deleted. Returns the new name of the main file, or empty with `error` set.
fs::path moveAside(const fs::path& file, std::string& error) {
    fs::path target = asideName(file, ".damaged");
    std::error_code ec;
    if (present(file)) {
        fs::rename(file, target, ec);
        if (ec) {
            error = ec.message();
            return {};
        }
    }
    for (const char* side : {"-wal", "-shm"}) {
        fs::path from = withSuffix(file, side);
        if (!present(from)) continue;
        fs::rename(from, withSuffix(target, side), ec);
        if (ec) {
            // A stale WAL next to a new database would be replayed into it: do not go on.
            error = ec.message();
            return {};
        }
    }
    return target;
}

void syncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

uint32_t readBE32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// SQLite silently ignores a WAL whose header is wrong, so garbage there would pass unnoticed; we
// report it instead. A valid header followed by torn frames is the normal state after a crash and is
// left to SQLite. An empty WAL is normal too.
bool walHeaderDamaged(const fs::path& wal) {
    std::FILE* f = std::fopen(wal.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char h[32];
    std::size_t n = std::fread(h, 1, sizeof h, f);
    std::fclose(f);
    if (n == 0) return false;
    if (n < sizeof h) return true;
    uint32_t magic = readBE32(h);
    if (magic != 0x377f0682 && magic != 0x377f0683) return true;
    if (readBE32(h + 4) != 3007000) return true;
    uint32_t pageSize = readBE32(h + 8);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) return true;
    // The low bit of the magic says whether the checksum reads the words big- or little-endian.
    bool bigEndian = (magic & 1) != 0;
    auto word = [&](int at) {
        const unsigned char* p = h + at;
        return bigEndian
                   ? readBE32(p)
                   : (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | uint32_t(p[0]);
    };
    uint32_t s0 = 0, s1 = 0;
    for (int at = 0; at < 24; at += 8) {
        s0 += word(at) + s1;
        s1 += word(at + 4) + s0;
    }
    return s0 != readBE32(h + 24) || s1 != readBE32(h + 28);
}

} // namespace

// --- 3. Opening -------------------------------------------------------------------------------------

struct Store::Opener {
    enum class Verdict { Ok, Damaged, Unusable };
    struct Outcome {
        Verdict verdict = Verdict::Ok;
        std::string why; // for the error line
    };

    Store& store;
    fs::path file;

    void run();
    // readOnly: a "file:" URI opened read-only; the checks and the load run, the writes are not prepared.
    Outcome openExisting(const fs::path& path, const std::string* readOnlyUri = nullptr);
    bool loadReadOnly(std::string_view why);
    Outcome createFresh();
    Outcome load(sqlite3* db);
    Outcome prepareWrites();
    void removeLeftoverTemp(const fs::path& temp);

    static Outcome fail(sqlite3* db, int rc, std::string_view what) {
        return {isDamage(rc) ? Verdict::Damaged : Verdict::Unusable,
                std::string(what) + ": " + errorText(db, rc)};
    }
    void toMemory(std::string_view why) {
        store.closeDb();
        store.report("prefs: " + file.string() + ": " + std::string(why) +
                     "; running from memory, changes will not be kept after this session");
    }
};

void Store::Opener::run() {
    std::error_code ec;
    fs::path dir = file.parent_path();
    if (!dir.empty()) {
        fs::create_directories(dir, ec);
        if (ec) return toMemory("cannot create the directory (" + ec.message() + ")");
    }

    auto status = fs::status(file, ec);
    if (status.type() != fs::file_type::not_found && status.type() != fs::file_type::regular)
        return toMemory("not a regular file");

    std::string damage;
    if (status.type() == fs::file_type::regular) {
        if (fs::file_size(file, ec) == 0 && !ec) {
            damage = "the file is empty";
        } else {
            fs::path wal = withSuffix(file, "-wal");
            if (walHeaderDamaged(wal)) {
                // Only the WAL goes: the main file holds everything up to the last checkpoint.
                fs::path aside = asideName(wal, ".damaged");
                fs::rename(wal, aside, ec);
                if (ec)
                    return toMemory("the WAL file is damaged and cannot be moved aside (" + ec.message() +
                                    ")");
                store.report("prefs: " + file.string() + ": the WAL file is damaged; moved aside to " +
                             aside.filename().string() + ", changes since the last save are lost");
            }
            Outcome opened = openExisting(file);
            if (opened.verdict == Verdict::Ok) return;
            if (opened.verdict == Verdict::Unusable) {
                if (store.values_.empty() && loadReadOnly(opened.why)) return;
                return toMemory(opened.why);
            }
            damage = opened.why;
        }
        store.closeDb();
        store.values_.clear();
        std::string error;
        fs::path aside = moveAside(file, error);
        if (aside.empty()) return toMemory(damage + ", and it cannot be moved aside (" + error + ")");
        store.report("prefs: " + file.string() + ": " + damage + "; moved aside to " +
                     aside.filename().string() + ", starting with empty preferences");
    } else if (present(withSuffix(file, "-wal")) || present(withSuffix(file, "-shm"))) {
        // Side files without their database would be replayed into the new one.
        std::string error;
        fs::path aside = moveAside(file, error);
        if (aside.empty())
            return toMemory("found a WAL without its database that cannot be moved aside (" + error + ")");
        store.report("prefs: " + file.string() + ": found a WAL without its database; moved aside to " +
                     aside.filename().string());
    }

    Outcome created = createFresh();
    if (created.verdict != Verdict::Ok) toMemory("cannot create the file (" + created.why + ")");
}

// An existing file is ours only if it is SQLite, carries our application id and schema version, holds
// exactly our table and passes quick_check. Anything else is damage; errors of access are not.
Store::Opener::Outcome Store::Opener::openExisting(const fs::path& path, const std::string* readOnlyUri) {
    sqlite3* db = nullptr;
    int rc = readOnlyUri ? sqlite3_open_v2(readOnlyUri->c_str(), &db,
                                           SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr)
                         : sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        Outcome out = fail(db, rc, "cannot open");
        sqlite3_close(db);
        return out;
    }
    store.db_ = db;
    configureConnection(db);

    int64_t appId = 0, version = 0, objects = 0, total = 0;
    if ((rc = queryInt(db, "PRAGMA application_id", appId)) != SQLITE_OK)
        return fail(db, rc, "not readable as a database");
    if (appId != kApplicationId) return {Verdict::Damaged, "not a preference file"};
    if ((rc = queryInt(db, "PRAGMA user_version", version)) != SQLITE_OK)
        return fail(db, rc, "not readable as a database");
    if (version != kSchemaVersion)
        return {Verdict::Damaged, "unknown schema version " + std::to_string(version)};
    // Exactly our table as we created it: no other tables, indexes, triggers or views, and no virtual
    // table under our name.
    std::string schemaSql = std::string("SELECT count(*) FROM sqlite_schema WHERE NOT (type = 'table' AND "
                                        "name = 'prefs' AND sql = '") +
                            kCreateSql + "')";
    if ((rc = queryInt(db, schemaSql.c_str(), objects)) != SQLITE_OK ||
        (rc = queryInt(db, "SELECT count(*) FROM sqlite_schema", total)) != SQLITE_OK)
        return fail(db, rc, "schema unreadable");
    if (objects != 0 || total != 1) return {Verdict::Damaged, "not the schema of a preference file"};

    sqlite3_stmt* check = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &check, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(check)) == SQLITE_ROW) {
        const unsigned char* answer = sqlite3_column_text(check, 0);
        std::string text = answer != nullptr ? reinterpret_cast<const char*>(answer) : "";
        sqlite3_finalize(check);
        if (text != "ok") return {Verdict::Damaged, "integrity check failed (" + text + ")"};
    } else {
        sqlite3_finalize(check);
        return fail(db, rc, "integrity check failed");
    }

    Outcome loaded = load(db);
    if (loaded.verdict != Verdict::Ok || readOnlyUri) return loaded;

    // Values are in; a file we may not write still lets this session start from them.
    if (sqlite3_db_readonly(db, "main") == 1) return {Verdict::Unusable, "the file is read-only"};
    return prepareWrites();
}

// Rows this build never writes (an unknown type, a value of the wrong kind) are skipped and reported.
Store::Opener::Outcome Store::Opener::load(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, kSelectSql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return fail(db, rc, "table unreadable");
    int skipped = 0;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT || sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
            ++skipped;
            continue;
        }
        const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string_view k(keyText != nullptr ? keyText : "", std::size_t(sqlite3_column_bytes(stmt, 0)));
        int64_t type = sqlite3_column_int64(stmt, 1);
        int kind = sqlite3_column_type(stmt, 2);
        if (type == int64_t(Type::Int) && kind == SQLITE_INTEGER) {
            int64_t v = sqlite3_column_int64(stmt, 2);
            if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
                store.put(k, Value(std::in_place_index<0>, int32_t(v)));
                continue;
            }
        } else if (type == int64_t(Type::Float) && kind == SQLITE_NULL) {
            // SQLite turns a bound NaN into NULL.
            store.put(k, Value(std::in_place_index<1>, std::numeric_limits<float>::quiet_NaN()));
            continue;
        } else if (type == int64_t(Type::Float) && kind == SQLITE_FLOAT) {
            double v = sqlite3_column_double(stmt, 2);
            // We only ever store floats; a larger finite double would not convert.
            if (!std::isfinite(v) || std::fabs(v) <= double(FLT_MAX)) {
                store.put(k, Value(std::in_place_index<1>, float(v)));
                continue;
            }
        } else if (type == int64_t(Type::String) && kind == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2));
            std::size_t n = std::size_t(sqlite3_column_bytes(stmt, 2));
            store.put(k, Value(std::in_place_index<2>, std::string(text != nullptr ? text : "", n)));
            continue;
        }
        ++skipped;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return fail(db, rc, "table unreadable");
    if (skipped > 0)
        store.report("prefs: " + file.string() + ": ignored " + std::to_string(skipped) +
                     " entries of an unknown kind");
    return {};
}

Store::Opener::Outcome Store::Opener::prepareWrites() {
    sqlite3* db = store.db_;
    sqlite3_stmt* mode = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &mode, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(mode)) == SQLITE_ROW) {
        const unsigned char* answer = sqlite3_column_text(mode, 0);
        bool wal = answer != nullptr && std::string_view(reinterpret_cast<const char*>(answer)) == "wal";
        sqlite3_finalize(mode);
        if (!wal) return {Verdict::Unusable, "cannot switch to WAL mode"};
    } else {
        sqlite3_finalize(mode);
        return fail(db, rc, "cannot switch to WAL mode");
    }
    if ((rc = exec(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK)
        return fail(db, rc, "cannot set synchronous");
    if ((rc = sqlite3_prepare_v3(db, kUpsertSql, -1, SQLITE_PREPARE_PERSISTENT, &store.upsert_, nullptr)) !=
            SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db, kDeleteSql, -1, SQLITE_PREPARE_PERSISTENT, &store.delete_, nullptr)) !=
            SQLITE_OK ||
        (rc = sqlite3_prepare_v3(db, kDeleteAllSql, -1, SQLITE_PREPARE_PERSISTENT, &store.deleteAll_,
                                 nullptr)) != SQLITE_OK)
        return fail(db, rc, "cannot prepare statements");
    return {};
}

namespace {

// A "file:" URI for a path: everything but unreserved characters and '/' percent-encoded.
std::string fileUri(const fs::path& path, std::string_view query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : fs::absolute(path).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out + "?" + std::string(query);
}

} // namespace

// A place we may not write (a read-only folder or mount): SQLite cannot open a WAL database there
// without its -shm, yet the player's progress is in it. Without a WAL the file is opened immutable;
// with one (left by a crash), file and WAL are copied to a private temporary folder and read there,
// so the WAL's changes are not lost. Nothing in the original place is touched.
bool Store::Opener::loadReadOnly(std::string_view why) {
    store.closeDb();
    store.values_.clear();
    std::error_code ec;
    const fs::path wal = withSuffix(file, "-wal");
    const bool hasWal = fs::file_size(wal, ec) > 0 && !ec;
    ec.clear();
    fs::path copyDir;
    fs::path source = file;
    std::string uri;
    if (hasWal) {
        std::string pattern = (fs::temp_directory_path(ec) / "sp-prefs-ro-XXXXXX").string();
        if (ec || ::mkdtemp(pattern.data()) == nullptr) return false;
        copyDir = pattern;
        source = copyDir / "prefs.db";
        fs::copy_file(file, source, ec);
        if (!ec) fs::copy_file(wal, withSuffix(source, "-wal"), ec);
        uri = fileUri(source, "mode=ro");
    } else {
        uri = fileUri(file, "immutable=1");
    }
    Outcome opened = ec ? Outcome{Verdict::Unusable, ec.message()} : openExisting(source, &uri);
    store.closeDb();
    if (!copyDir.empty()) fs::remove_all(copyDir, ec);
    if (opened.verdict != Verdict::Ok) {
        store.values_.clear();
        return false;
    }
    store.report("prefs: " + file.string() + ": " + std::string(why) +
                 "; the stored values are loaded read-only and changes will not be saved");
    return true;
}

void Store::Opener::removeLeftoverTemp(const fs::path& temp) {
    std::error_code ec;
    for (const char* side : {"", "-wal", "-shm", "-journal"})
        fs::remove(withSuffix(temp, side), ec);
}

// A new file is built under a temporary name and renamed into place once complete, so a crash while
// creating it never leaves a half-made file that the next start would take for a damaged one.
Store::Opener::Outcome Store::Opener::createFresh() {
    fs::path temp = withSuffix(file, ".new");
    removeLeftoverTemp(temp);

    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(temp.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::string sql = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN; PRAGMA application_id=" +
                      std::to_string(kApplicationId) +
                      "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; " + kCreateSql +
                      "; COMMIT;";
    if (rc == SQLITE_OK) {
        configureConnection(db);
        rc = exec(db, sql.c_str());
    }
    std::string why = rc != SQLITE_OK ? errorText(db, rc) : "";
    // Closing the last connection checkpoints (with fsync) and removes the temporary WAL.
    int closed = sqlite3_close(db);
    if (rc == SQLITE_OK && (closed != SQLITE_OK || present(withSuffix(temp, "-wal"))))
        why = "the new file did not close cleanly";
    if (!why.empty()) {
        removeLeftoverTemp(temp);
        return {Verdict::Unusable, why};
    }

    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        removeLeftoverTemp(temp);
        return {Verdict::Unusable, ec.message()};
    }
    syncDirectory(file.parent_path());
    return openExisting(file);
}

std::unique_ptr<Store> Store::open(const fs::path& file, ErrorFn onError) {
    std::unique_ptr<Store> store(new Store);
    store->onError_ = std::move(onError);
    store->file_ = file;
    Opener{*store, file}.run();
    return store;
}

std::unique_ptr<Store> Store::openInMemory() {
    return std::unique_ptr<Store>(new Store);
}

Store::~Store() {
    try {
        save();
    } catch (...) {
        // An error sink that throws must not take the game down on quit.
    }
    closeDb();
}

void Store::closeDb() {
    sqlite3_finalize(upsert_);
    sqlite3_finalize(delete_);
    sqlite3_finalize(deleteAll_);
    upsert_ = delete_ = deleteAll_ = nullptr;
    if (db_ != nullptr) sqlite3_close(db_); // last connection: checkpoints and removes the WAL
    db_ = nullptr;
}

// One event, one line: SQLite's messages and keys may hold line breaks.
void Store::report(std::string_view text) const {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    if (onError_)
        onError_(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// --- 4. Reads and writes ----------------------------------------------------------------------------

const Store::Value* Store::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

int Store::getInt(std::string_view key) const {
    return getInt(key, 0);
}
float Store::getFloat(std::string_view key) const {
    return getFloat(key, 0.0f);
}
std::string Store::getString(std::string_view key) const {
    return getString(key, {});
}

int Store::getInt(std::string_view key, int defaultValue) const {
    const Value* v = find(key);
    const int32_t* i = v != nullptr ? std::get_if<int32_t>(v) : nullptr;
    return i != nullptr ? *i : defaultValue;
}

float Store::getFloat(std::string_view key, float defaultValue) const {
    const Value* v = find(key);
    const float* f = v != nullptr ? std::get_if<float>(v) : nullptr;
    return f != nullptr ? *f : defaultValue;
}

std::string Store::getString(std::string_view key, std::string_view defaultValue) const {
    const Value* v = find(key);
    const std::string* s = v != nullptr ? std::get_if<std::string>(v) : nullptr;
    return s != nullptr ? *s : std::string(defaultValue);
}

bool Store::hasKey(std::string_view key) const {
    return find(key) != nullptr;
}

void Store::put(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end())
        values_.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

void Store::setInt(std::string_view key, int value) {
    Value v(std::in_place_index<0>, value);
    persist(key, v);
    put(key, std::move(v));
}

void Store::setFloat(std::string_view key, float value) {
    Value v(std::in_place_index<1>, value);
    persist(key, v);
    put(key, std::move(v));
}

void Store::setString(std::string_view key, std::string_view value) {
    auto it = values_.find(key);
    if (it != values_.end() && std::holds_alternative<std::string>(it->second)) {
        std::get<std::string>(it->second).assign(value); // reuses the buffer
        persist(key, it->second);
        return;
    }
    Value v(std::in_place_index<2>, value);
    persist(key, v);
    put(key, std::move(v));
}

void Store::deleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    persistDelete(key);
}

void Store::deleteAll() {
    values_.clear();
    persistDeleteAll();
}

// Key and value are bound without copies (SQLITE_STATIC): both outlive the step, and every step
// rebinds all parameters first.
bool Store::persist(std::string_view key, const Value& value) {
    if (db_ == nullptr) return true;
    sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, int(value.index()) + 1);
    switch (value.index()) {
    case 0:
        sqlite3_bind_int(upsert_, 3, std::get<0>(value));
        break;
    case 1:
        sqlite3_bind_double(upsert_, 3, double(std::get<1>(value)));
        break;
    default: {
        const std::string& s = std::get<2>(value);
        sqlite3_bind_text(upsert_, 3, s.data(), int(s.size()), SQLITE_STATIC);
        break;
    }
    }
    return step(upsert_, key);
}

void Store::persistDelete(std::string_view key) {
    if (db_ == nullptr) return;
    sqlite3_bind_text(delete_, 1, key.data(), int(key.size()), SQLITE_STATIC);
    step(delete_, key);
}

void Store::persistDeleteAll() {
    if (db_ != nullptr) step(deleteAll_, {});
}

// A failed write keeps the value in the mirror and marks the store dirty, so save() can write the
// whole mirror again later. Only the first failure of a run of failures is reported.
bool Store::step(sqlite3_stmt* stmt, std::string_view key) {
    int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE) {
        failing_ = false;
        return true;
    }
    dirty_ = true;
    if (!failing_) {
        failing_ = true;
        std::string what = key.empty() ? std::string("the change") : "\"" + std::string(key) + "\"";
        report("prefs: " + file_.string() + ": cannot save " + what + " (" + errorText(db_, rc) +
               "); it is kept for this session");
    }
    return false;
}

// Rewrites the whole mirror in one transaction. Any failure (BEGIN, a row, COMMIT) is reported, rolled
// back and leaves the store dirty, so the mirror is written again at the next save or the close.
bool Store::writeAll() {
    auto rollBack = [this] {
        if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
        dirty_ = true;
        return false;
    };
    auto failed = [&](std::string_view what, int rc) {
        report("prefs: " + file_.string() + ": cannot save (" + std::string(what) + ": " + errorText(db_, rc) +
               "); the values are kept for this session and saved again later");
        return rollBack();
    };
    int rc = exec(db_, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return failed("begin", rc);
    failing_ = false; // a row that fails here says so in its own line
    if (!step(deleteAll_, {})) return rollBack();
    for (const auto& [k, v] : values_)
        if (!persist(k, v)) return rollBack();
    rc = exec(db_, "COMMIT");
    if (rc != SQLITE_OK) return failed("commit", rc);
    dirty_ = false;
    return true;
}

void Store::save() {
    if (db_ == nullptr) return;
    if (dirty_ && !writeAll()) return;
    // A FULL checkpoint fsyncs the WAL, copies it into the file and fsyncs that too.
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_FULL, nullptr, nullptr);
    if (rc != SQLITE_OK)
        report("prefs: " + file_.string() + ": cannot make the preferences durable (" + errorText(db_, rc) +
               ")");
}

void Store::checkpoint() {
    if (db_ == nullptr) return;
    int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK)
        report("prefs: " + file_.string() + ": checkpoint failed (" + errorText(db_, rc) + ")");
}

} // namespace prefs
