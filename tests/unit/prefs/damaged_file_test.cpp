// Damaged, foreign and unwritable files: the store reports one line, keeps the bad file aside,
// and the game goes on with a working store.
#include "platform/prefs/store.h"
#include "tests/unit/prefs/test_dir.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>

namespace fs = std::filesystem;
using prefs::Store;
using prefs_test::Errors;
using prefs_test::readFile;
using prefs_test::TestDir;
using prefs_test::writeFile;

namespace {

// A store file with enough rows to span several pages, closed cleanly (no WAL left).
void writeGoodStore(const fs::path& file, int rows = 200) {
    // Declared before the store and so destroyed after it: the sink is still there while the store
    // closes at the end of the function.
    Errors errors;
    auto s = Store::open(file, errors.sink());
    // By default this is 200 values of 100 characters, some 20,000 bytes, so the table needs
    // several 4096-byte pages. The cases that cut the file or overwrite a page depend on that.
    for (int i = 0; i < rows; ++i)
        s->setString(prefs::key("Key", i, ""), std::string(100, char('a' + i % 26)));
    // One key on top of the rows: tests that pass 3 rows expect a size of 4, and those with the
    // default expect 201.
    s->setInt("Dollars", 300);
    ASSERT_TRUE(errors.lines.empty());
}

// Goes to SQLite directly, past the store, to build schemas and rows that the tests need the store
// to meet.
void rawSql(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    // The message is copied before it is freed, and the database is closed before the check, so a
    // failing statement leaves no open connection behind.
    std::string text = msg != nullptr ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << text;
}

// The generator is seeded with a fixed number by each caller, so a case gets the same bytes on
// every run. The cast keeps the low 8 bits of each number.
std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (char& c : out)
        c = char(rng());
    return out;
}

// Searching backwards from position 0 can match only at the very start of the name. So
// "prefs.db.damaged-" does not pick up "prefs.db-wal.damaged-" files, and the tests can tell which
// of the two was moved.
std::vector<fs::path> filesStartingWith(const TestDir& dir, const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& name : dir.entries())
        if (name.string().rfind(prefix, 0) == 0) out.push_back(dir.path() / name);
    return out;
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> make; // leaves a bad file at the path
};

// Empty on purpose: it only ties the parameter type to the tests, and the directory is made in the
// test body.
class PrefsDamagedFile : public ::testing::TestWithParam<DamageCase> {};

