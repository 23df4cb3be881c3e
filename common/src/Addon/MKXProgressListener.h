#pragma once
// Progress of long work: the worker reports how far it is, and the listener's
// answer tells whether to go on.
#include "Library/DLLExport.h"

class DLLExport MKXProgressListener {
public:
    virtual ~MKXProgressListener() = default;
    // The work has reached `value` of the range from `minimum` to `maximum`;
    // false asks the worker to cancel.
    virtual bool SetProgressValue(double value, double maximum, double minimum) = 0;
    // How far the work is, in percent.
    virtual double GetCurrentProgressPercentage() = 0;
};
