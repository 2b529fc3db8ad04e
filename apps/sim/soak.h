// --soak N: the bot plays N missions in a row in one process (levels cycling through the range) and
// each mission prints one JSON line with its wall time, game time, resident memory and live objects.
// A last line sums it up; the run fails when memory keeps growing (a lost mission is reported, not a
// failure of the run).
#pragma once

#include <functional>
#include <string>

namespace driver {
class Driver;
class Host;
} // namespace driver

namespace bot {

class Bot;

struct SoakReport {
    int missions = 0;
    int failed = 0;
    long long firstRssKiB = 0; // after the warm-up missions
    long long lastRssKiB = 0;
    bool growing = false; // resident memory grew by more than the allowance after the warm-up
};

long long residentKiB(); // this process's resident set, from /proc/self/statm; 0 when unknown

// Runs the missions; every line goes to `print`, every failure's reason to `report`.
SoakReport soak(driver::Driver& driver, driver::Host& host, Bot& bot, int missions, int first, int last,
                const std::function<void(const std::string&)>& print,
                const std::function<void(const std::string&)>& report);

} // namespace bot
