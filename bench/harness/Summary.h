#pragma once
// The goal rows of a benchmark. Each is one line on standard output,
//   SUMMARY|<benchmark>|<peer>|<ratio>|<goal>|met   (or NOT MET)
// which scripts/bench gathers from every benchmark into the table it ends with.
// The ratio is printed as measured ("1.42x"), the goal as the bound it must meet
// (">= 1.5x"); the row decides met or NOT MET from the two.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace korvex::bench {

// A row with the measure and the goal as texts and the verdict already reached;
// true when met.
inline bool SummaryRow(const std::string& benchmark, const std::string& peer, const std::string& measured,
    const std::string& goal, bool met)
{
    std::printf("SUMMARY|%s|%s|%s|%s|%s\n", benchmark.c_str(), peer.c_str(), measured.c_str(), goal.c_str(),
        met ? "met" : "NOT MET");
    std::fflush(stdout);
    return met;
}

inline std::string RatioText(double ratio)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2fx", ratio);
    return text;
}

// A measured ratio with its goal as text and the verdict reached by the caller
// (goals that are not a plain bound: "the same", a flatness).
inline bool SummaryRatio(const std::string& benchmark, const std::string& peer, double ratio, const std::string& goal,
    bool met)
{
    return SummaryRow(benchmark, peer, RatioText(ratio), goal, met);
}

// A ratio that must reach `goal` (above 1: ours faster or smaller).
inline bool SummaryAtLeast(const std::string& benchmark, const std::string& peer, double ratio, double goal)
{
    return SummaryRatio(benchmark, peer, ratio, ">= " + RatioText(goal), ratio >= goal);
}

// A ratio that must stay within `goal` (ours over the peer's: time, memory).
inline bool SummaryAtMost(const std::string& benchmark, const std::string& peer, double ratio, double goal)
{
    return SummaryRatio(benchmark, peer, ratio, "<= " + RatioText(goal), ratio > 0 && ratio <= goal);
}

// The middle of the values (of an even count, the mean of the two middle ones).
inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace korvex::bench
