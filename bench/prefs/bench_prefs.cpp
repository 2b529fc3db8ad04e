// Our setInt against a raw SQLite write of the same row (same pragmas, a prepared INSERT OR REPLACE on
// the same WITHOUT ROWID table), and getInt from the mirror.
// BM_SetIntVsRawSqlite alternates the two write by write, so both see the same disk and WAL state, and
// reports ours / raw as the `ratio` counter.
#include "platform/prefs/store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kKeys = 32; // about how many keys the game rewrites

// A temporary directory that lives as long as the object. Declare it before the databases placed
// in it, so that they close before it is deleted.
class BenchDir {
public:
    BenchDir() {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp replaces the X characters in place, so it needs this writable string; the path
        // is kept only if the directory was made. An unset or empty TMPDIR falls back to /tmp.
        std::string pattern =
            std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/sp-prefs-bench-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~BenchDir() {
        // The error code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Built ahead of the loops, so composing the key text is not timed.
std::vector<std::string> makeKeys() {
    std::vector<std::string> keys;
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i)
        keys.push_back(prefs::key("Gun", i, "Bought"));
    return keys;
}

// The same file layout and settings the store uses, written without the store.
class RawWriter {
public:
    explicit RawWriter(const fs::path& file) {
        // NOMUTEX leaves out the connection's own locking, so a writer must not be used from two
        // threads at once.
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr);
        // In WAL mode, NORMAL does not sync the log at every commit. The table has to exist before
        // the statement below is prepared; if it does not, the prepare fails, upsert_ stays null
        // and ok() returns false.
        sqlite3_exec(
            db_,
            "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
            "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"
            " WITHOUT ROWID;",
            nullptr, nullptr, nullptr);
        sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)", -1,
                           SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr);
    }
    // The statement goes first: sqlite3_close refuses to close a connection that still has one.
    // Both calls accept null.
    ~RawWriter() {
        sqlite3_finalize(upsert_);
        sqlite3_close(db_);
    }
    bool ok() const { return upsert_ != nullptr; }
    // No transaction is opened around it, so each call commits on its own.
    void setInt(const std::string& key, int value) {
        // SQLITE_STATIC makes SQLite read the caller's bytes without copying them, so the key must
        // stay alive until the step is done.
        sqlite3_bind_text(upsert_, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_int(upsert_, 2, 1);
        sqlite3_bind_int(upsert_, 3, value);
        sqlite3_step(upsert_);
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(upsert_);
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

void BM_SetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = prefs::Store::open(dir.path() / "prefs.db");
    const auto keys = makeKeys();
    int i = 0;
    for (auto _ : state) {
        // The value differs from the key's previous one each time: at i = 32 the first key goes
        // from 0 to 32, so no write repeats what is already stored.
        store->setInt(keys[std::size_t(i % kKeys)], i);
        ++i;
    }
}
BENCHMARK(BM_SetInt);

void BM_RawSqliteSetInt(benchmark::State& state) {
    BenchDir dir;
    RawWriter raw(dir.path() / "raw.db");
    if (!raw.ok()) return state.SkipWithError("cannot open the raw database");
    const auto keys = makeKeys();
    int i = 0;
    for (auto _ : state) {
        raw.setInt(keys[std::size_t(i % kKeys)], i);
        ++i;
    }
}
BENCHMARK(BM_RawSqliteSetInt);

void BM_SetIntVsRawSqlite(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    BenchDir dir;
    auto store = prefs::Store::open(dir.path() / "prefs.db");
    RawWriter raw(dir.path() / "raw.db");
    // A store that is not persistent would skip the disk work that the raw side does, so the
    // comparison is refused.
    if (!raw.ok() || !store->isPersistent()) return state.SkipWithError("cannot open the databases");
    const auto keys = makeKeys();
    Clock::duration ours{}, theirs{};
    int i = 0;
    for (auto _ : state) {
        const std::string& key = keys[std::size_t(i % kKeys)];
        // Alternate which goes first so neither always follows the other's cache warm-up.
        auto t0 = Clock::now();
        if (i % 2 == 0)
            store->setInt(key, i);
        else
            raw.setInt(key, i);
        auto t1 = Clock::now();
        if (i % 2 == 0)
            raw.setInt(key, i);
        else
            store->setInt(key, i);
        auto t2 = Clock::now();
        // t1 ends the first write and starts the second. On even i ours is t1 - t0; on odd i the
        // store went second, so ours is t2 - t1.
        ours += i % 2 == 0 ? t1 - t0 : t2 - t1;
        theirs += i % 2 == 0 ? t2 - t1 : t1 - t0;
        ++i;
    }
    const double n = double(state.iterations());
    const double oursNs = std::chrono::duration<double, std::nano>(ours).count() / n;
    const double rawNs = std::chrono::duration<double, std::nano>(theirs).count() / n;
    state.counters["ours_ns"] = oursNs;
    state.counters["raw_ns"] = rawNs;
    // Ratio of the mean times per write: 3000 ns against 2000 ns gives 1.5, and above 1 the store
    // is the slower one.
    state.counters["ratio"] = rawNs > 0 ? oursNs / rawNs : 0.0;
}
BENCHMARK(BM_SetIntVsRawSqlite)->MinTime(2.0);

void BM_GetInt(benchmark::State& state) {
    auto store = prefs::Store::openInMemory();
    const auto keys = makeKeys();
    // Every key is written before timing, so the reads find a value and do not need the -1
    // default.
    for (int i = 0; i < kKeys; ++i)
        store->setInt(keys[std::size_t(i)], i);
    int i = 0;
    for (auto _ : state) {
        const int v = store->getInt(keys[std::size_t(i % kKeys)], -1);
        benchmark::DoNotOptimize(std::as_const(v));
        ++i;
    }
}
BENCHMARK(BM_GetInt);

// Nothing is written to this store, so each read looks for a missing key and takes the default.
void BM_GetIntAbsent(benchmark::State& state) {
    auto store = prefs::Store::openInMemory();
    const auto keys = makeKeys();
    for (auto _ : state) {
        const int v = store->getInt(keys[0], 1);
        benchmark::DoNotOptimize(std::as_const(v));
    }
}
BENCHMARK(BM_GetIntAbsent);

} // namespace

BENCHMARK_MAIN();
