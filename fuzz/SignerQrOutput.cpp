// The Java signer's analysis output, as the library captures it: whatever bytes
// arrive, the QR results are read or refused with the one error the readers
// promise, the lock level is one of the five, and the warnings are built of the
// output's own lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "Signing/OutputProcessor.h"
#include "Signing/SignerInterface.h"
#include "support/FuzzDataRoot.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

std::wstring Captured(const uint8_t* data, size_t size)
{
    OutputProcessor processor(nullptr);
    processor.Feed(reinterpret_cast<const char*>(data), size);
    processor.Finalize();
    return processor.GetOutput();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDataRoot();
    const std::wstring output = Captured(data, size);
    SignerInterface signer;
    try {
        signer.ParseQrResults(output);
    } catch (const std::runtime_error& error) {
        Require(std::string(error.what()).rfind("Failed to parse JSON output: ", 0) == 0);
    }
    const int level = signer.ParseDocumentLockLevel(output);
    Require(level >= 0 && level <= 4);
    const std::wstring warnings = signer.CollectSignerWarnings(output);
    Require(warnings.size() <= output.size() + 9 * (output.size() + 1));
    Require(warnings.empty() || warnings.rfind(L"Warning: ", 0) == 0);
    return 0;
}
