#pragma once
// Exceptions must not leave an add-on: the host calls every entry point and
// add-on command through Shielded, which catches what escapes, records it here
// and answers APIERR_GENERAL (or the declining add-on type). Tests fail on any
// recorded escape; a host that keeps no records (korvex-host) records none.
#include <string>
#include <vector>

#include "Api/ErrorCodes.h"

namespace HostRuntime {

class EscapedExceptions {
public:
    static void Record(const std::string& slot);
    static std::vector<std::string> All();
    static void Clear();
};

template <typename Result, typename Call>
Result Shielded(const char* slot, Result fallback, Call call)
{
    try {
        return call();
    } catch (...) {
        EscapedExceptions::Record(slot);
        return fallback;
    }
}

} // namespace HostRuntime