// Every damage case runs through this one body. After the first open it checks the report, the
// empty store and the file kept aside, then writes, closes and opens again to show that the
// replacement is an ordinary store file.
TEST_P(PrefsDamagedFile, IsMovedAsideAndTheStoreStartsEmptyAndWorks) {
    TestDir dir;
    GetParam().make(dir.file());
    // Read before the store opens, because opening moves this file away.
    const std::string original = readFile(dir.file());

    Errors errors;
    auto s = Store::open(dir.file(), errors.sink());
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_TRUE(contains(errors.lines[0], "moved aside")) << errors.lines[0];
    EXPECT_TRUE(contains(errors.lines[0], "prefs.db")) << errors.lines[0];
    // The store must still be writing to disk here, unlike in the PrefsUnusableFile tests, where
    // it falls back to memory.
    EXPECT_TRUE(s->isPersistent());
    EXPECT_EQ(s->size(), 0u);
    EXPECT_EQ(s->getInt("Dollars"), 0);

    auto kept = filesStartingWith(dir, "prefs.db.damaged-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(readFile(kept[0]) == original) << "the damaged file must be kept as it was";

    s->setInt("Dollars", 77);
    // Closes the first store before the next one opens. With the assignment alone, the new open
    // would run while the old store still had the file.
    s.reset();
    s = Store::open(dir.file(), errors.sink());
    // The list is shared by both opens, so a count of 1 means the second open reported nothing.
    EXPECT_EQ(errors.lines.size(), 1u) << errors.lines.back();
    EXPECT_EQ(s->getInt("Dollars"), 77);
}

// The cases go from files that are no database at all, through store files with missing or
// overwritten bytes, to valid databases with the wrong schema. SQLite itself accepts a zero-length
// file as an empty database, so that case rests on the store's own check. The magic string is
// given its length of 16 because it ends in a zero byte; with 4080 more bytes it fills one
// 4096-byte page.
const DamageCase kDamageCases[] = {
    {"ZeroLength", [](const fs::path& f) { writeFile(f, ""); }},
    {"RandomBytes", [](const fs::path& f) { writeFile(f, randomBytes(8192, 1)); }},
    {"Text", [](const fs::path& f) { writeFile(f, "Sound=1\nDollars=300\n"); }},
    {"SqliteMagicThenGarbage",
     [](const fs::path& f) { writeFile(f, std::string("SQLite format 3\0", 16) + randomBytes(4080, 2)); }},
    {"TruncatedToHalf",
     [](const fs::path& f) {
         writeGoodStore(f);
         // The store has closed by now, so its rows are in the main file. The first page survives
         // whole, but the second half of the pages is gone.
         fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"TruncatedInsideTheHeader",
     [](const fs::path& f) {
         writeGoodStore(f);
         // The SQLite header takes 100 bytes, so this keeps the magic string at the start and
         // loses the rest of the header.
         fs::resize_file(f, 60);
     }},
    {"TablePageOverwritten",
     [](const fs::path& f) {
         writeGoodStore(f);
         std::string bytes = readFile(f);
         ASSERT_GT(bytes.size(), 3 * 4096u);
         // Offset 8200 is 8 bytes into the third page, which runs from 8192 to 12287. The damage
         // ends at 10200, so the header page and the first 8 bytes of this page stay intact and
         // the file still looks like a database at first glance. The size check above keeps the
         // range inside the file.
         bytes.replace(2 * 4096 + 8, 2000, randomBytes(2000, 3));
         writeFile(f, bytes);
     }},
    {"ForeignSqliteFile",
     [](const fs::path& f) {
         rawSql(f, "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores VALUES('a', 1);");
     }},
    {"OurTableWithoutOurMarker",
     [](const fs::path& f) {
         // The table has the right name but was made by plain SQL. If the name were enough, the
         // Dollars row would be read as 5 and the shared test's check for 0 would fail.
         rawSql(
             f,
             "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;"
             "INSERT INTO prefs VALUES('Dollars', 1, 5);");
     }},
    {"NewerSchemaVersion",
     [](const fs::path& f) {
         writeGoodStore(f, 3);
         // Only the version number changes. Dollars is still 300 in the file, yet the store must
         // start empty instead of reading it.
         rawSql(f, "PRAGMA user_version=2");
     }},
    {"TriggerAddedToOurFile",
     [](const fs::path& f) {
         writeGoodStore(f, 3);
         // This trigger empties the table after each insert. A store that accepted the file would
         // lose what it writes, such as the 77 that the shared test expects to read back.
         rawSql(f, "CREATE TRIGGER t AFTER INSERT ON prefs BEGIN DELETE FROM prefs; END;");
     }},
    {"OurTableMissingAColumn",
     [](const fs::path& f) {
         writeGoodStore(f, 3);
         // Dropping the table leaves the user version in the database header as it was, so only
         // the columns give this file away: there is no value column.
         rawSql(f, "DROP TABLE prefs; CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER) WITHOUT ROWID;");
     }},
};

// The case name becomes the last part of the test name, so each must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PrefsDamagedFile, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// SQLite would silently drop a WAL with a broken header; the main file still holds everything up
// to the last checkpoint, so only the WAL goes aside.
TEST(PrefsDamagedWal, GarbageWalIsMovedAsideAndTheCheckpointedValuesRemain) {
    // A WAL header has 32 bytes. Ten bytes are too short to hold one, while 4120 bytes, the size
    // of one frame with a 4096-byte page, hold a full header with wrong contents.
    for (std::size_t size : {std::size_t(10), std::size_t(4096 + 24)}) {
        SCOPED_TRACE("WAL of " + std::to_string(size) + " bytes");
        TestDir dir;
        writeGoodStore(dir.file());
        fs::path wal = dir.path() / "prefs.db-wal";
        const std::string garbage = randomBytes(size, 4);
        writeFile(wal, garbage);

        Errors errors;
        auto s = Store::open(dir.file(), errors.sink());
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_TRUE(contains(errors.lines[0], "WAL")) << errors.lines[0];
        EXPECT_EQ(s->getInt("Dollars"), 300);
        EXPECT_EQ(s->size(), 201u);
        auto kept = filesStartingWith(dir, "prefs.db-wal.damaged-");
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_TRUE(readFile(kept[0]) == garbage);
        // The main file must stay in place; the 201 keys read above come from it.
        EXPECT_TRUE(filesStartingWith(dir, "prefs.db.damaged-").empty());

        s->setInt("Dollars", 301);
        s.reset();
        EXPECT_EQ(Store::open(dir.file(), errors.sink())->getInt("Dollars"), 301);
        EXPECT_EQ(errors.lines.size(), 1u);
    }
}

// A copy of the files taken while the store is open is what a crash leaves behind. A torn frame at
// the end of the WAL is normal then and must not be reported.
TEST(PrefsDamagedWal, TornFramesAfterACrashAreNotReported) {
    TestDir live, crashed;
    Errors errors;
    writeGoodStore(live.file(), 3);
    auto s = Store::open(live.file(), errors.sink());
    s->setInt("Dollars", 500);
    // Both files are copied while the store is open, since a clean close would move the WAL's
    // contents into the main file and delete the WAL.
    fs::copy_file(live.file(), crashed.file());
    fs::copy_file(live.path() / "prefs.db-wal", crashed.path() / "prefs.db-wal");
    // Adds one frame's length of noise after the valid frames. Recovery stops at the first frame
    // whose checksum does not fit, so the 500 committed before it must survive.
    writeFile(crashed.path() / "prefs.db-wal",
              readFile(crashed.path() / "prefs.db-wal") + randomBytes(4096 + 24, 5));

    auto recovered = Store::open(crashed.file(), errors.sink());
    EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
    EXPECT_EQ(recovered->getInt("Dollars"), 500);
    EXPECT_EQ(recovered->size(), 4u);
}

TEST(PrefsDamagedWal, AWalWithoutItsDatabaseIsMovedAsideNotReplayed) {
    TestDir live, orphan;
    Errors errors;
    auto s = Store::open(live.file(), errors.sink());
    s->setInt("Dollars", 500);
    // Only the WAL is copied, so the orphan directory has no main file, and the 500 must not turn
    // up in the new store.
    fs::copy_file(live.path() / "prefs.db-wal", orphan.path() / "prefs.db-wal");

    auto fresh = Store::open(orphan.file(), errors.sink());
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_TRUE(contains(errors.lines[0], "WAL")) << errors.lines[0];
    EXPECT_EQ(fresh->size(), 0u);
    // Unlike the garbage WAL above, this one is kept under the main file's aside prefix.
    EXPECT_EQ(filesStartingWith(orphan, "prefs.db.damaged-").size(), 1u)
        << "the WAL is kept under the aside name";
    fresh->setInt("Grenades", 3);
    fresh.reset();
    EXPECT_EQ(Store::open(orphan.file(), errors.sink())->getInt("Grenades"), 3);
    EXPECT_EQ(errors.lines.size(), 1u);
}

TEST(PrefsDamagedRows, RowsOfAnUnknownKindAreSkippedAndTheRestLoads) {
    TestDir dir;
    writeGoodStore(dir.file(), 3);
    // Each row breaks the rules in its own way: 9 is not a known type, 'x' is text in an int row,
    // 1099511627776 is 2^40 and too big for a 32-bit int, 1e300 is beyond the range of a float,
    // and the last is a string row that holds a number.
    rawSql(dir.file(),
           "INSERT INTO prefs VALUES('Weird', 9, 1), ('IntAsText', 1, 'x'), ('TooBig', 1, 1099511627776),"
           "('FloatTooBig', 2, 1e300), ('StringAsInt', 3, 4);");
    Errors errors;
    auto s = Store::open(dir.file(), errors.sink());
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_TRUE(contains(errors.lines[0], "ignored 5")) << errors.lines[0];
    EXPECT_EQ(s->getInt("Dollars"), 300);
    // Skipped rows do not count: these are the three Key rows and Dollars.
    EXPECT_EQ(s->size(), 4u);
    for (const char* k : {"Weird", "IntAsText", "TooBig", "FloatTooBig", "StringAsInt"})
        EXPECT_FALSE(s->hasKey(k)) << k;
    s->setInt("Weird", 1); // replaces the bad row, so the next start is clean
    s.reset();
    Store::open(dir.file(), errors.sink());
    ASSERT_EQ(errors.lines.size(), 2u);
    // Skipping a row leaves it in the file. Only Weird was overwritten, so the count drops from 5
    // to 4.
    EXPECT_TRUE(contains(errors.lines[1], "ignored 4")) << errors.lines[1];
}

// A full disk in the middle of a session: the writes that failed stay readable, are reported once,
// and reach the file at the next save() once there is room again.
TEST(PrefsFailingDisk, WritesThatFailAreKeptAndSavedOnceThereIsRoom) {
    TestDir dir;
    Errors errors;
    auto s = Store::open(dir.file(), errors.sink());
    // This write lands while there is room, so the file has an older value, 1, to show later that
    // the failed writes did not reach it.
    s->setInt("Dollars", 1);
    ASSERT_TRUE(errors.lines.empty());

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // Growing a file past the limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error that the store can handle.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit full = before;
    // Only the soft limit is lowered. The hard limit stays as it was, so an ordinary user can
    // raise the soft one again.
    full.rlim_cur = rlim_t(fs::file_size(dir.path() / "prefs.db-wal")); // no file may grow
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    // The four calls touch Dollars three times, so the store must keep their order: set to 2,
    // deleted, then set to 3, which is the value expected from memory and, after the save, from
    // the file.
    s->setInt("Dollars", 2);
    s->setString("Country", "PT");
    s->deleteKey("Dollars");
    s->setInt("Dollars", 3);
    // The limit is lifted before the signal handler comes back, so the low limit is never in force
    // with the default action. Both happen before the checks, because a failed ASSERT leaves the
    // test at once.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(errors.lines.size(), 1u) << "one line for a run of failures";
    EXPECT_TRUE(contains(errors.lines[0], "cannot save")) << errors.lines[0];
    EXPECT_EQ(s->getInt("Dollars"), 3);
    EXPECT_EQ(s->getString("Country"), "PT");
    // A second store reads the file while the first is still open, so it sees what is on disk and
    // not what the first one holds in memory.
    EXPECT_EQ(Store::open(dir.file(), errors.sink())->getInt("Dollars"), 1)
        << "the failed writes did not land";

    s->save();
    s.reset();
    auto reopened = Store::open(dir.file(), errors.sink());
    EXPECT_EQ(reopened->getInt("Dollars"), 3);
    EXPECT_EQ(reopened->getString("Country"), "PT");
    EXPECT_EQ(errors.lines.size(), 1u);
}

// No file may grow while it lives: the disk is full.
class FullDisk {
public:
    // Takes the same steps as the test above, but the destructor undoes them even when an ASSERT
    // leaves the scope early. The WAL must already exist, because file_size throws without it. The
    // limit holds for the whole process, not just for this file.
    explicit FullDisk(const fs::path& wal) {
        getrlimit(RLIMIT_FSIZE, &before_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = before_;
        full.rlim_cur = rlim_t(fs::file_size(wal));
        setrlimit(RLIMIT_FSIZE, &full);
    }
    // Lifts the limit first, so that the old signal handler does not return while writes can still
    // hit it.
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit before_{};
    void (*oldHandler_)(int) = nullptr;
};

// The whole-store rewrite inside save() fails at COMMIT: that is reported too, and every value stays
// in memory so a later save or the close, once there is room, writes them all.
TEST(PrefsFailingDisk, ASaveThatFailsAtCommitIsReportedAndALaterSaveKeepsEveryKey) {
    // The first pass recovers through a second save, the second pass through the close alone.
    for (const bool saveAgain : {true, false}) {
        SCOPED_TRACE(saveAgain ? "saved again" : "closed");
        TestDir dir;
        Errors errors;
        auto s = Store::open(dir.file(), errors.sink());
        for (int i = 0; i < 400; ++i)
            s->setInt(prefs::key("Key", i, ""), i);
        {
            FullDisk full(dir.path() / "prefs.db-wal");
            s->setInt("Key0", -1); // fails: the store must rewrite everything at the next save
            // Each key goes from i to -i, so a value that was left behind shows up. Key0 gets -1
            // instead, because -0 would equal its old value.
            for (int i = 1; i < 400; ++i)
                s->setInt(prefs::key("Key", i, ""), -i);
            s->save();
        }
        // At least one line comes from the failed writes and one from the save. The save ran last,
        // so the last line is the one checked for the commit.
        ASSERT_GE(errors.lines.size(), 2u) << "the failed save is reported as well as the failed writes";
        EXPECT_TRUE(contains(errors.lines.back(), "commit")) << errors.lines.back();
        EXPECT_TRUE(contains(errors.lines.back(), "cannot save")) << errors.lines.back();
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(s->getInt(prefs::key("Key", i, "")), i == 0 ? -1 : -i) << i;
        if (saveAgain) s->save();
        // In the "closed" pass nothing has been saved since the disk was full, so this close has
        // to write all 400 values.
        s.reset();
        auto reopened = Store::open(dir.file(), errors.sink());
        EXPECT_EQ(reopened->size(), 400u);
        for (int i = 0; i < 400; ++i)
            ASSERT_EQ(reopened->getInt(prefs::key("Key", i, "")), i == 0 ? -1 : -i) << i;
    }
}

// Places the store cannot use: report, run from memory, touch nothing.
TEST(PrefsUnusableFile, AParentThatIsAFileFallsBackToMemory) {
    TestDir dir;
    // An ordinary file stands where the path needs a folder, so the store cannot be created below
    // it.
    writeFile(dir.path() / "blocker", "x");
    Errors errors;
    auto s = Store::open(dir.path() / "blocker" / "prefs.db", errors.sink());
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_TRUE(contains(errors.lines[0], "memory")) << errors.lines[0];
    EXPECT_FALSE(s->isPersistent());
    s->setInt("Dollars", 4);
    EXPECT_EQ(s->getInt("Dollars"), 4);
    EXPECT_EQ(readFile(dir.path() / "blocker"), "x");
}

TEST(PrefsUnusableFile, ADirectoryInPlaceOfTheFileFallsBackToMemoryAndStays) {
    TestDir dir;
    fs::create_directory(dir.file());
    // A file inside shows afterwards that the directory was neither emptied nor replaced.
    writeFile(dir.file() / "inside", "x");
    Errors errors;
    auto s = Store::open(dir.file(), errors.sink());
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_FALSE(s->isPersistent());
    s->setString("Country", "NL");
    EXPECT_EQ(s->getString("Country"), "NL");
    EXPECT_TRUE(fs::is_directory(dir.file()));
    EXPECT_EQ(readFile(dir.file() / "inside"), "x");
}

// Permissions do not stop root, so these run as an ordinary user.
TEST(PrefsUnusableFile, AReadOnlyFileKeepsItsValuesForTheSessionAndIsNotTouched) {
    prefs_test::asOrdinaryUser([] {
        TestDir dir;
        writeGoodStore(dir.file(), 3);
        // Only the file loses its write permission. The folder can still be changed, so moving the
        // file aside would be possible, and the last check makes sure that it does not happen.
        fs::permissions(dir.file(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const std::string before = readFile(dir.file());

        Errors errors;
        auto s = Store::open(dir.file(), errors.sink());
        ASSERT_EQ(errors.lines.size(), 1u);
        EXPECT_TRUE(contains(errors.lines[0], "read-only")) << errors.lines[0];
        EXPECT_FALSE(s->isPersistent());
        EXPECT_EQ(s->getInt("Dollars"), 300);
        s->setInt("Dollars", 1);
        EXPECT_EQ(s->getInt("Dollars"), 1);
        // Closed before the comparison, so that a write made during the close would be noticed
        // too.
        s.reset();
        EXPECT_TRUE(readFile(dir.file()) == before);
        EXPECT_TRUE(filesStartingWith(dir, "prefs.db.damaged-").empty());
    });
}

// A read-only folder (a locked-down profile, a read-only mount): the player's progress still loads,
// including what a crash left in the WAL, and the line says it will not be saved.
TEST(PrefsUnusableFile, AReadOnlyDirectoryLoadsTheValuesWithoutMovingTheFile) {
    for (const bool walLeft : {false, true}) {
        SCOPED_TRACE(walLeft ? "with a WAL" : "checkpointed");
        prefs_test::asOrdinaryUser([walLeft] {
            TestDir dir;
            fs::path sub = dir.path() / "ro";
            writeGoodStore(sub / "prefs.db", 3);
            if (walLeft) {
                // Values only in the WAL, as after a crash: copy the files while the writer is open.
                auto writer = Store::open(sub / "prefs.db");
                writer->setInt("Dollars", 555);
                // Copied while the writer is open: the main copy still has Dollars at 300, and the
                // 555 is only in the WAL copy.
                fs::copy_file(sub / "prefs.db", dir.path() / "copy.db");
                fs::copy_file(sub / "prefs.db-wal", dir.path() / "copy.db-wal");
                writer.reset();
                // Closing the writer brought the 555 into this file, so it is replaced by the
                // earlier copy. It has to be removed first because copy_file does not overwrite;
                // the WAL is already gone after the clean close.
                fs::remove(sub / "prefs.db");
                fs::copy_file(dir.path() / "copy.db", sub / "prefs.db");
                fs::copy_file(dir.path() / "copy.db-wal", sub / "prefs.db-wal");
            }
            std::vector<fs::path> expected;
            for (const auto& e : fs::directory_iterator(sub))
                expected.push_back(e.path().filename());
            // A directory is listed in no particular order, so both lists are sorted before they
            // are compared.
            std::sort(expected.begin(), expected.end());
            // Without write permission on the folder its files can be listed and opened, but none
            // can be created, renamed or deleted.
            fs::permissions(sub, fs::perms::owner_read | fs::perms::owner_exec);

            Errors errors;
            auto s = Store::open(sub / "prefs.db", errors.sink());
            ASSERT_EQ(errors.lines.size(), 1u);
            EXPECT_TRUE(contains(errors.lines[0], "will not be saved")) << errors.lines[0];
            EXPECT_FALSE(s->isPersistent());
            // With a WAL the 555 can come only from there, so reading the main file alone would
            // give 300 and fail.
            EXPECT_EQ(s->getInt("Dollars"), walLeft ? 555 : 300);
            EXPECT_EQ(s->size(), 4u);
            s->setInt("Dollars", 2);
            EXPECT_EQ(s->getInt("Dollars"), 2);
            s.reset();
            // Files can be deleted only from a folder with write permission, so it is given back
            // before the temporary directory goes away.
            fs::permissions(sub, fs::perms::owner_all);
            std::vector<fs::path> names;
            for (const auto& e : fs::directory_iterator(sub))
                names.push_back(e.path().filename());
            std::sort(names.begin(), names.end());
            // Equal lists mean that the store left no aside copy or helper file behind and removed
            // nothing.
            EXPECT_EQ(names, expected);
        });
    }
}

} // namespace
