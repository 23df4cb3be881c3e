// A step's reports land in its slice of the parent's range; the parent's answer and
// percentage come back through the split.
#include <cmath>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "Addon/SplitProgressListener.h"
#include "support/ProgressLog.h"

using korvex::test::ProgressLog;

namespace {

struct SliceCase {
    int32_t total, done, weight;
    double value, maximum, minimum;
    double expectedPercent;
};

void PrintTo(const SliceCase& c, std::ostream* out)
{
    *out << c.done << "+" << c.weight << " of " << c.total << " units, " << c.value << " in [" << c.minimum
         << ", " << c.maximum << "]";
}

class SplitProgressSlice : public testing::TestWithParam<SliceCase> {};

TEST_P(SplitProgressSlice, ReportsThePercentageOfTheWholeWork)
{
    const SliceCase& c = GetParam();
    ProgressLog parent;
    SplitProgressListener split(parent, c.total, c.done, c.weight);
    EXPECT_TRUE(split.SetProgressValue(c.value, c.maximum, c.minimum));
    ASSERT_EQ(parent.reports.size(), 1u);
    EXPECT_NEAR(parent.reports[0][0], c.expectedPercent, 1e-9);
    EXPECT_EQ(parent.reports[0][1], 100.0);
    EXPECT_EQ(parent.reports[0][2], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitProgressSlice,
    testing::Values(
        SliceCase{12, 0, 6, 0, 10, 0, 0.0},        // first step, not begun
        SliceCase{12, 0, 6, 5, 10, 0, 25.0},       // half of a step worth half the work
        SliceCase{12, 6, 1, 1, 1, 0, 7.0 / 12 * 100},
        SliceCase{4, 1, 2, 15, 20, 10, 50.0},      // a range that does not start at 0
        SliceCase{10, 2, 3, 7, 7, 7, 20.0},        // empty range: counts as a range of 1
        SliceCase{10, 2, 3, 8, 5, 7, 50.0},        // maximum below minimum: range 1
        SliceCase{0, 0, 0, 3, 4, 0, 75.0}));       // no units at all: the step is the work

TEST(SplitProgressListener, HandsBackTheParentsAnswer)
{
    ProgressLog parent(2);
    SplitProgressListener split(parent, 3, 1, 1);
    EXPECT_TRUE(split.SetProgressValue(1, 4, 0));
    EXPECT_FALSE(split.SetProgressValue(2, 4, 0));
}

TEST(SplitProgressListener, StepProgressIsReadBackFromTheParent)
{
    ProgressLog parent;
    SplitProgressListener split(parent, 4, 1, 2);
    EXPECT_EQ(split.GetCurrentProgressPercentage(), 0.0); // parent at 0: before the step
    split.SetProgressValue(3, 4, 0);
    EXPECT_NEAR(split.GetCurrentProgressPercentage(), 75.0, 1e-9);
    parent.SetProgressValue(90, 100, 0); // beyond the step's slice
    EXPECT_EQ(split.GetCurrentProgressPercentage(), 100.0);
    parent.SetProgressValue(10, 100, 0); // before it
    EXPECT_EQ(split.GetCurrentProgressPercentage(), 0.0);
}

TEST(SplitProgressListener, AStepOfNoWeightReadsAsBegunOrNot)
{
    ProgressLog parent;
    SplitProgressListener split(parent, 4, 2, 0);
    parent.SetProgressValue(50, 100, 0);
    EXPECT_EQ(split.GetCurrentProgressPercentage(), 0.0);
    parent.SetProgressValue(60, 100, 0);
    EXPECT_EQ(split.GetCurrentProgressPercentage(), 100.0);
}

TEST(SplitProgressListener, NextStepMovesTheSliceOn)
{
    ProgressLog parent;
    SplitProgressListener split(parent, 12, 0, 6);
    split.BeginNextStep();
    EXPECT_EQ(split.done, 6);
    EXPECT_EQ(split.weight, 1);
    split.SetProgressValue(1, 1, 0);
    EXPECT_NEAR(parent.reports.back()[0], 7.0 / 12 * 100, 1e-9);
}

} // namespace
