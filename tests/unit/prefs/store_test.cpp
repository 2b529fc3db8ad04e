// The store's rules: defaults, exact keys, one type per key, deletion, and values that survive reopening.
#include "platform/prefs/store.h"
#include "tests/unit/prefs/test_dir.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <variant>

using prefs::Store;
using prefs_test::Errors;
using prefs_test::TestDir;

namespace {

// Most rules must hold the same on disk and in memory; the file-backed store is reopened before
// reading so the rules are checked against what came back from the file.
class PrefsRules : public ::testing::TestWithParam<bool> {
protected:
    // The suite is instantiated with ::testing::Bool(), so each rule runs once with false for
    // memory and once with true for the file.
    bool onDisk() const { return GetParam(); }
    std::unique_ptr<Store> open() {
        // Each on-disk call names the same file, so a later call finds what an earlier store
        // wrote. A memory store has no file to return to, so calling this a second time would hand
        // back an empty one.
        return onDisk() ? Store::open(dir_.file(), errors_.sink()) : Store::openInMemory();
    }
    void SetUp() override { store_ = open(); }
    // The streamed message is evaluated only when the expectation fails, which is just when lines
    // is not empty, so front() never runs on an empty vector. Any error line the store reports
    // during a rule fails that rule, even if all the values read back correctly.
    void TearDown() override { EXPECT_TRUE(errors_.lines.empty()) << errors_.lines.front(); }
    // Closes and reopens the file; the memory store just goes on.
    Store& reopened() {
        if (onDisk()) {
            // The old store must be gone before the new one opens. A bare assignment would run
            // open() first and leave two connections on the file for a moment. A reference taken
            // from *store_ before this call dangles afterwards, so tests use the returned one.
            store_.reset();
            store_ = open();
        }
        return *store_;
    }

    // The order of these members matters. They are destroyed in reverse, so the store closes
    // first, while the error list its sink points into still exists, and the directory is removed
    // last.
    TestDir dir_;
    Errors errors_;
    std::unique_ptr<Store> store_;
};

// The generator turns the bool into a readable suffix, so a failing rule shows whether it broke
// OnDisk or InMemory instead of ending in a bare index.
INSTANTIATE_TEST_SUITE_P(DiskAndMemory, PrefsRules, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "OnDisk" : "InMemory"; });

TEST_P(PrefsRules, AbsentKeysReadZeroOrTheReadersDefault) {
    Store& s = *store_;
    EXPECT_EQ(s.getInt("LevelsCleared"), 0);
    EXPECT_EQ(s.getFloat("Sensitivity"), 0.0f);
    EXPECT_EQ(s.getString("ConsentReceived"), "");
    // An explicit default has to win over the zero value of the type. Here 1, -1, 0.5 and "false"
    // all differ from what the reads above return.
    EXPECT_EQ(s.getInt("Sound", 1), 1);
    EXPECT_EQ(s.getInt("SelectedGunIndex", -1), -1);
    EXPECT_EQ(s.getFloat("Sensitivity", 0.5f), 0.5f);
    EXPECT_EQ(s.getString("ConsentReceived", "false"), "false");
    EXPECT_FALSE(s.hasKey("Sound"));
    EXPECT_EQ(s.size(), 0u) << "a read must not create the key";
}

TEST_P(PrefsRules, KeysAreExactAndCaseSensitive) {
    store_->setInt("Sound", 7);
    Store& s = reopened();
    EXPECT_EQ(s.getInt("Sound"), 7);
    // Near misses of "Sound": other case, a blank after or before, one letter short, one letter
    // long, and empty. A lookup that folded case, trimmed or matched a prefix would find one of
    // them.
    for (const char* other : {"sound", "SOUND", "Sound ", " Sound", "Soun", "Sounds", ""}) {
        EXPECT_FALSE(s.hasKey(other)) << '"' << other << '"';
        // The default -5 is neither the stored 7 nor the plain zero, so a wrong match cannot pass
        // for an absent key.
        EXPECT_EQ(s.getInt(other, -5), -5) << '"' << other << '"';
    }
}

// Each key is written twice with different types: int then float, string then int, float then
// string.
TEST_P(PrefsRules, AWriteOfAnotherTypeReplacesTheValue) {
    store_->setInt("PolicyAgreed", 1);
    store_->setFloat("PolicyAgreed", 1.5f);
    store_->setString("Sensitivity", "high");
    store_->setInt("Sensitivity", 3);
    store_->setFloat("Animation", 2.0f);
    store_->setString("Animation", "Played");
    Store& s = reopened();
    // Six writes leave three keys, so the older value is replaced and not kept beside the new one
    // under its own type.
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s.getFloat("PolicyAgreed"), 1.5f);
    EXPECT_EQ(s.getInt("Sensitivity"), 3);
    EXPECT_EQ(s.getString("Animation"), "Played");
}

