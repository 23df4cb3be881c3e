#pragma once
// Progress of one step of longer work, mapped into that step's slice of a parent
// listener. The work is measured in units: `total` for all steps, `done` for the
// steps already finished, `weight` for the current one. A report of the current
// step from `minimum` to `maximum` reaches the parent as a percentage of the whole,
// and the parent's answer (go on or cancel) is handed back.
#include <cstdint>

#include "Addon/MKXProgressListener.h"
#include "Library/DLLExport.h"

class DLLExport SplitProgressListener : public MKXProgressListener {
public:
    SplitProgressListener(MKXProgressListener& parent, int32_t total, int32_t done, int32_t weight);

    // Reports ((value - minimum) / range * weight + done) / total * 100 to the parent,
    // range being maximum - minimum, or 1 when maximum is not above minimum. With no
    // units in all (total not above 0), the step is the whole work.
    bool SetProgressValue(double value, double maximum, double minimum) override;
    // How far the current step is, in percent (0 to 100), from the parent's percentage.
    double GetCurrentProgressPercentage() override;

    // Finishes the current step (its weight joins `done`) and begins one of `stepWeight` units.
    void BeginNextStep(int32_t stepWeight = 1);

    int32_t total;
    int32_t done;
    int32_t weight;

private:
    MKXProgressListener& m_parent;
};
