// Prints, after the usual table, the ratio of each "name/ours" benchmark to its "name/raw" twin: one
// ratio per repetition pair (run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true
// so the two of a pair share the machine's mood) and their median. Also the growth of the arena's frame
// cost from one soldier count to the next.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

inline double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()].push_back(r.GetAdjustedRealTime());
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %10s %10s %8s   %s\n", "ratio (ours / raw)", "ours", "raw", "median", "per pair");
        for (const auto& [name, ours] : times_) {
            auto at = name.find("/ours");
            if (at == std::string::npos) continue;
            std::string raw = name.substr(0, at) + "/raw" + name.substr(at + 5);
            auto it = times_.find(raw);
            if (it == times_.end()) continue;
            std::vector<double> ratios;
            std::string pairs;
            for (std::size_t i = 0; i < std::min(ours.size(), it->second.size()); ++i) {
                if (it->second[i] <= 0) continue;
                ratios.push_back(ours[i] / it->second[i]);
                char buf[16];
                std::snprintf(buf, sizeof buf, " %.3f", ratios.back());
                pairs += buf;
            }
            std::printf("%-28s %10.3f %10.3f %8.3f  %s\n", name.substr(0, at).c_str(), medianOf(ours),
                        medianOf(it->second), medianOf(ratios), pairs.c_str());
        }
        // Series of one benchmark over an argument (Arena/10, Arena/50, ...): growth between counts.
        std::map<std::string, std::map<int, double>> series;
        for (const auto& [name, t] : times_) {
            auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            std::string base = name.substr(0, slash), arg = name.substr(slash + 1);
            if (arg.empty() || arg.find_first_not_of("0123456789") != std::string::npos) continue;
            series[base][std::stoi(arg)] = medianOf(t);
        }
        for (const auto& [base, points] : series) {
            if (points.size() < 2) continue;
            std::printf("\n%s: median time per iteration by count, and growth from the count before\n",
                        base.c_str());
            double prev = 0;
            int prevN = 0;
            for (const auto& [n, t] : points) {
                std::printf("  %6d %12.3f", n, t);
                if (prev > 0)
                    std::printf("   x%.2f for x%.1f the count", t / prev, double(n) / double(prevN));
                std::printf("\n");
                prev = t;
                prevN = n;
            }
        }
    }

private:
    std::map<std::string, std::vector<double>> times_; // by name, in repetition order
};

inline int runWithRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
