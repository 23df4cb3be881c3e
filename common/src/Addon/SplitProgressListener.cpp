/*
 * Converts a step's own progress into the parent's overall percentage and back again, using public
 * unit counters that BeginNextStep moves on between steps.
 */
#include "Addon/SplitProgressListener.h"

#include <cmath>

SplitProgressListener::SplitProgressListener(MKXProgressListener& parent, int32_t total, int32_t done,
                                             int32_t weight)
    : total(total), done(done), weight(weight), m_parent(parent)
{
}

bool SplitProgressListener::SetProgressValue(double value, double maximum, double minimum)
{
    const double range = minimum < maximum ? maximum - minimum : 1.0;
    const double fraction = (value - minimum) / range;
    if (total <= 0)
        return m_parent.SetProgressValue(fraction * 100.0, 100.0, 0.0);
    // With total 4, done 1 and weight 2, a half-finished step gives (0.5 * 2 + 1) / 4, so the
    // parent gets 50.
    const double whole = (fraction * weight + done) / total;
    return m_parent.SetProgressValue(whole * 100.0, 100.0, 0.0);
}

double SplitProgressListener::GetCurrentProgressPercentage()
{
    const double whole = m_parent.GetCurrentProgressPercentage() / 100.0;
    // Weight 0 divides by 0.0: NaN at the step's start, otherwise an infinity that the limits
    // below turn into 0 or 100.
    const double step = total <= 0 ? whole : (whole - double(done) / total) / (double(weight) / total);
    // A step of no weight has no inside: it has begun or not.
    if (std::isnan(step))
        return 0.0;
    if (step < 0.0)
        return 0.0;
    return step > 1.0 ? 100.0 : step * 100.0;
}

void SplitProgressListener::BeginNextStep(int32_t stepWeight)
{
    done += weight;
    weight = stepWeight;
}
