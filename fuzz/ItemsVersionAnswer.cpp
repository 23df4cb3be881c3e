// Answers of the items-version service: the outdated items read from a body,
// which must never throw, whatever the members' types.
#include <cstdint>
#include <string>
#include <vector>

#include "Addon/PeriodicDataChecker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    std::vector<VersionedItemEntry> outdated;
    PeriodicDataChecker::ReadAnswer(200, body, outdated);
    return 0;
}
