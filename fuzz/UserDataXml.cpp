// User-data text from outside (host projects, the material database, the flat
// interface): whatever the text holds, reading it answers without crashing; a
// document, once rooted, prints a text that reads back into a document printing
// the same text, also after its JSON form changed it; the JSON form never lets the
// JSON library's errors out (while fuzzing, the reading back for a sample of the
// inputs: see FuzzSample.h). The same text as IFC data is IfcPropertiesXml's and
// UserDataIfcXml's, as property sets UserDataPropertySets'.
#include <cstddef>
#include <cstdint>
#include <string>

#include "UserData/KorvexUserData.h"
#include "support/FuzzSample.h"
#include "support/UserDataRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A reading per check is most of an input's time: while fuzzing one input in
    // four is checked.
    const bool checked = FuzzSampled(data, size, 4);

    KorvexUserData document;
    if (document.ReadFromMemory(text.c_str()) == 0)
        RequireReadsBack(document, checked);
    document.GetProperties();
    RequireReadsBack(document, checked);
    RequireJsonFormReadsBack(document, checked);
    RequireReadsBack(document, checked);
    return 0;
}
