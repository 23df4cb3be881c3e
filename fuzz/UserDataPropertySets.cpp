// Serialized property sets from outside (a material catalogue item's): whatever
// the text holds, setting it on the user data read from the same text answers
// without crashing, and the document then prints a text that reads back into a
// document printing the same text (while fuzzing, for a sample of the inputs: see
// FuzzSample.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "UserData/KorvexUserData.h"
#include "support/FuzzSample.h"
#include "support/UserDataRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    KorvexUserData document;
    document.ReadFromMemory(text.c_str());
    document.GetPropertySets().SetFromSerializedData(text);
    RequireReadsBack(document, FuzzSampled(data, size, 4));
    return 0;
}
