#include "platform/engine/log.h"

#include <algorithm>
#include <cstdarg>

namespace engine {

Log::Log(std::size_t capacity) : capacity_(capacity) {
    // Every slot exists up front with room for a usual line, so logging in play allocates only for a
    // long one.
    ring_.resize(capacity_);
    for (LogLine& line : ring_)
        line.text.reserve(kLineRoom);
}

Log::~Log() {
    flushRepeats();
    closeFile();
}

void Log::info(std::string_view text) {
    add(LogLevel::Info, text);
}

void Log::infof(const char* format, ...) {
    char line[kFormattedRoom + 1];
    std::va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    info(std::string_view(line, n > 0 ? std::min<std::size_t>(std::size_t(n), kFormattedRoom) : 0));
}

void Log::error(std::string_view text) {
    add(LogLevel::Error, text);
}

void Log::fatal(std::string_view text) {
    bool shown;
    {
        std::lock_guard lock(mutex_);
        shown = echo_;
    }
    add(LogLevel::Error, text);
    // What ends the run is never kept off the terminal, whatever --quiet says.
    if (!shown) {
        std::fputs("error: ", stderr);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
}

void Log::add(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    ++seq_;
    if (capacity_ > 0) {
        std::size_t slot;
        if (count_ < capacity_) {
            slot = (head_ + count_) % capacity_;
            ++count_;
        } else {
            slot = head_; // overwrite the oldest
            head_ = (head_ + 1) % capacity_;
        }
        LogLine& line = ring_[slot];
        line.seq = seq_;
        line.level = level;
        line.text.assign(text.data(), text.size()); // reuses the slot's buffer when it is big enough
    }
    if (!echo_ && !file_) return;
    // A line logged every frame would drown the terminal: repeats are only counted until another comes.
    if (haveLast_ && level == lastLevel_ && text == lastText_) {
        ++repeats_;
        return;
    }
    writeRepeats();
    writeOut(level, text);
    lastText_.assign(text.data(), text.size());
    lastLevel_ = level;
    haveLast_ = true;
}

void Log::writeOut(LogLevel level, std::string_view text) {
    if (echo_) {
        if (level == LogLevel::Error) std::fputs("error: ", stderr);
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fputc('\n', stderr);
    }
    if (file_) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fputc('\n', file_); // the file is line-buffered, so this flushes
    }
}

void Log::writeRepeats() {
    if (repeats_ == 0) return;
    char line[64];
    std::snprintf(line, sizeof line, "(last line repeated %llu more time%s)",
                  static_cast<unsigned long long>(repeats_), repeats_ == 1 ? "" : "s");
    repeats_ = 0;
    writeOut(lastLevel_, line);
}

void Log::flushRepeats() {
    std::lock_guard lock(mutex_);
    writeRepeats();
}

std::vector<LogLine> Log::since(uint64_t seq) const {
    std::lock_guard lock(mutex_);
    std::vector<LogLine> out;
    for (std::size_t i = 0; i < count_; ++i) {
        const LogLine& line = ring_[(head_ + i) % capacity_];
        if (line.seq > seq) out.push_back(line);
    }
    return out;
}

uint64_t Log::lastSeq() const {
    std::lock_guard lock(mutex_);
    return seq_;
}

bool Log::contains(std::string_view substring, LogLevel level) const {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count_; ++i) {
        const LogLine& line = ring_[(head_ + i) % capacity_];
        if (line.level == level && std::string_view(line.text).find(substring) != std::string_view::npos)
            return true;
    }
    return false;
}

std::size_t Log::size() const {
    std::lock_guard lock(mutex_);
    return count_;
}

void Log::setEcho(bool toStderr) {
    std::lock_guard lock(mutex_);
    writeRepeats();
    echo_ = toStderr;
    haveLast_ = false;
}

bool Log::echo() const {
    std::lock_guard lock(mutex_);
    return echo_;
}

bool Log::openFile(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    // Line-buffered: a crash loses at most the line being written.
    std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
    std::lock_guard lock(mutex_);
    writeRepeats();
    if (file_) std::fclose(file_);
    file_ = f;
    haveLast_ = false; // a new file starts with its own first line
    return true;
}

void Log::closeFile() {
    std::lock_guard lock(mutex_);
    writeRepeats();
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void Log::clear() {
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < count_; ++i)
        ring_[(head_ + i) % capacity_].text.clear();
    head_ = 0;
    count_ = 0;
}

} // namespace engine