// The value is there, but a reader of another type gets its own default, never a conversion.
TEST_P(PrefsRules, ReadingAsAnotherTypeReturnsTheDefault) {
    store_->setInt("Dollars", 250);
    store_->setFloat("Sensitivity", 0.75f);
    // This text would parse as a number, so getInt returning 0 below shows that no conversion is
    // tried.
    store_->setString("Country", "42");
    Store& s = reopened();
    EXPECT_EQ(s.getFloat("Dollars"), 0.0f);
    EXPECT_EQ(s.getFloat("Dollars", 9.0f), 9.0f);
    EXPECT_EQ(s.getString("Dollars"), "");
    EXPECT_EQ(s.getString("Dollars", "none"), "none");
    EXPECT_EQ(s.getInt("Sensitivity"), 0);
    // The plain read above returns 0, which truncating 0.75 would also give. Only the default of
    // -1 tells the two apart.
    EXPECT_EQ(s.getInt("Sensitivity", -1), -1);
    EXPECT_EQ(s.getString("Sensitivity", "x"), "x");
    EXPECT_EQ(s.getInt("Country"), 0);
    EXPECT_EQ(s.getInt("Country", 7), 7);
    EXPECT_EQ(s.getFloat("Country", 1.0f), 1.0f);
    for (const char* k : {"Dollars", "Sensitivity", "Country"})
        EXPECT_TRUE(s.hasKey(k)) << k;
}

TEST_P(PrefsRules, DeleteKeyRemovesOnlyThatKey) {
    // Zero is a real value here: the key exists although a plain read would return the same 0 for
    // an absent one.
    store_->setInt("FirstTime", 0);
    store_->setInt("UserFirstTime", 0);
    store_->deleteKey("FirstTime");
    // Deleting a key that was never written must be silent, because TearDown fails the test on any
    // error line.
    store_->deleteKey("NeverWritten");
    Store& s = reopened();
    EXPECT_FALSE(s.hasKey("FirstTime"));
    EXPECT_EQ(s.getInt("FirstTime", 3), 3);
    // This key ends with the deleted name, so a deletion by pattern instead of by whole key would
    // take it too.
    EXPECT_TRUE(s.hasKey("UserFirstTime"));
}

TEST_P(PrefsRules, DeleteAllRemovesEveryKeyAndTheStoreGoesOn) {
    store_->setInt("Dollars", 100);
    store_->setFloat("Sensitivity", 0.2f);
    store_->setString("RateUsClicked", "true");
    store_->deleteAll();
    // The size is read before reopening, so the deletion must show in the live store and not only
    // in the file.
    EXPECT_EQ(store_->size(), 0u);
    // A write after the wipe proves that the store still accepts keys. It is also the one key that
    // has to be there after reopening.
    store_->setInt("Grenades", 2);
    Store& s = reopened();
    EXPECT_EQ(s.size(), 1u);
    EXPECT_FALSE(s.hasKey("Dollars"));
    EXPECT_FALSE(s.hasKey("Sensitivity"));
    EXPECT_FALSE(s.hasKey("RateUsClicked"));
    EXPECT_EQ(s.getInt("Grenades"), 2);
}

// The loop writes strings of 0 to 49 characters, each longer than the last, and ends with the int
// 49. The final "FR" is much shorter than the value it replaces, so any leftover tail would show.
TEST_P(PrefsRules, RewritingAKeyKeepsTheLastValue) {
    for (int i = 0; i < 50; ++i) {
        store_->setInt("Dollars", i);
        store_->setString("Country", std::string(std::size_t(i), 'x'));
    }
    store_->setString("Country", "FR");
    Store& s = reopened();
    EXPECT_EQ(s.getInt("Dollars"), 49);
    EXPECT_EQ(s.getString("Country"), "FR");
    EXPECT_EQ(s.size(), 2u);
}

TEST_P(PrefsRules, GunKeysAreBuiltInDecimalWithoutPadding) {
    // Keys are written through prefs::key and read back as literals, which pins the exact spelling
    // that saved files depend on. A change of format would make existing values unreachable.
    store_->setInt(prefs::key("Gun", 12, "Bought"), 1);
    store_->setInt(prefs::key("Gun", 2, "Bought"), 1);
    Store& s = reopened();
    EXPECT_EQ(s.getInt("Gun12Bought"), 1);
    EXPECT_EQ(s.getInt("Gun2Bought"), 1);
    // Neither a number cut to its first digit nor one padded to two digits may exist.
    EXPECT_FALSE(s.hasKey("Gun1Bought"));
    EXPECT_FALSE(s.hasKey("Gun02Bought"));
}

