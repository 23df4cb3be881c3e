#include <gtest/gtest.h>

#include "Platform/LogLineBudget.h"

namespace {

using Platform::LogLineBudget;
using Clock = LogLineBudget::Clock;
using std::chrono::seconds;

TEST(LogLineBudget, TakesItsLinesPerPeriodAndCountsTheRest)
{
    LogLineBudget budget(3, seconds(60));
    const Clock::time_point start {};
    long long leftOut = -1;
    struct Step {
        int atSecond;
        bool taken;
        long long leftOut;
    };
    const Step steps[] = {
        {0, true, 0}, {1, true, 0}, {2, true, 0},
        // The period's lines are spent: the rest are left out and counted.
        {3, false, -1}, {4, false, -1}, {59, false, -1},
        // A new period: the first line tells how many were left out.
        {60, true, 3}, {61, true, 0}, {62, true, 0}, {63, false, -1},
        // A long pause: a new period, the one left out reported.
        {500, true, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.atSecond);
        leftOut = -1;
        EXPECT_EQ(budget.Take(start + seconds(step.atSecond), leftOut), step.taken);
        EXPECT_EQ(leftOut, step.leftOut);
    }
}

} // namespace
