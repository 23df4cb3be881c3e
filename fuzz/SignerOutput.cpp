// Console output of a signer tool: whatever bytes arrive, in whatever pieces, the
// processor neither crashes nor throws, sees the same lines as when the output
// comes whole, and counts only the signed files it lists. "SignatureResult:" lines
// carry JSON from outside too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Signing/OutputProcessor.h"
#include "support/FuzzDataRoot.h"

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

class CountingListener : public ISignerProgressListener {
public:
    void OnSignerProgressEvent(const SignerProgressEvent& event) override { codes.push_back(event.code); }
    std::vector<int> codes;
};

struct Outcome {
    int signedFiles = 0;
    std::vector<int> codes;
    std::wstring output;
};

// The first byte chooses the piece length; the rest is the output.
Outcome Process(const std::string& output, size_t pieceLength)
{
    CountingListener listener;
    OutputProcessor processor(&listener);
    Outcome outcome;
    for (size_t start = 0; start < output.size(); start += pieceLength) {
        const size_t length = std::min(pieceLength, output.size() - start);
        outcome.signedFiles += processor.Feed(output.data() + start, length);
    }
    outcome.signedFiles += processor.Finalize();
    Require(static_cast<size_t>(outcome.signedFiles) == processor.GetSignedFiles().size());
    outcome.codes = listener.codes;
    outcome.output = processor.GetOutput();
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDataRoot();
    if (size == 0)
        return 0;
    const size_t pieceLength = 1 + data[0] % 64;
    const std::string output(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Outcome whole = Process(output, output.size() + 1);
    const Outcome pieces = Process(output, pieceLength);
    Require(whole.signedFiles == pieces.signedFiles);
    Require(whole.codes == pieces.codes);
    Require(whole.output == pieces.output);
    return 0;
}
