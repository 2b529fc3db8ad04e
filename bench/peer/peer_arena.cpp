// Times the soldiers' arena for a fixed number of frames after a warm-up, as the peer's script does, and
// writes the layout that script builds its arena from.
//     peer_arena --soldiers N [--warmup W] [--frames F] [--layout FILE]
// Prints one line: "soldiers N frames F us_per_frame X shots S events E".
#include "bench/physics/arena.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    int soldiers = 50, warmup = 60, frames = 600;
    std::string layoutPath;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--soldiers" && hasValue)
            soldiers = std::atoi(argv[++i]);
        else if (a == "--warmup" && hasValue)
            warmup = std::atoi(argv[++i]);
        else if (a == "--frames" && hasValue)
            frames = std::atoi(argv[++i]);
        else if (a == "--layout" && hasValue)
            layoutPath = argv[++i];
        else {
            std::fprintf(stderr, "usage: peer_arena --soldiers N [--warmup W] [--frames F] [--layout FILE]\n");
            return 2;
        }
    }
    if (soldiers < 1 || soldiers > 100000 || warmup < 0 || frames < 1) {
        std::fprintf(stderr, "peer_arena: soldiers 1..100000, warmup >= 0, frames >= 1\n");
        return 2;
    }
    const bench::ArenaLayout layout(soldiers);
    if (!layoutPath.empty()) {
        std::ofstream out(layoutPath);
        layout.write(out);
        if (!out) {
            std::fprintf(stderr, "peer_arena: cannot write %s\n", layoutPath.c_str());
            return 1;
        }
    }
    bench::Arena arena(layout);
    for (int i = 0; i < warmup; ++i)
        arena.frame();
    const std::size_t shots0 = arena.shots(), events0 = arena.events();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i)
        arena.frame();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
    std::printf("soldiers %d frames %d us_per_frame %.2f shots %zu events %zu\n", soldiers, frames, us / frames,
                arena.shots() - shots0, arena.events() - events0);
    return 0;
}
