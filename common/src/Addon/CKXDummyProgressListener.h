#pragma once
// A progress listener for work that nobody watches: it remembers the last value it
// was given, hands it back as the percentage, and never asks the work to stop.
#include "Addon/MKXProgressListener.h"
#include "Library/DLLExport.h"

class DLLExport CKXDummyProgressListener : public MKXProgressListener {
public:
    // Stores the value (the range is ignored) and answers true.
    bool SetProgressValue(double value, double maximum, double minimum) override;
    // The value stored last; 0 before the first report.
    double GetCurrentProgressPercentage() override;

private:
    double m_value = 0.0;
};
