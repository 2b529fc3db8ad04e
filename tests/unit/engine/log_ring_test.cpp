/*
 * Checks the log's three outputs: a ring of recent lines in memory, an echo to stderr and an
 * optional file. Each logged line gets the next sequence number, and readers ask the ring for
 * lines newer than a number they have seen. The echo and the file fold repeated lines into a
 * count, while the ring keeps each one. The tests turn the echo off unless it is what they check,
 * and capture stderr around the calls when it is.
 */
#include "platform/engine/log.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

namespace engine {
namespace {

// Keeps the order in which the log returned the lines, so comparing the result checks order as
// well as content.
std::vector<std::string> texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> out;
    for (const LogLine& l : lines)
        out.push_back(l.text);
    return out;
}

std::vector<uint64_t> seqs(const std::vector<LogLine>& lines) {
    std::vector<uint64_t> out;
    for (const LogLine& l : lines)
        out.push_back(l.seq);
    return out;
}

TEST(Log, FullRingDropsTheOldestAndKeepsSequenceNumbers) {
    Log log(3);
    log.setEcho(false);
    // Five lines go into three slots, so 1 and 2 are overwritten. lastSeq counts lines ever
    // logged, size those still held.
    for (int i = 1; i <= 5; ++i)
        log.info("line " + std::to_string(i));
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(log.lastSeq(), 5u);
    // Numbers start at 1, so 0 asks for whatever the ring still holds.
    const auto all = log.since(0);
    EXPECT_EQ(texts(all), (std::vector<std::string>{"line 3", "line 4", "line 5"}));
    EXPECT_EQ(seqs(all), (std::vector<uint64_t>{3, 4, 5}));
    EXPECT_FALSE(log.contains("line 2", LogLevel::Info)); // overwritten
    EXPECT_TRUE(log.contains("line 3", LogLevel::Info));
}

TEST(Log, SinceReturnsOnlyNewerLines) {
    Log log(8);
    log.setEcho(false);
    EXPECT_EQ(log.lastSeq(), 0u);
    EXPECT_TRUE(log.since(0).empty());
    log.info("a");
    log.error("b");
    log.info("c");
    // The given number is itself left out: a, b and c are 1, 2 and 3, so since(1) starts at b.
    EXPECT_EQ(texts(log.since(1)), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(texts(log.since(2)), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(log.since(3).empty());
    // A number past the newest line is no error; there is just nothing newer.
    EXPECT_TRUE(log.since(100).empty());
}

TEST(Log, RingBoundaryCapacities) {
    // Capacity 1 keeps only the newest; capacity 0 keeps nothing but still numbers the lines.
    Log one(1);
    one.setEcho(false);
    one.info("x");
    one.error("y");
    // Must stop the test on failure, since the lines below index the first element.
    ASSERT_EQ(one.since(0).size(), 1u);
    EXPECT_EQ(one.since(0)[0].text, "y");
    EXPECT_EQ(one.since(0)[0].seq, 2u);
    EXPECT_EQ(one.since(0)[0].level, LogLevel::Error);

    Log none(0);
    none.setEcho(false);
    none.info("x");
    none.info("y");
    EXPECT_EQ(none.lastSeq(), 2u);
    EXPECT_TRUE(none.since(0).empty());
    EXPECT_FALSE(none.contains("x", LogLevel::Info));
}

TEST(Log, ClearDropsLinesButNeverReusesSequenceNumbers) {
    Log log(4);
    log.setEcho(false);
    log.info("before");
    log.info("before 2");
    log.clear();
    EXPECT_EQ(log.size(), 0u);
    EXPECT_FALSE(log.contains("before", LogLevel::Info));
    log.info("after");
    const auto lines = log.since(0);
    ASSERT_EQ(lines.size(), 1u);
    // The two dropped lines had 1 and 2. Starting over at 1 would make a reader that remembers 2
    // miss this line.
    EXPECT_EQ(lines[0].seq, 3u);
    EXPECT_EQ(lines[0].text, "after");
}

TEST(Log, ContainsMatchesSubstringOfTheGivenLevelOnly) {
    Log log(8);
    log.setEcho(false);
    log.info("Player spawned at Gate");
    log.error("Enemy on Level/Enemies/E1: update: null reference");
    EXPECT_TRUE(log.contains("spawned", LogLevel::Info));
    EXPECT_FALSE(log.contains("spawned", LogLevel::Error));
    EXPECT_TRUE(log.contains("null reference", LogLevel::Error));
    EXPECT_FALSE(log.contains("null reference", LogLevel::Info));
    EXPECT_FALSE(log.contains("error:", LogLevel::Error)); // the stored text has no prefix
    EXPECT_TRUE(log.contains("", LogLevel::Info));
}

TEST(Log, StderrEchoPrefixesErrorsOnly) {
    Log log(8);
    // A new log echoes by default, so nothing has to be switched on here.
    testing::internal::CaptureStderr();
    log.info("hello");
    log.error("broken");
    log.setEcho(false);
    log.info("silent");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "hello\nerror: broken\n");
    // since(1) skips "hello". The prefix belongs to the terminal and is not part of the stored
    // text.
    EXPECT_EQ(log.since(1)[0].text, "broken");
}

TEST(Log, QuietKeepsFatalErrorsOnTheTerminal) {
    Log log(8);
    log.setEcho(false); // what --quiet does
    testing::internal::CaptureStderr();
    log.info("loaded");
    log.error("Got it"); // the game's own error lines stay in the log file
    log.fatal("cannot open the content folder");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: cannot open the content folder\n");
    EXPECT_TRUE(log.contains("cannot open the content folder", LogLevel::Error)) << "and in the ring";
    Log loud(8);
    // With the echo on, a fatal line could be printed by both the echo and the forced output; it
    // must appear once.
    testing::internal::CaptureStderr();
    loud.fatal("shown once");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: shown once\n");
}

TEST(Log, FileAppendsEachLineAsItIsLogged) {
    // The process id keeps test runs at the same time off each other's file.
    const auto path =
        std::filesystem::temp_directory_path() / ("sp_log_" + std::to_string(::getpid()) + ".txt");
    {
        // The inner scope closes this stream, so its text is on disk before the log opens the file
        // to append.
        std::ofstream existing(path);
        existing << "old run\n";
    }
    // Opens the file anew on each call, so it sees what has been written out, not what the log may
    // still be buffering.
    auto readAll = [&] {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    {
        Log log(8);
        log.setEcho(false);
        // Opening a file does not bring in lines logged earlier.
        log.info("not in the file");
        ASSERT_TRUE(log.openFile(path));
        log.info("first");
        log.error("second");
        // Line-buffered: the lines are on disk while the log is still open.
        EXPECT_EQ(readAll(), "old run\nfirst\nsecond\n");
        log.closeFile();
        log.info("after close");
    }
    EXPECT_EQ(readAll(), "old run\nfirst\nsecond\n");
    std::filesystem::remove(path);

    Log log(8);
    // A missing folder makes openFile return false and does not throw.
    EXPECT_FALSE(log.openFile("/nonexistent-dir/for/sure/log.txt"));
}

TEST(Log, RepeatedLinesCollapseOnTheTerminalButNotInTheRing) {
    Log log(16);
    testing::internal::CaptureStderr();
    // The first line is printed at once and the next two are just counted. The count comes out
    // when a different line arrives, here the error.
    for (int i = 0; i < 3; ++i)
        log.info("Do Fire 3");
    log.error("Do Fire 3"); // another level is another line
    log.info("Do Fire 3");
    log.info("other");
    log.info("other");
    // Writes the count of the second "other" now, without waiting for another line.
    log.flushRepeats();
    // Still the same text as the last printed line, so it is not shown again but counted as 1, and
    // that count is written when "last" arrives. Hence the two equal count lines in a row.
    log.info("other"); // a flushed run starts counting again
    log.info("last");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Do Fire 3\n(last line repeated 2 more times)\nerror: Do Fire 3\nDo Fire 3\nother\n"
                   "(last line repeated 1 more time)\n(last line repeated 1 more time)\nlast\n");
    // 3 + 1 + 1 + 2 + 1 + 1 lines were logged; the ring of 16 has room for them.
    EXPECT_EQ(log.size(), 9u); // the driver's ring keeps every line
}

TEST(Log, FileGetsThePendingCountWhenClosed) {
    const auto path =
        std::filesystem::temp_directory_path() / ("sp_log_rep_" + std::to_string(::getpid()) + ".txt");
    // The log appends, so a file left under this name would spoil the exact comparison below.
    std::filesystem::remove(path);
    {
        Log log(4);
        log.setEcho(false);
        ASSERT_TRUE(log.openFile(path));
        // One line is written and 59 are pending. The count is not limited by the ring's 4 slots.
        for (int i = 0; i < 60; ++i)
            log.info("tick");
    } // the destructor writes the count of the run still open
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_EQ(ss.str(), "tick\n(last line repeated 59 more times)\n");
    std::filesystem::remove(path);
}

} // namespace
} // namespace engine
