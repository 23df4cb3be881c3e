#pragma once
// One row of the benchmarks' summary: scripts/bench collects the lines that begin
// with "SUMMARY|" into the table it prints at its end. Each benchmark prints one
// such line per goal it measures, with the ratio as it prints it elsewhere and
// whether the goal was met in this run:
//   SUMMARY|<benchmark>|<peer>|<ratio>x|<goal>|met (or NOT MET)
#include <cstdio>
#include <string>

inline void PrintSummaryRow(const std::string& benchmark, const std::string& peer, double ratio, const std::string& goal,
    bool met)
{
    std::printf("SUMMARY|%s|%s|%.2fx|%s|%s\n", benchmark.c_str(), peer.c_str(), ratio, goal.c_str(),
        met ? "met" : "NOT MET");
    std::fflush(stdout);
}
