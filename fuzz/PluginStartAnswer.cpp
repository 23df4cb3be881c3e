// Fuzz target: a plug-in runner's start answer as the library reads it, piece by
// piece (the first byte gives the pieces' size), with the scan going on after
// every object it offers: each offered end lies just past a "}", at most one
// object is offered before the marker, and the object after the marker ends at
// the same place however the answer was cut into pieces.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Plugins/RunnerStartAnswerEnd.h"

namespace {

struct Offers {
    std::vector<size_t> early;
    std::optional<size_t> final;
};

Offers ScanInPieces(const std::string& input, size_t piece)
{
    Offers offers;
    RunnerStartAnswerEnd end;
    std::string text;
    for (size_t at = 0; at < input.size() && !offers.final; at += piece) {
        text.append(input, at, piece);
        for (std::optional<size_t> offered = end.Scan(text); offered && !offers.final; offered = end.Scan(text)) {
            if (input[*offered - 1] != '}')
                __builtin_trap();
            if (end.Final())
                offers.final = offered;
            else
                offers.early.push_back(*offered);
        }
    }
    return offers;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const Offers whole = ScanInPieces(input, input.size() + 1);
    const Offers pieces = ScanInPieces(input, data[0] % 64 + 1);
    if (whole.early.size() > 1 || pieces.early.size() > 1 || whole.final != pieces.final)
        __builtin_trap();
    return 0;
}
