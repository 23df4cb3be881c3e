// Command lines: splitting into arguments and hiding secret values before logging.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Processes.h"
#include "Text/SecretRedaction.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Platform::SplitCommandLine(text);
    RedactSecrets(text);
    return 0;
}
