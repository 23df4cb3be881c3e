#pragma once
// What a failure tells when the stop request of its thread (MTUtils::StopRequest)
// ended the wait it failed in. A failure family of its own that a stop can end
// (Network::KXSocketException) carries the mark beside its family and says for
// each failure whether the stop ended it; the work that gives up for a stop
// otherwise throws MTUtils::StopException, which always says so.
#include "Library/DLLExport.h"

namespace MTUtils {

class DLLExport StopMark {
public:
    virtual ~StopMark() = default;
    // Whether the stop ended the wait that this failure ended.
    virtual bool EndedByStop() const = 0;
};

} // namespace MTUtils
