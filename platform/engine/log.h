#pragma once
// In-memory log with sequence numbers, echoed to stderr and optionally appended to a file. The ring keeps
// every line; the terminal and the file collapse a run of identical lines into the first one and a count.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Error };

struct LogLine {
    uint64_t seq = 0;                // 1, 2, 3 ... never repeats within one Log
    LogLevel level = LogLevel::Info; // information or error
    std::string text;                // exactly what was logged, no prefix
};

class Log {
public:
    explicit Log(std::size_t capacity = 4096); // keeps the newest `capacity` lines
    static constexpr std::size_t kLineRoom = 80; // text kept in each slot without allocating
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    void info(std::string_view text);                // add an information line
    // An information line formatted printf-style on the stack, for lines logged in play; cut at
    // kFormattedRoom characters.
    void infof(const char* format, ...) __attribute__((format(printf, 2, 3)));
    static constexpr std::size_t kFormattedRoom = 159;
    void error(std::string_view text);               // add an error line ("error: " on stderr only)
    void fatal(std::string_view text);               // an error line that reaches stderr even with echo off
    void add(LogLevel level, std::string_view text); // add a line of either level
    std::vector<LogLine> since(uint64_t seq) const;  // kept lines with a sequence number > seq, oldest first
    uint64_t lastSeq() const;                        // sequence number of the newest line, 0 if none yet
    // Whether any kept line of that level holds substring.
    bool contains(std::string_view substring, LogLevel level) const;
    std::size_t size() const;                          // number of kept lines
    std::size_t capacity() const { return capacity_; } // most lines kept at once
    void setEcho(bool toStderr);                       // echo each line to stderr (default on)
    bool echo() const;                                 // whether lines go to stderr
    // Appends every later line to this file (replacing an open one); false if it cannot be opened.
    bool openFile(const std::filesystem::path& path);
    void closeFile(); // stop writing to the log file
    void clear();     // drop the kept lines; sequence numbers go on
    void flushRepeats(); // write the count of a pending run of identical lines now

private:
    void writeOut(LogLevel level, std::string_view text); // to stderr and the file, under the lock
    void writeRepeats();                                  // the pending count line, under the lock

    std::size_t capacity_;      // ring size
    std::vector<LogLine> ring_; // slots, reused once full
    std::size_t head_ = 0;      // index of the oldest kept line
    std::size_t count_ = 0;     // kept lines
    uint64_t seq_ = 0;          // last sequence number handed out
    bool echo_ = true;          // write to stderr
    std::FILE* file_ = nullptr; // optional log file
    std::string lastText_;      // the last line written out, for collapsing repeats
    LogLevel lastLevel_ = LogLevel::Info;
    bool haveLast_ = false;      // lastText_ holds a line
    uint64_t repeats_ = 0;       // identical lines swallowed since lastText_ was written
    mutable std::mutex mutex_;  // lines may come from loader or request threads
};

} // namespace engine