TEST(PrefsKey, JoinsPrefixNumberAndSuffix) {
    struct Case {
        std::string_view prefix;
        int n;
        std::string_view suffix;
        std::string expected;
    };
    // The cases cover an empty prefix, an empty suffix, zero, a negative number and both limits of
    // int. INT_MIN has no positive counterpart in int, so a builder that negated the number before
    // printing it would overflow.
    const Case cases[] = {
        {"Gun", 12, "Bought", "Gun12Bought"},
        {"Gun", 0, "Bought", "Gun0Bought"},
        {"Gun", 7, "", "Gun7"},
        {"", 3, "Bought", "3Bought"},
        {"Pause_Level_", -1, "", "Pause_Level_-1"},
        {"N", INT_MAX, "", "N2147483647"},
        {"N", INT_MIN, "x", "N-2147483648x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(prefs::key(c.prefix, c.n, c.suffix), c.expected);
}

// Values at the edges of each type, and keys that would break SQL built from text, all come back
// bit for bit from the file.
TEST(PrefsFile, ValuesAndKeysComeBackExactlyAfterReopening) {
    using Value = std::variant<int, float, std::string>;
    const std::string longText(200000, 'L');
    // The literal is split after \xA7 because a hex escape takes every hex digit that follows, and
    // the "a" of "ais" would be read as part of it. The text holds UTF-8 sequences of two, three
    // and four bytes.
    const std::string utf8 = "Fran\xC3\xA7"
                             "ais \xE2\x82\xAC \xF0\x9F\x94\xAB \xE6\x97\xA5\xE6\x9C\xAC";
    // The length is passed because construction from a plain literal would stop at the NUL and
    // leave just "a".
    const std::string withNul("a\0b", 3);
    // The type of each initializer selects the variant's alternative, and with it the setter and
    // getter used below. Strings held as values are therefore spelled std::string. Keys must stay
    // distinct, since the size check compares the store with the length of this table.
    const std::pair<std::string, Value> cases[] = {
        {"IntMin", std::numeric_limits<int>::min()},
        {"IntMax", std::numeric_limits<int>::max()},
        {"IntMinusOne", -1},
        {"IntZero", 0},
        {"FloatThird", 1.0f / 3.0f},
        {"FloatPointOne", 0.1f},
        {"FloatWhole", 2.0f},
        {"FloatNegativeZero", -0.0f},
        {"FloatMax", std::numeric_limits<float>::max()},
        {"FloatLowest", std::numeric_limits<float>::lowest()},
        {"FloatDenormal", std::numeric_limits<float>::denorm_min()},
        {"FloatInfinity", std::numeric_limits<float>::infinity()},
        {"FloatMinusInfinity", -std::numeric_limits<float>::infinity()},
        {"StringEmpty", std::string()},
        {"StringLong", longText},
        {"StringUtf8", utf8},
        {"StringNul", withNul},
        {"StringSql", std::string("'); DROP TABLE prefs; --")},
        {"it's", 1},
        {"say \"hi\"", 2},
        {"100%_done", 3},
        {"a;b;c", 4},
        {"'); DELETE FROM prefs; --", 5},
        {"?1", 6},
        {"", 7},
        {utf8, 8},
        {withNul, 9},
        {"\\n\n\t", 10},
    };

    TestDir dir;
    Errors errors;
    {
        // The store lives only in this block, so the file is closed before the second open and the
        // values below must come from disk.
        auto s = Store::open(dir.file(), errors.sink());
        for (const auto& [k, v] : cases) {
            if (const int* i = std::get_if<int>(&v))
                s->setInt(k, *i);
            else if (const float* f = std::get_if<float>(&v))
                s->setFloat(k, *f);
            else
                s->setString(k, std::get<std::string>(v));
        }
    }
    auto s = Store::open(dir.file(), errors.sink());
    EXPECT_TRUE(errors.lines.empty());
    EXPECT_EQ(s->size(), std::size(cases));
    for (const auto& [k, v] : cases) {
        SCOPED_TRACE("key \"" + k + "\"");
        ASSERT_TRUE(s->hasKey(k));
        // The fallbacks 12345 and "default" occur nowhere in the table, so a failed read cannot
        // look like a match. Floats are compared by their bits because -0.0f == 0.0f is true, and
        // a lost sign would otherwise go unnoticed.
        if (const int* i = std::get_if<int>(&v))
            EXPECT_EQ(s->getInt(k, 12345), *i);
        else if (const float* f = std::get_if<float>(&v))
            EXPECT_EQ(std::bit_cast<uint32_t>(s->getFloat(k, 12345.0f)), std::bit_cast<uint32_t>(*f));
        else
            EXPECT_EQ(s->getString(k, "default"), std::get<std::string>(v));
    }
}

// NaN has its own test because it is unequal even to itself, and only its being NaN is required,
// not its exact bits.
TEST(PrefsFile, NanReadsBackAsNan) {
    TestDir dir;
    Errors errors;
    // The temporary store is destroyed at the end of this statement, so the file is closed again
    // before the next line opens it.
    Store::open(dir.file(), errors.sink())->setFloat("Sensitivity", std::numeric_limits<float>::quiet_NaN());
    auto s = Store::open(dir.file(), errors.sink());
    EXPECT_TRUE(errors.lines.empty());
    EXPECT_TRUE(s->hasKey("Sensitivity"));
    // The default is an ordinary number, so a NaN here can only have come from the stored value.
    EXPECT_TRUE(std::isnan(s->getFloat("Sensitivity", 0.5f)));
}

// A second connection sees each write without save() or close: nothing is held back in a
// transaction or a buffer of our own.
TEST(PrefsFile, EachWriteIsCommittedBeforeItReturns) {
    TestDir dir;
    Errors errors;
    // The writer stays open for the whole test. If it closed between the checks, a write that was
    // flushed only on closing would pass as well.
    auto writer = Store::open(dir.file(), errors.sink());
    writer->setInt("Dollars", 10);
    writer->setString("Country", "DE");
    writer->setFloat("Sensitivity", 0.25f);
    // Each check opens a fresh connection, which can see only what the writer has already
    // committed.
    EXPECT_EQ(Store::open(dir.file(), errors.sink())->getInt("Dollars"), 10);
    writer->deleteKey("Country");
    writer->setInt("Dollars", 11);
    {
        auto reader = Store::open(dir.file(), errors.sink());
        EXPECT_EQ(reader->getInt("Dollars"), 11);
        EXPECT_FALSE(reader->hasKey("Country"));
        EXPECT_EQ(reader->getFloat("Sensitivity"), 0.25f);
    }
    writer->deleteAll();
    EXPECT_EQ(Store::open(dir.file(), errors.sink())->size(), 0u);
    EXPECT_TRUE(errors.lines.empty());
}

TEST(PrefsFile, SaveAndCheckpointKeepValuesAndFoldTheWal) {
    TestDir dir;
    Errors errors;
    auto s = Store::open(dir.file(), errors.sink());
    for (int i = 0; i < 20; ++i)
        s->setInt(prefs::key("K", i, ""), i);
    // The store is still open, so its writes sit in the write-ahead log beside the database. This
    // overload of file_size throws if the log does not exist, which also fails the test.
    EXPECT_GT(std::filesystem::file_size(dir.path() / "prefs.db-wal"), 0u);
    s->save();
    s->checkpoint();
    // Overwriting a key after the checkpoint shows that the connection stays usable, and the
    // second connection below finds a value written before it.
    s->setInt("K3", 33);
    s->save();
    EXPECT_EQ(s->getInt("K3"), 33);
    EXPECT_EQ(Store::open(dir.file(), errors.sink())->getInt("K19"), 19);
    EXPECT_TRUE(errors.lines.empty());
}

TEST(PrefsFile, AMissingDirectoryIsCreated) {
    TestDir dir;
    Errors errors;
    // Neither "a" nor "b" exists yet, so more than one level has to be created.
    auto file = dir.path() / "a" / "b" / "prefs.db";
    Store::open(file, errors.sink())->setInt("LevelsCleared", 4);
    auto s = Store::open(file, errors.sink());
    // A store that lived only in memory would answer false here, so this confirms that the nested
    // file is really in use.
    EXPECT_TRUE(s->isPersistent());
    EXPECT_EQ(s->getInt("LevelsCleared"), 4);
    EXPECT_TRUE(errors.lines.empty());
}

TEST(PrefsFile, ANewFileLeavesNoTemporaryFilesBehind) {
    TestDir dir;
    Errors errors;
    // The store closes at the end of this statement. SQLite removes its log and shared-memory
    // files when the last connection closes, so the listing has to wait until then.
    Store::open(dir.file(), errors.sink())->setInt("Dollars", 1);
    std::vector<std::filesystem::path> expected = {"prefs.db"};
    EXPECT_EQ(dir.entries(), expected);
}

TEST(PrefsMemory, NothingReachesTheDisk) {
    auto s = Store::openInMemory();
    EXPECT_FALSE(s->isPersistent());
    s->setInt("Dollars", 5);
    // Both calls must be harmless without a file and leave the value in place.
    s->save();
    s->checkpoint();
    EXPECT_EQ(s->getInt("Dollars"), 5);
}

} // namespace
