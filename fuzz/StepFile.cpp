// The STEP reader over arbitrary text: what it reads must write out, read back and
// write out again to the same text, and a model whose records were all turned into
// StepRecords must write the same text as the compact one. The IFC layer then reads
// the units of the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Diagnostics/exceptions.h"
#include "Ifc/IfcStepFile.h"
#include "Ifc/StepFile.h"
#include "Streams/StringInputStream.h"
#include "Streams/StringOutputStream.h"

namespace {

std::string Written(StepFile& file)
{
    std::string text;
    StringOutputStream out(text);
    file.Write(out, nullptr);
    return text;
}

StepFile Read(const std::string& text)
{
    StringInputStream input(text);
    return StepFile(input, static_cast<int64_t>(text.size()));
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string first;
    try {
        StepFile file = Read(text);
        first = Written(file);
    } catch (const KXException&) {
        // Unreadable text, or a real that cannot be written (a number beyond the
        // range of doubles, read as negative infinity).
        return 0;
    }
    // What was written reads again without failure and writes the same text.
    StepFile again = Read(first);
    Check(Written(again) == first);
    for (size_t position = 0; position < again.GetRecordCount(); ++position)
        again.GetRecordAt(position);
    Check(Written(again) == first);
    try {
        StringInputStream input(text);
        IfcStepFile ifc(input, static_cast<int64_t>(text.size()));
    } catch (const KXException&) {
    }
    return 0;
}
