// Writes numbered keys until it is killed, confirming each write that returned on stdout.
// Usage: prefs_crash_writer <store file> <run number>
// Protocol: a 4-byte 0 once the store is open, then i + 1 after write i returned.
// Write i stores key "n<i>": an int (run * 1000000 + i) for even i, a string "r<run>-<i>" for odd i.
#include "platform/prefs/store.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool confirm(uint32_t word) {
    return ::write(STDOUT_FILENO, &word, sizeof word) == sizeof word;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <store file> <run number>\n", argv[0]);
        return 2;
    }
    const int run = std::atoi(argv[2]);
    auto store = prefs::Store::open(argv[1], [](std::string_view line) {
        std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
        std::_Exit(3); // the parent treats a missing confirmation as a failed open
    });
    if (!confirm(0)) return 1;
    for (uint32_t i = 0; i < 1000000; ++i) {
        std::string key = prefs::key("n", int(i), "");
        if (i % 2 == 0)
            store->setInt(key, run * 1000000 + int(i));
        else
            store->setString(key, "r" + std::to_string(run) + "-" + std::to_string(i));
        // Kills also land inside checkpoints and fsyncs.
        if (i % 97 == 96) store->checkpoint();
        if (i % 251 == 250) store->save();
        if (!confirm(i + 1)) return 1;
    }
    return 0;
}
