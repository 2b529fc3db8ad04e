/*
 * Plays missions back to back in one process, cycling through a range of levels, to show whether
 * memory keeps growing. After each mission it samples resident memory and prints a JSON line; the
 * sample at the end of the warm-up is then compared with the last one. The verdict goes into a
 * summary line and the returned report. Lost missions are counted and reported but neither stop
 * the run nor affect the verdict.
 */
#include "apps/sim/soak.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <unistd.h>

#include "apps/driver/host.h"
#include "apps/sim/campaign.h"
#include "platform/engine/engine.h"
#include "platform/engine/json.h"
#include "platform/engine/scene.h"

namespace bot {

namespace {

// The first missions fill caches (navmeshes, clips, pools): growth is measured from after them.
int warmUp(int missions) {
    // Integer division: 250 missions warm up for 25. The result is at least 1, so there is a
    // mission to take the base from.
    return missions < 10 ? 1 : missions / 10;
}

// What steady growth means: more than this over the run after the warm-up, in KiB.
long long allowanceKiB(long long base) {
    // Up to a base of 262144 KiB the fixed 65536 KiB applies; above that a quarter of the base is
    // larger, so 409600 KiB allows 102400.
    return std::max<long long>(64 * 1024, base / 4);
}

std::size_t liveObjects(engine::Engine& e) {
    std::size_t n = e.persistentScene().objectCount();
    for (const auto& scene : e.scenes())
        n += scene->objectCount();
    return n;
}

} // namespace

// The second field of statm is the resident size in pages: 5000 pages of 4096 bytes give 20000
// KiB. 0 means it could not be read.
long long residentKiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long long pages = 0, resident = 0;
    const int read = std::fscanf(f, "%lld %lld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? resident * (::sysconf(_SC_PAGESIZE) / 1024) : 0;
}

SoakReport soak(driver::Driver& driver, driver::Host& host, Bot& bot, int missions, int first, int last,
                const std::function<void(const std::string&)>& print,
                const std::function<void(const std::string&)>& report) {
    namespace json = engine::json;
    SoakReport out;
    const int span = last - first + 1;
    for (int i = 0; i < missions && !host.engine().quitRequested(); ++i) {
        // With levels 2 to 4 the span is 3, so the missions play 2, 3, 4, 2 and so on. Needs first
        // <= last: a span of 0 would divide by zero.
        const int level = first + i % span;
        const auto start = std::chrono::steady_clock::now();
        const MissionResult r = playMission(driver, host, bot, level);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long long rss = residentKiB();
        json::Value line = json::Value::object({});
        line.set("mission", json::Value::integer(i + 1));
        line.set("level", json::Value::integer(level));
        line.set("outcome", json::Value::string(r.complete ? "complete" : "failed"));
        line.set("wallSeconds", json::Value::number(std::round(wall * 1000) / 1000));
        line.set("seconds", json::Value::number(std::round(r.seconds * 1000) / 1000));
        line.set("rssKiB", json::Value::integer(rss));
        line.set("liveObjects", json::Value::integer(static_cast<int64_t>(liveObjects(host.engine()))));
        print(json::write(line));
        ++out.missions;
        if (!r.complete) {
            ++out.failed;
            report("strikepoint-sim: soak mission " + std::to_string(i + 1) + " (level " +
                   std::to_string(level) + ") failed: " + r.reason);
        }
        if (i + 1 == warmUp(missions)) out.firstRssKiB = rss;
        out.lastRssKiB = rss;
    }
    // No verdict without a mission after the warm-up, so a soak of one mission never counts as
    // growing, nor does one whose base could not be read.
    out.growing = out.missions > warmUp(missions) && out.firstRssKiB > 0 &&
                  out.lastRssKiB - out.firstRssKiB > allowanceKiB(out.firstRssKiB);
    json::Value summary = json::Value::object({});
    summary.set("missions", json::Value::integer(out.missions));
    summary.set("failed", json::Value::integer(out.failed));
    summary.set("rssKiBAfterWarmUp", json::Value::integer(out.firstRssKiB));
    summary.set("rssKiBAtEnd", json::Value::integer(out.lastRssKiB));
    summary.set("memoryGrowing", json::Value::boolean(out.growing));
    print(json::write(summary));
    if (out.growing)
        report("strikepoint-sim: soak: resident memory grew from " + std::to_string(out.firstRssKiB) + " KiB to " +
               std::to_string(out.lastRssKiB) + " KiB after the warm-up");
    return out;
}

} // namespace bot
