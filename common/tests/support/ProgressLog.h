#pragma once
// A progress listener for tests: it keeps every report and can cancel at a chosen one.
#include <cstddef>
#include <vector>

#include "Addon/MKXProgressListener.h"

namespace korvex::test {

// Records every report as {value, maximum, minimum}; answers false (cancel) at the
// report numbered `cancelAt` (1 for the first; 0: never).
class ProgressLog : public MKXProgressListener {
public:
    explicit ProgressLog(size_t cancelAt = 0) : m_cancelAt(cancelAt) {}
    bool SetProgressValue(double value, double maximum, double minimum) override
    {
        reports.push_back({value, maximum, minimum});
        return reports.size() != m_cancelAt;
    }
    double GetCurrentProgressPercentage() override { return reports.empty() ? 0 : reports.back()[0]; }

    std::vector<std::vector<double>> reports;

private:
    size_t m_cancelAt;
};

} // namespace korvex::test
