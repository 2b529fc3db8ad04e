// Prints, after the usual table, the ratio of each "name/ours" benchmark to its "name/raw" twin.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times_[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-48s %12s %12s %8s\n", "ratio (ours / raw)", "ours", "raw", "ratio");
        for (const auto& [name, t] : times_) {
            auto at = name.find("/ours");
            if (at == std::string::npos) continue;
            std::string raw = name.substr(0, at) + "/raw" + name.substr(at + 5);
            auto it = times_.find(raw);
            if (it == times_.end() || it->second <= 0) continue;
            std::printf("%-48s %12.3f %12.3f %8.3f\n", name.substr(0, at).c_str(), t, it->second,
                        t / it->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

inline int runWithRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
